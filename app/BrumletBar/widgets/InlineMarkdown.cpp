#include "BrumletBar/widgets/InlineMarkdown.hpp"

namespace BrumletBar::InlineMarkdown {

QString html(const QString& markdown) {
  QString out;
  bool bold = false;
  qsizetype i = 0;
  const qsizetype n = markdown.size();
  while (i < n) {
    if (markdown[i] == u'`') {
      // A code span runs to the next backquote; its content is never bold.
      const qsizetype end = markdown.indexOf(u'`', i + 1);
      if (end > i + 1) {
        out += QStringLiteral("<code>") + markdown.mid(i + 1, end - i - 1).toHtmlEscaped() + QStringLiteral("</code>");
        i = end + 1;
        continue;
      }
    } else if (markdown.mid(i, 2) == u"**") {
      if (bold || markdown.indexOf(u"**", i + 2) > i + 2) {
        out += bold ? QStringLiteral("</b>") : QStringLiteral("<b>");
        bold = !bold;
        i += 2;
        continue;
      }
    }
    out += QString(markdown[i]).toHtmlEscaped();
    ++i;
  }
  return out;
}

}  // namespace BrumletBar::InlineMarkdown
