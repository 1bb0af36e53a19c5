// The little Markdown the application's own paragraphs use, as Qt rich text:
// `code` spans in the monospaced font, each wrapping as one word, and
// **bold**. Everything else is
// escaped, so a paragraph shows its angle brackets and ampersands as
// written; a marker without its partner stays as typed. Only for texts the
// application writes itself: text from bm or recordings is plain text.
//
// Pure; any thread.
#pragma once

#include <QString>

namespace BrumletBar::InlineMarkdown {

/// `markdown` as rich text for a QLabel (Qt::RichText).
QString html(const QString& markdown);

}  // namespace BrumletBar::InlineMarkdown
