/*
 * Builds the whole guide in the constructor: panels of steps, key rows and command lines, stacked
 * in one column, with a documentation link at the end. The user's copy and pick shortcuts are
 * loaded first, because several panels show the same caps. Each panel is filled with rows and then
 * handed to addPanel, which appends it to the column and to panels_, so the order of the calls is
 * the order on the page. Translated prose goes through md(), while command lines stay plain text.
 */
#include "BrumletBar/settings/GuidePage.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "BrumletBar/desktop/Opener.hpp"
#include "BrumletBar/settings/FoldingLayouts.hpp"
#include "BrumletBar/settings/GuideDocs.hpp"
#include "BrumletBar/settings/KeyLegend.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/SettingsPage.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/settings/WebLinks.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/KeyNames.hpp"

namespace BrumletBar::settings {

namespace {

using BrumletKit::HotKeyCombo;
using Tint = BrumletBar::NamedColors::Color;

// For translated texts whose backticks mark code, such as `bm`. Text shown exactly as typed uses
// Text::plain instead.
Text md(const QString& text) { return Text::inlineMarkdown(text); }

/// A step's number on a rounded accent tile with an accent edge.
class StepBadge : public QWidget {
 public:
  static constexpr int kSide = 26;
  static constexpr qreal kRadius = 7.8;

  // The number is painted rather than held in a label, so the accessible name is what lets a
  // screen reader announce it.
  explicit StepBadge(int number) : number_(QString::number(number)) {
    setFixedSize(kSide, kSide);
    setAccessibleName(number_);
  }

 protected:
  // Colours are looked up from the palette at each paint, so a repaint after a palette change
  // needs no stored colours updated. The edge is drawn after the fill so that it stays visible.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const Shape shape = Shape::rounded(kRadius, true);
    shape.fill(painter, box, Theme::color(Theme::Color::Accent, palette(), 0.1));
    shape.strokeInside(painter, box, Theme::color(Theme::Color::Accent, palette(), 0.25), 1.0);
    painter.setFont(Fonts::system(12, QFont::DemiBold, Fonts::Design::Monospaced));
    painter.setPen(Theme::color(Theme::Color::Accent, palette()));
    painter.drawText(box, Qt::AlignCenter, number_);
  }

 private:
  QString number_;
};

/// One numbered step: the badge, the title over its detail (wrapped at full
/// height), then the step's caps, if any. Its hairline starts under the texts.
class StepRow : public PanelRow {
 public:
  static constexpr qreal kInset = 38;

  // RowLine wants its parts in this order: badge, texts, caps. When the window is too narrow for
  // the texts beside the caps, the line moves the caps under the texts; a step without caps has no
  // trailing item and so never folds.
  StepRow(int number, const QString& title, const QString& detail, const QList<KeyCapItem>& caps)
      : PanelRow(kInset) {
    setObjectName(QStringLiteral("step"));
    auto* line = new RowLine;
    line->setSpacing(SettingRow::kSpacing);
    line->addLeading(new StepBadge(number));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    auto* titleLabel = new QLabel;
    setText(*titleLabel, md(title));
    // Wrapping makes the label's height depend on its width. RowLine asks for the height at the
    // width the texts really get, so a title broken over two lines isn't cut.
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    auto* detailLabel = new ToneLabel(Theme::Color::Muted, md(detail));
    detailLabel->setWordWrap(true);
    detailLabel->setFont(Fonts::system(kCaptionSize));
    texts->addWidget(detailLabel);
    line->addTexts(texts);
    // An empty KeyCaps would still be a trailing item and take its spacing, so none is added.
    if (!caps.isEmpty()) line->addTrailing(new KeyCaps(caps));
    // The line has no parent until now. Joining the row's layout gives it one, and Qt then makes
    // the widgets gathered in it children of the row.
    contentLayout()->addLayout(line);
  }
};

/// One bm command line as typed (monospaced, never Markdown) over what it does.
class BmCommandRow : public SettingRow {
 public:
  // The command is plain text because characters such as `*` or backticks would otherwise be read
  // as Markdown and vanish from what the user should type. The description may contain code marks,
  // so it goes through md(). The row has neither icon nor control.
  BmCommandRow(const QString& command, const QString& what)
      : SettingRow(std::nullopt, Theme::Tint(Tint::Gray), Text::plain(command), md(what), nullptr) {
    setObjectName(QStringLiteral("bmCommand"));
    title()->setFont(Fonts::system(12.5, QFont::Medium, Fonts::Design::Monospaced));
    // A command line broken over two lines would read as two commands; the
    // longest fits the smallest window.
    title()->setWordWrap(false);
  }
};

/// The documentation row's link: the link rows' arrow, opening `url` in the
/// browser; the rest of the row is no link.
class DocsLink : public QAbstractButton {
 public:
  explicit DocsLink(const QUrl& url) {
    setObjectName(QStringLiteral("documentationLink"));
    QWidget* arrow = linkArrow(this);
    // The button is exactly as large as its arrow, which keeps the rest of the row from reacting
    // to clicks.
    setFixedSize(arrow->size());
    setCursor(Qt::PointingHandCursor);
    setToolTip(url.toString());
    setAccessibleName(url.toString());
    // `url` is captured by value: the constructor's reference may be gone by the time of a click.
    connect(this, &QAbstractButton::clicked, this, [url] { BrumletBar::Opener::open(url); });
  }

