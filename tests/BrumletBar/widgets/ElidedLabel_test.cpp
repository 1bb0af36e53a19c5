// Plain text, cut or wrapped to the room it gets.
#include "BrumletBar/widgets/ElidedLabel.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::ElidedLabel;
using BrumletBar::Fonts;
using BrumletBar::Render;
using Elide = ElidedLabel::Elide;

const QString kEllipsis(QChar(0x2026));

// Layout and measuring must use this same font, or the widths compared below would not belong
// together.
QFont labelFont() { return Fonts::system(14, QFont::Medium); }

// Measures in fractions of a pixel, as whole-pixel metrics could round a line that just fits into
// one that does not.
qreal advance(const QString& text) { return QFontMetricsF(labelFont()).horizontalAdvance(text); }

QString oneLine(const QString& text, Elide elide, qreal width) {
  // The zeros in the mode ask for no wrapping, so the text has to come back as a single line.
  const auto lines = ElidedLabel::layout(text, labelFont(), {elide, 0, 0}, width);
  EXPECT_EQ(lines.lines.size(), 1);
  return lines.lines.value(0);
}

TEST(ElidedLabel, OneLineKeepsTheRequestedEnd) {
  const QString path = QStringLiteral("~/code/app/src");
  const qreal full = advance(path);
  // One character's width short of the whole text.
  const qreal tight = full - advance(QStringLiteral("s"));
  struct Case {
    Elide elide;
    qreal width;
    const char* starts;
    const char* ends;
  };
  // `starts` and `ends` name less than what should remain, which leaves room for differences
  // between fonts. At exactly the full width nothing may be cut, and the last row has room for
  // little more than the ellipsis and "src".
  const Case cases[] = {
      {Elide::Tail, full, "~/code/app/src", "~/code/app/src"},
      {Elide::Head, full, "~/code/app/src", "~/code/app/src"},
      {Elide::Tail, tight, "~/code/ap", "\u2026"},
      {Elide::Head, tight, "\u2026", "app/src"},
      {Elide::Middle, tight, "~/co", "/src"},
      {Elide::Head, advance(QStringLiteral("\u2026src")) + 1, "\u2026", "src"},
  };
  for (const Case& c : cases) {
    const QString shown = oneLine(path, c.elide, c.width);
    SCOPED_TRACE(shown.toStdString());
    EXPECT_LE(advance(shown), c.width);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.starts)));
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.ends)));
    // The ellipsis must be there when the text was cut and missing when it fits.
    EXPECT_EQ(shown.contains(kEllipsis), c.width < full);
  }
  EXPECT_EQ(oneLine(path, Elide::Middle, tight).count(kEllipsis), 1);
}

TEST(ElidedLabel, OneLineFlattensLineBreaks) {
  // The break turns into a space, so the words on both sides stay apart on the one line.
  EXPECT_EQ(oneLine(QStringLiteral("make\nmake install"), Elide::Tail, 1000), "make make install");
  // U+009C is text here, never Qt's separator of length variants.
  EXPECT_EQ(oneLine(QStringLiteral("a\u009Cb"), Elide::Tail, 1000), "a b");
}

TEST(ElidedLabel, WrapsToSixLinesAndCutsTheLast) {
  // Sixty numbered phrases are far more than six lines of 680 can hold, so the limit is sure to
  // apply.
  QString text;
  for (int i = 0; i < 60; ++i) text += QStringLiteral("word%1 and more text ").arg(i);
  const auto wrapped = ElidedLabel::layout(text, labelFont(), {Elide::Tail, 6, 680}, 680);
  ASSERT_EQ(wrapped.lines.size(), 6);
  for (const QString& line : wrapped.lines) EXPECT_LE(advance(line), 680) << line.toStdString();
  EXPECT_TRUE(wrapped.lines.back().endsWith(kEllipsis));
  // Only the last line marks the cut; the ones before it are broken between words and continue
  // below.
  EXPECT_FALSE(wrapped.lines.front().contains(kEllipsis));
  EXPECT_TRUE(wrapped.lines.front().startsWith("word0 and more text"));
  EXPECT_DOUBLE_EQ(wrapped.size.height(), 6 * wrapped.lineSpacing);
  EXPECT_LE(wrapped.size.width(), 680);

  // A short text stays one line at its own width; a forced break that ends
  // the lines early still shows the cut.
  const auto shortText = ElidedLabel::layout("Copied make", labelFont(), {Elide::Tail, 6, 680}, 680);
  EXPECT_EQ(shortText.lines, QStringList{"Copied make"});
  // The width is the text's own, not the 680 allowed, so a short message does not claim the whole
  // room.
  EXPECT_DOUBLE_EQ(shortText.size.width(), advance("Copied make"));
  const auto broken = ElidedLabel::layout("one\ntwo\nthree", labelFont(), {Elide::Tail, 2, 680}, 680);
  // "two" would fit as it is, but "three" falls to the limit of two lines, so the ellipsis is
  // added to show that something is missing.
  EXPECT_EQ(broken.lines, (QStringList{"one", QStringLiteral("two\u2026")}));
}

