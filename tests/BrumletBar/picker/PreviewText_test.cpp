// The preview's stand-in: drawn exactly as the editor it stands for (pixel for
// pixel, in both appearances, with and without a scroll bar), and handing
// over to the editor at the first press, wheel or menu, which then selects,
// copies and scrolls as it always did.
#include "BrumletBar/picker/PreviewText.hpp"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/picker/PreviewPane.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"

namespace {

using BrumletBar::AppAppearance;
using BrumletBar::PreviewPane;
using BrumletBar::PreviewText;
using BrumletBar::Render;
using BrumletBar::NamedColors;
using brumlet_test::PickerFixture;
using brumlet_test::terminals;
using brumlet_test::waitFor;

QString numbered(int count, const QString& line) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QString::number(i) + ' ' + line;
  return lines.join('\n');
}

/// A picker showing `preview`, shown and settled.
struct Shown {
  PickerFixture f;
  // Belongs to the view inside f, so it is usable only as long as this Shown lives; it is set once
  // the picker has been shown.
  PreviewPane* pane;
  explicit Shown(const QString& preview, QSize size = {900, 560}) {
    f.sample(terminals(2, 2), preview);
    f.view.resize(size);
    f.show();
    pane = f.view.previewPane();
    // A fatal ASSERT cannot be used in a constructor, so a failure here does not stop the test;
    // that is why callers check light() for null again.
    EXPECT_TRUE(waitFor([&] { return f.view.isVisible() && pane->findChild<PreviewText*>() != nullptr; }));
    // Delivers pending layout and resize events, so sizes are final before anything is grabbed or
    // pressed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  PreviewText* light() const { return pane->findChild<PreviewText*>(); }
};

TEST(PreviewText, DrawsWhatTheEditorDraws) {
  const QPalette before = QApplication::palette();
  struct Case {
    const char* name;
    QString text;
    QSize size;
  };
  // 265 characters, 204 of them in a run without a space, so wrapping cannot rely on spaces alone.
  const QString longLine = QStringLiteral("error: ") + QString(40, u'x') + QStringLiteral(" linking ") +
                           QStringLiteral("a-very-long-path/") .repeated(12) + QStringLiteral(" done");
  const std::vector<Case> cases = {
      {"short", QStringLiteral("sample output"), {900, 560}},
      {"empty", QString(), {900, 560}},
      {"wrapped", longLine + '\n' + longLine + "\n\n" + longLine, {700, 420}},
      {"scrolled", numbered(200, QStringLiteral("line of output")), {900, 560}},
      {"wrapped and scrolled", numbered(60, longLine), {760, 480}},
      {"tabs and breaks", QStringLiteral("a\tb\tc\r\nCRLF\rCR\u2029para\u2028line\u00a0nbsp\n\tindented  two  spaces"),
       {900, 560}},
  };
  for (const NamedColors::Scheme scheme : {NamedColors::Scheme::Dark, NamedColors::Scheme::Light}) {
    // Set before the picker is built, so its widgets start out in this scheme.
    QApplication::setPalette(AppAppearance::palette(scheme));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (scheme == NamedColors::Scheme::Dark ? " dark" : " light"));
      Shown shown(c.text, c.size);
      ASSERT_NE(shown.light(), nullptr);
      const QString seen = shown.pane->text();
      const QImage standIn = Render::grab(*shown.pane);
      const int maximum = shown.light()->verticalScrollBar()->maximum();
      const int page = shown.light()->verticalScrollBar()->pageStep();
      QPlainTextEdit* editor = shown.pane->textView();
      ASSERT_TRUE(waitFor([&] { return editor->isVisible() && editor->viewport()->width() > 0; }));
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      const QImage real = Render::grab(*shown.pane);
      // toPlainText() gives U+2029 and U+2028 back as newlines and a no-break space as a plain
      // space, so in the last case the pane's text must have the same replacements.
      EXPECT_EQ(seen, editor->toPlainText());
      EXPECT_EQ(maximum, editor->verticalScrollBar()->maximum());
      EXPECT_EQ(page, editor->verticalScrollBar()->pageStep());
      const std::string suffix = std::string(c.name) + (scheme == NamedColors::Scheme::Dark ? "-dark" : "-light");
      brumlet_test::saveArtifact(standIn, "preview-stand-in-" + suffix);
      if (standIn != real) {
        brumlet_test::saveArtifact(real, "preview-editor-" + suffix);
        // Not fatal, so the remaining cases and the other scheme still run.
        ADD_FAILURE() << "the stand-in differs from the editor";
      }
    }
  }
  QApplication::setPalette(before);
}

}  // namespace

namespace {

// A press and drag over the stand-in selects in the editor that takes its
// place; Ctrl+C then copies the selection as plain text.
TEST(PreviewText, APressHandsOverAndTheDragSelectsAndCopies) {
  Shown shown(QStringLiteral("first line of output\nsecond line"));
  PreviewText* light = shown.light();
  ASSERT_NE(light, nullptr);
  QWidget* surface = light->viewport();
  const QPoint from(PreviewText::kMargin + 2, PreviewText::kMargin + 5);
  const QPoint to(from.x() + 60, from.y());
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, from);
  QPlainTextEdit* editor = shown.pane->findChild<QPlainTextEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::mouseMove(surface, to);
  QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_TRUE(editor->hasFocus());
  const QString selected = editor->textCursor().selectedText();
  // How many characters 60 pixels cover depends on the font, so only a prefix is required below;
  // an empty selection would pass as one, hence this check.
  EXPECT_FALSE(selected.isEmpty());
  EXPECT_TRUE(QStringLiteral("first line of output").startsWith(selected)) << selected.toStdString();
  EXPECT_TRUE(light->isHidden());

  QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), selected);
  EXPECT_EQ(shown.pane->text(), QStringLiteral("first line of output\nsecond line"));
}

// A wheel turn over the stand-in scrolls the editor as it would have.
TEST(PreviewText, AWheelTurnHandsOverAndScrolls) {
  Shown shown(numbered(200, QStringLiteral("line of output")));
  PreviewText* light = shown.light();
  ASSERT_NE(light, nullptr);
  const QPoint at = light->viewport()->rect().center();
  // An angle of -120 is one notch downwards.
  QWheelEvent wheel(at, light->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(light->viewport(), &wheel);
  QPlainTextEdit* editor = shown.pane->findChild<QPlainTextEdit*>();
  ASSERT_NE(editor, nullptr);
  // The editor's scroll bar counts lines from 0, so with 3 lines per notch the value is 3; a lost
  // turn would leave 0 and one delivered twice would give 6.
  EXPECT_EQ(editor->verticalScrollBar()->value(), QApplication::wheelScrollLines());
  EXPECT_TRUE(light->isHidden());
  EXPECT_EQ(editor->toPlainText(), numbered(200, QStringLiteral("line of output")));
}

// Focus that would have gone to the editor (Shift+Tab from the field) goes to
// the editor, with its reason.
TEST(PreviewText, FocusHandsOver) {
  Shown shown(QStringLiteral("output"));
  PreviewText* light = shown.light();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->focusPolicy(), Qt::StrongFocus);
  // A widget has focus only in an active window, and activation may arrive later, hence the wait
  // below.
  shown.f.view.activateWindow();
  light->setFocus(Qt::BacktabFocusReason);
  QPlainTextEdit* editor = shown.pane->findChild<QPlainTextEdit*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(waitFor([&] { return editor->hasFocus(); }));
  EXPECT_TRUE(light->isHidden());
}

}  // namespace