 protected:
  // QAbstractButton leaves paintEvent pure virtual, so the class needs this override even with
  // nothing to draw.
  void paintEvent(QPaintEvent*) override {}  // the arrow is the whole face
};

}  // namespace

// Asks for the address at each call, so a page built after a language change links to the matching
// documentation.
QUrl GuidePage::defaultDocs() { return GuideDocs::url(); }

// The shortcuts are read from `defaults` once, while the page is built. Nothing here listens for
// later changes, so a page that already exists keeps its caps until it is built anew.
GuidePage::GuidePage(const BrumletKit::Defaults& defaults, const QUrl& docs, QWidget* parent) : QWidget(parent) {
  using BrumletKit::KeyNames::name;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPanelSpacing);

  // The user's own shortcuts, as they stand now.
  const QList<KeyCapItem> copy =
      keys(BrumletKit::ShortcutSettings::copy.load(defaults));
  const QList<KeyCapItem> pick =
      keys(BrumletKit::ShortcutSettings::pick.load(defaults));
  // In-app shortcuts and the shell's keys by their Linux names.
  const QString ctrl = name(QStringLiteral("⌃"));
  const QString ret = name(QStringLiteral("↵"));

  auto* how = new Panel(tr("How it works"),
                        md(tr("`bm` itself, and a `clear` or `cd` that worked, don't count as the latest command. "
                              "A full-screen program (`vim`, `less`, `htop`) gives the last screen it showed.")));
  // The step numbers are written by hand, not counted: inserting or moving a step means
  // renumbering the ones after it.
  how->addRow(new StepRow(1, tr("Use your terminals as usual"),
                          tr("Terminals opened after setup are recorded: each command, its output and how it "
                             "ended. There is nothing to start."),
                          {}));
  how->addRow(new StepRow(2, tr("Copy from any app"),
                          tr("The latest output of the terminal in front, or of the newest command anywhere when "
                             "another app is in front. Long output keeps its start, its errors and its end; "
                             "recognized secrets are redacted."),
                          copy));
  how->addRow(new StepRow(3, tr("Paste it"),
                          tr("Brumlet never takes the focus: the chat, issue or agent you were typing in still has "
                             "it."),
                          {ctrl, "V"}));
  how->addRow(new StepRow(4, tr("Pick an older one"),
                          tr("Every terminal as a card with its recent commands: a number key copies a terminal's "
                             "latest output, the arrow keys pick a command, typing searches them all."),
                          pick));
  addPanel(how);

  auto* anywhere = new Panel(tr("Anywhere"), Text::plain(tr("Change them on the Shortcuts page.")));
  anywhere->addRow(new KeyRow(copy, md(tr("Copy latest output")),
                              md(tr("From the terminal in front, or the newest command anywhere."))));
  anywhere->addRow(
      new KeyRow(pick, md(tr("Pick a command")), md(tr("Opens the island or the panel with every terminal."))));
  addPanel(anywhere);

  auto* open = new Panel(tr("With the terminals open"));
  open->addRow(new PanelKeyRows);
  // range() stands between the two ends of a span, here A to Z. word() holds a translated word
  // such as "Click", while plain strings are key names and stay untranslated.
  open->addRow(new KeyRow({"A", KeyCapItem::range(), "Z"}, md(tr("Search every terminal")),
                          md(tr("Number keys copy only while nothing is typed."))));
  open->addRow(new KeyRow({KeyCapItem::word(tr("Click"))}, md(tr("Select a command"))));
  open->addRow(new KeyRow({KeyCapItem::word(tr("Double-click"))}, md(tr("Copy that command"))));
  open->addRow(new KeyRow({ctrl, KeyCapItem::word(tr("Click"))}, md(tr("Mark it, to copy several together"))));
  addPanel(open);

  // Keys of the shell integration and bm at the prompt, not of this application.
  auto* prompt = new Panel(
      tr("At the shell prompt"),
      md(tr("Ctrl+G is the key unless you picked another one when `bm setup` asked; `bm setup --saved-key` "
            "changes it. `bash` 3.2 can't change the command line: there Ctrl+G copies the command instead.")));
  // These caps are fixed to Ctrl+G, whatever key the shell integration was given; the panel's note
  // above tells the reader about another choice.
  prompt->addRow(new KeyRow({ctrl, "G"}, md(tr("Find a saved command")),
                            md(tr("Type words from its note or its text: it is put on the command line, not run."))));
  prompt->addRow(new KeyRow({"↑", "↓"}, md(tr("Move in the list")), md(tr("Ctrl+P and Ctrl+N work too."))));
  prompt->addRow(new KeyRow({ret}, md(tr("Put it on the command line"))));
  prompt->addRow(new KeyRow({ctrl, "U"}, md(tr("Clear what you typed"))));
  prompt->addRow(new KeyRow({name(QStringLiteral("⎋"))}, md(tr("Cancel"))));
  prompt->addRow(new KeyRow({name(QStringLiteral("⇥"))}, md(tr("Complete a `bm` command or option"))));
  addPanel(prompt);

  auto* window = new Panel(tr("In this window"));
  // The last cap comes from pageCount, so it follows when a page is added or removed: with six
  // pages the row reads Ctrl, 1 to 6.
  window->addRow(new KeyRow({ctrl, "1", KeyCapItem::range(), QString::number(pageCount)},
                            md(tr("Go to a settings page"))));
  window->addRow(
      new KeyRow({"↑", "↓"}, md(tr("Previous or next page")), md(tr("While the sidebar has the focus."))));
  addPanel(window);

  auto* commands =
      new Panel(tr("bm commands"), md(tr("Type them in any recorded terminal. `bm --help` lists every option.")));
  // Commands are literals outside translation, as they must be typed exactly; only the
  // descriptions go through tr(). The table is not static, so the descriptions are translated
  // afresh for each page built. Its order is the order on the page.
  const struct {
    const char* command;
    QString what;
  } bmCommands[] = {
      {"bm", tr("Copy the previous command from this terminal, with its output")},
      {"bm -2", tr("The one before that")},
      {"bm --last 3", tr("The last three in one paste, oldest first")},
      {"bm --global", tr("The newest command from any terminal")},
      {"bm --running",
       tr("The output so far of a command still running in another terminal: a dev server, a long build")},
      {"bm --mode full | errors", tr("Everything, or only the context around errors; smart is the default")},
      {"bm --print", tr("Print it instead of copying")},
      {"bm --list", tr("Recent commands with their ids; `bm --id 42` copies that one")},
      {"bm search QUERY", tr("Find a command by its text, or by its output among the last 200")},
      {"bm wait", tr("Wait for a running command to finish, then print it")},
      {"bm pause --for 30m",
       tr("Stop recording, in every terminal or with `--here` only this one; `bm resume` starts again")},
      {"bm forget",
       tr("Delete the previous command for good, say after a secret was printed; `--all` deletes everything")},
      {"bm doctor", tr("Check the setup, from the rc file to recorded output")},
  };
  // The literals are decoded as UTF-8, so a command with characters beyond ASCII would also come
  // out right.
  for (const auto& entry : bmCommands) commands->addRow(new BmCommandRow(QString::fromUtf8(entry.command), entry.what));
  addPanel(commands);

  auto* saved = new Panel(tr("Saved commands"), md(tr("Saving the same command again updates its note. Commands "
                                                       "saved in the repository you are in are listed first.")));
  // These rows are added one by one instead of from a table, because a key row stands among the
  // command rows.
  saved->addRow(new BmCommandRow(
      QStringLiteral("bm save \"what it is for\""),
      tr("Keep the command you just ran, with a note to find it by; `-2` or `--id 42` for an older one")));
  saved->addRow(new BmCommandRow(QStringLiteral("bm save \"note\" -- CMD"), tr("Keep one you haven't run")));
  saved->addRow(new KeyRow({ctrl, "G"}, md(tr("Find one and put it on the command line")),
                           md(tr("At any prompt. Nothing runs by itself: edit it, or press Return yourself."))));
  saved->addRow(new BmCommandRow(QStringLiteral("bm saved [words]"), tr("The same search, but it copies the command")));
  saved->addRow(new BmCommandRow(QStringLiteral("bm saved --list"),
                                 tr("All of them; `--edit ID` and `--rm ID` change or delete one")));
  saved->addRow(new BmCommandRow(QStringLiteral("bm saved --path"),
                                 tr("Where `saved.toml` is: a plain file you can edit and keep in your dotfiles. "
                                    "Expiring recordings and `bm forget` never touch it.")));
  addPanel(saved);

  auto* documentation = new Panel;
  // Without a usable address the row stays but gets no link. That is the case when the
  // documentation base is empty: GuideDocs then returns only the page name, such as "usage.md",
  // which isAddress doesn't accept.
  documentation->addRow(new SettingRow(
      QStringLiteral("book.fill"), Theme::Tint(Tint::Teal), md(tr("Full documentation")),
      md(tr("This guide on the web, with ssh, configuration and what to do when something is off.")),
      WebLinks::isAddress(docs) ? new DocsLink(docs) : nullptr));
  addPanel(documentation);
  // A taller place leaves the room below the panels, never between rows.
  column->addStretch(1);
}

// The cast relies on the constructor having installed a QVBoxLayout as the page's layout before
// the first call. Adding the panel makes it a child of the page, so panels_ only borrows it. Calls
// must come before the final stretch is added, or the panel would land below the empty room.
void GuidePage::addPanel(Panel* panel) {
  panels_ << panel;
  static_cast<QVBoxLayout*>(layout())->addWidget(panel);
}

}  // namespace BrumletBar::settings