TEST(ElidedLabel, BreaksAWordWiderThanTheLine) {
  // Grows by ten letters at a time until it passes 900, which is too wide for one line of 680 but
  // fits in two.
  QString word;
  while (advance(word) <= 900) word += QStringLiteral("abcdefghij");
  const auto wrapped = ElidedLabel::layout(word, labelFont(), {Elide::Tail, 6, 680}, 680);
  ASSERT_EQ(wrapped.lines.size(), 2);
  EXPECT_LE(advance(wrapped.lines[0]), 680);
  // The first line has to be nearly full, so the word is broken where the room ends and not
  // somewhere early.
  EXPECT_GT(advance(wrapped.lines[0]), 600);
  // Joined again the pieces give the word back, so the break adds no hyphen and loses no letter.
  EXPECT_EQ(wrapped.lines[0] + wrapped.lines[1], word);
}

TEST(ElidedLabel, ShowsTextAsTypedAtItsPlainWidth) {
  // Texts that a rich-text label or one with mnemonics would change: tags would vanish and "&"
  // would turn into an underline.
  for (const QString& text : {QStringLiteral("<b>x</b>"), QStringLiteral("make && make install"),
                             QStringLiteral("&File <i>")}) {
    SCOPED_TRACE(text.toStdString());
    ElidedLabel label(text);
    label.setFont(labelFont());
    label.setColor(Qt::black);
    const QSize hint = label.sizeHint();
    // Rounded up, since a hint even a fraction too narrow would make the label cut its own text.
    EXPECT_EQ(hint.width(), static_cast<int>(std::ceil(advance(text))));
    EXPECT_EQ(hint.height(), static_cast<int>(std::ceil(QFontMetricsF(labelFont()).lineSpacing())));
    label.resize(hint);
    const QImage image = Render::grab(label);
    // Ink reaches the last few pixels: nothing was hidden or shortened.
    int rightmostInk = -1;
    // Finds the last column with clear ink. Alpha up to 64 is passed over as the faint edge of a
    // glyph, and an image without ink leaves -1, which fails the check.
    for (int x = 0; x < image.width(); ++x) {
      for (int y = 0; y < image.height(); ++y) {
        if (qAlpha(image.pixel(x, y)) > 64) rightmostInk = x;
      }
    }
    EXPECT_GE(rightmostInk, image.width() - 4);
  }
}

TEST(ElidedLabel, SizeHintIsTheWrappedSize) {
  // Forty letters become five groups of eight, each followed by a space, and three repeats make
  // fifteen words, so there are places to wrap at.
  ElidedLabel label(QString(40, u'x').replace(QRegularExpression("(x{8})"), "\\1 ").repeated(3));
  label.setFont(labelFont());
  label.setWrapping(6, 200);
  // Laid out with the label's own mode, so the hint is compared with the very layout the label is
  // set to.
  const auto lines = ElidedLabel::layout(label.text(), labelFont(), label.mode(), 200);
  EXPECT_GT(lines.lines.size(), 1);
  EXPECT_EQ(label.sizeHint(), QSize(static_cast<int>(std::ceil(lines.size.width())),
                                    static_cast<int>(std::ceil(lines.size.height()))));
  label.setContentsMargins(20, 13, 20, 13);
  // The margins come on top of the text's width, 20 on the left and 20 on the right.
  EXPECT_EQ(label.sizeHint().width(), static_cast<int>(std::ceil(lines.size.width())) + 40);
}

// One sheet of every mode, at ratio 1 and 2, to look at.
TEST(ElidedLabel, RendersASheet) {
  QWidget sheet;
  sheet.setAutoFillBackground(true);
  sheet.setPalette(QPalette(Qt::white));
  sheet.resize(460, 300);
  const QString path = QStringLiteral("~/code/app/src/components/widgets");
  int y = 8;
  for (Elide elide : {Elide::Head, Elide::Middle, Elide::Tail}) {
    // The sheet is the parent and deletes its labels when it goes out of scope.
    auto* label = new ElidedLabel(path, &sheet);
    label->setFont(Fonts::system(12.5, QFont::Normal, Fonts::Design::Monospaced));
    label->setSingleLine(elide);
    label->setGeometry(8, y, 180, label->sizeHint().height());
    // Three rows, 24 apart, leave `y` at 80 for the wrapped text below them.
    y += 24;
  }
  auto* wrapped = new ElidedLabel(
      QStringLiteral("✗ make && make install failed in ~/code/app with <b>exit 2</b>: the compiler could not "
                     "find the header it needed, and the linker never ran, so nothing was installed at all"),
      &sheet);
  wrapped->setFont(labelFont());
  wrapped->setWrapping(2, 440);
  wrapped->setAlignment(Qt::AlignHCenter);
  wrapped->setColor(QColor(0xFF, 0x3B, 0x30));
  wrapped->setGeometry(8, y, 440, wrapped->sizeHint().height());
  for (qreal ratio : {1.0, 2.0}) {
    const QImage image = Render::grab(sheet, ratio);
    // A sheet of 460 by 300 must give 920 by 600 real pixels at ratio 2.
    EXPECT_EQ(image.size(), sheet.size() * ratio);
    brumlet_test::saveArtifact(image, ratio == 1.0 ? "elisions" : "elisions@2x");
    // The corner lies outside the labels, which begin at 8, so it must show the white background.
    EXPECT_EQ(probe(image, {{{2, 2}, Qt::white}}), "");
  }
}

}  // namespace
