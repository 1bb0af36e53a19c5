#include "BrumletBar/widgets/InlineMarkdown.hpp"

namespace BrumletBar::InlineMarkdown {

namespace {

/// A code span's text that wraps as one word: a command cut after "exec"
/// or after a hyphen of "--saved-key" reads as two. Its spaces do not break
/// (U+00A0) and a word joiner (U+2060) follows each hyphen; the texts are
/// read, never copied.
QString unbroken(const QString& code) {
  QString out = code;
  out.replace(u' ', QChar(0x00A0));
  out.replace(u"-"_qs, u"-\u2060"_qs);
  return out;
}

}  // namespace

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
        out += QStringLiteral("<code>") + unbroken(markdown.mid(i + 1, end - i - 1)).toHtmlEscaped() +
               QStringLiteral("</code>");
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
