// The application's own little Markdown: code spans and bold become rich
// text, everything else is escaped, and a marker without its partner stays;
// a code span is never broken across lines.
#include "BrumletBar/widgets/InlineMarkdown.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

TEST(InlineMarkdown, CodeAndBoldBecomeRichTextAndTheRestIsEscaped) {
  const struct Case {
    const char* markdown;
    const char* html;
  } cases[] = {
      {"plain", "plain"},
      {"Open a **new terminal tab**, or run `exec zsh`",
       "Open a <b>new terminal tab</b>, or run <code>exec\u00A0zsh</code>"},
      {"`bm setup --saved-key`", "<code>bm\u00A0setup\u00A0-\u2060-\u2060saved-\u2060key</code>"},
      {"<b>x</b> & \"y\"", "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;"},
      {"`a **b** <c>`", "<code>a\u00A0**b**\u00A0&lt;c&gt;</code>"},
      {"**bold `code` inside**", "<b>bold <code>code</code> inside</b>"},
      {"a lone ** and a lone ` stay", "a lone ** and a lone ` stay"},
      {"empty `` and ****", "empty `` and ****"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BrumletBar::InlineMarkdown::html(c.markdown), QString::fromUtf8(c.html)) << c.markdown;
}

}  // namespace
