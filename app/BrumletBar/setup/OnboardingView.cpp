/*
 * Builds the two setup pages once and afterwards only redraws them from the model. Each `changed`
 * signal leads to refresh(), which sets texts, visibility and enabled states anew and lets
 * rebuildChecks() replace the check rows if they differ. Clicks go the other way, straight to the
 * model, so the view keeps no flow state of its own beyond what the rows were last built from.
 * Text colours are stored as a property on each label and applied by recolor(), which has to run
 * after new labels are made and whenever the palette changes.
 */
#include "BrumletBar/setup/OnboardingView.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "BrumletBar/setup/OnboardingModel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/InlineMarkdown.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/KeyNames.hpp"

namespace BrumletBar::setup {

using BrumletKit::DoctorCheck;
using BrumletKit::InstallLocation;
using Color = NamedColors::Color;

namespace {

constexpr int kSpacing = 14;
constexpr int kPadding = 24;
// Dynamic property holding a label's Color as an int: label() writes it, recolor() reads it.
constexpr char kTint[] = "brumletTint";

// Font sizes of the platform's text styles.
QFont titleFont() { return Fonts::system(17, QFont::Bold); }
QFont bodyFont() { return Fonts::system(13); }
QFont calloutFont() { return Fonts::system(12); }
QFont captionFont() { return Fonts::system(10); }

/// The colour of a text in `color`. Orange text on the light window reads at
/// 2:1: the warnings take a darker orange there (4.9:1 on the window), as
/// legible as the window's other texts; their symbols keep the bright one.
QColor textColor(Color color, const QPalette& palette) {
  if (color == Color::Orange && NamedColors::schemeOf(palette) == NamedColors::Scheme::Light)
    return QColor(0xA3, 0x52, 0x00);
  return NamedColors::color(color, palette);
}

/// Paints the widget's text in a named colour of the scheme of `palette`.
void tint(QWidget* widget, Color color, const QPalette& palette) {
  // Only WindowText is set on this otherwise empty palette, so the widget goes on inheriting the
  // other roles from its parents.
  QPalette p;
  p.setColor(QPalette::WindowText, textColor(color, palette));
  widget->setPalette(p);
}

/// A label of the application's own text or of plain text from bm.
QLabel* label(const QString& text, const QFont& font, std::optional<Color> color = std::nullopt, bool wrap = true,
              Qt::TextFormat format = Qt::PlainText) {
  // The label starts without a parent; the layout it is added to gives it its owner.
  auto* l = new QLabel;
  l->setTextFormat(format);
  l->setText(text);
  l->setFont(font);
  l->setWordWrap(wrap);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  // The colour is only noted here. It takes effect at the next recolor(), so code that adds tinted
  // labels later must call that as well.
  if (color) l->setProperty(kTint, static_cast<int>(*color));
  return l;
}

QPushButton* button(const QString& title) {
  auto* b = new QPushButton(title);
  // An auto-default button would take over the Enter key while it has the focus; turned off, Enter
  // stays with the page's default button.
  b->setAutoDefault(false);
  b->setFont(bodyFont());
  return b;
}

/// A small widget (a symbol, a check box) beside a wrapping text.
QWidget* labelled(QWidget* lead, QLabel* text, int spacing = 8) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Aligned to the top so that the symbol or box stays beside the first line when the text wraps
  // onto several.
  layout->addWidget(lead, 0, Qt::AlignTop);
  layout->addWidget(text, 1);
  return row;
}

QWidget* labelled(const QString& symbol, Color symbolColor, QLabel* text, int spacing = 8) {
  return labelled(new SymbolView(symbol, 15, QFont::Normal, symbolColor), text, spacing);
}

/// The wrapping text of a check box; a click on it toggles the box.
class ToggleLabel : public QLabel {
 public:
  ToggleLabel(const QString& text, const QFont& font, QCheckBox& box) : box_(box) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setWordWrap(true);
  }

 protected:
  // Acts on release inside the label, as a button does: pressing, dragging off and letting go
  // changes nothing. A disabled box stays as it is.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && box_.isEnabled())
      box_.toggle();
  }

 private:
  // Held by reference, so the box must be created before the label and still exist whenever the
  // label is clicked.
  QCheckBox& box_;
};

/// The rounded text-background box behind the preview.
class SetupPreviewBackground : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill takes the palette's Base role at paint time, so it follows a change of scheme
    // without being told.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, palette().color(QPalette::Base));
  }
};

}  // namespace

OnboardingView::OnboardingView(OnboardingModel& model, BrumletKit::Defaults& defaults, QWidget* parent)
    : QWidget(parent), model_(model), defaults_(defaults) {
  setFixedSize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  layout->setSpacing(0);
  pages_ = new QStackedWidget;
  // The order fixes the indexes that refresh() and page() rely on: 0 is the intro, 1 the done
  // page. Both builders must also run before the connections below, which use the buttons they
  // create.
  pages_->addWidget(buildIntro());
  pages_->addWidget(buildDone());
  layout->addWidget(pages_);

  connect(&model_, &OnboardingModel::changed, this, &OnboardingView::refresh);
  // The footer names the copy shortcut, so a change of that one key redraws the view; other
  // settings are ignored.
  connect(&defaults_, &BrumletKit::Defaults::changed, this, [this](const QString& key) {
    if (key == BrumletKit::ShortcutSettings::copy.name()) refresh();
  });
  connect(primary_, &QPushButton::clicked, &model_, &OnboardingModel::apply);
  connect(leave_, &QPushButton::clicked, this, [this] {
    if (onLeave) onLeave();
  });
  // A lambda, because `clicked` carries a bool that recheck() can't take as its callback. For
  // finish() below, it also picks the overload without arguments.
  connect(checkAgain_, &QPushButton::clicked, &model_, [this] { model_.recheck(); });
  connect(done_, &QPushButton::clicked, &model_, [this] { model_.finish(); });
  connect(loginToggle_, &QCheckBox::toggled, &model_, &OnboardingModel::setOpenAtLogin);
  // The signals above report later changes only, so the first fill from the model is made here.
  refresh();
  recolor();
}

QWidget* OnboardingView::buildIntro() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);

  // Labels and buttons created empty here get their text from refresh(), since it depends on the
  // kind of setup, the location or an error.
  introTitle_ = label({}, titleFont());
  introBody_ = label({}, bodyFont(), Color::Secondary);
  features_ = new QWidget;
  auto* features = new QVBoxLayout(features_);
  features->setContentsMargins(0, 0, 0, 0);
  features->setSpacing(6);
  features->addWidget(
      labelled(u"terminal"_qs, Color::Primary, label(tr("Brumlet records each command's output in your terminals."),
                                                     bodyFont())));
  features->addWidget(labelled(
      u"lock"_qs, Color::Primary,
      label(tr("Your recordings stay on this computer and aren't uploaded. Brumlet doesn't go online."), bodyFont())));
  features->addWidget(labelled(
      u"eye.slash"_qs, Color::Primary,
      label(tr("Recognized secrets are redacted before anything is copied."), bodyFont())));
  explanation_ = label(BrumletKit::KeyNames::spelled(tr(
                           "To do that, Brumlet adds marked blocks to your shell's startup files, shown below. Your "
                           "own lines aren't edited, a backup is made first, and you can remove them any time. ⌃G at "
                           "the prompt then opens saved commands; you can change or turn off that key.")),
                       bodyFont(), Color::Secondary);

  previewBox_ = new SetupPreviewBackground;
  auto* box = new QVBoxLayout(previewBox_);
  box->setContentsMargins(0, 0, 0, 0);
  previewText_ = new QPlainTextEdit;
  previewText_->setReadOnly(true);
  previewText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  previewText_->setFrameShape(QFrame::NoFrame);
  // Long lines of the dry run are scrolled sideways instead of wrapped, so that each line shown is
  // one line of the text.
  previewText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  previewText_->setFont(Fonts::system(11, QFont::Normal, Fonts::Design::Monospaced));
  previewText_->document()->setDocumentMargin(10);
  previewText_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The editor must not paint a background of its own, neither here nor through the Base role
  // below, or its square corners would cover the rounded box behind it.
  previewText_->viewport()->setAutoFillBackground(false);
  // Focus comes by click only: Tab passes over the preview, yet its text can still be selected and
  // copied with the keyboard after a click.
  previewText_->setFocusPolicy(Qt::ClickFocus);
  QPalette clear;
  clear.setColor(QPalette::Base, Qt::transparent);
  previewText_->setPalette(clear);
  box->addWidget(previewText_);

  // Stands in for the preview box. Both have stretch 1 in the page's layout and refresh() shows
  // exactly one of them, so the warning, the error and the buttons stay at the bottom either way.
  filler_ = new QWidget;
  filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

  warning_ = label({}, calloutFont(), Color::Orange);
  warningRow_ = labelled(u"exclamationmark.triangle"_qs, Color::Orange, warning_, 6);
  introError_ = label({}, calloutFont(), Color::Red);

  leave_ = button({});
  primary_ = button({});
  primary_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(leave_);
  buttons->addStretch(1);
  buttons->addWidget(primary_);

  layout->addWidget(introTitle_);
  layout->addWidget(introBody_);
  layout->addWidget(features_);
  layout->addWidget(explanation_);
  layout->addWidget(previewBox_, 1);
  layout->addWidget(filler_, 1);
  layout->addWidget(warningRow_);
  layout->addWidget(introError_);
  layout->addLayout(buttons);
  return page;
}

QWidget* OnboardingView::buildDone() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);

  layout->addWidget(label(tr("Almost there"), titleFont()));
  layout->addWidget(label(InlineMarkdown::html(tr(
                              "Open a **new terminal tab**, or run `exec zsh` (bash: `exec bash`, fish: `exec fish`) "
                              "in one that is already open, then run any command and check again. Shells that were "
                              "already open aren't recorded until then.")),
                          bodyFont(), Color::Primary, true, Qt::RichText));
  // The check rows get a container of their own, so rebuildChecks() can empty its layout without
  // touching the rest of the page.
  auto* checks = new QWidget;
  checksLayout_ = new QVBoxLayout(checks);
  checksLayout_->setContentsMargins(0, 0, 0, 0);
  checksLayout_->setSpacing(8);
  layout->addWidget(checks);
  doneError_ = label({}, calloutFont(), Color::Red);
  layout->addWidget(doneError_);
  layout->addStretch(1);

  // A check box does not wrap its text: its label beside it does, and
  // clicking that label toggles the box as clicking the box's own text would.
  const QString toggleText =
      tr("Open Brumlet at login, so the shortcuts and coding agents keep working after a restart");
  loginToggle_ = new QCheckBox;
  // The box itself has no text, so assistive technology would otherwise find it unnamed.
  loginToggle_->setAccessibleName(toggleText);
  loginRow_ = labelled(loginToggle_, new ToggleLabel(toggleText, bodyFont(), *loginToggle_), 6);
  layout->addWidget(loginRow_);

  footer_ = label({}, bodyFont(), Color::Secondary);
  checkAgain_ = button(tr("Check Again"));
  done_ = button(tr("Done"));
  done_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(footer_, 1, Qt::AlignVCenter);
  buttons->addSpacing(12);
  buttons->addWidget(checkAgain_, 0, Qt::AlignVCenter);
  buttons->addWidget(done_, 0, Qt::AlignVCenter);
  layout->addLayout(buttons);
  return page;
}

// refresh() gives both labels the same error; this picks the one on the page that is showing.
QLabel* OnboardingView::errorLabel() const { return page() == 0 ? introError_ : doneError_; }

int OnboardingView::page() const { return pages_->currentIndex(); }

// Redraws everything from the model's current state, whatever changed, so it may be called at any
// time after both pages are built. It depends on no earlier call: each label, button and row it
// governs is set or hidden anew.
void OnboardingView::refresh() {
  const bool intro = model_.step() == OnboardingModel::Step::intro;
  pages_->setCurrentIndex(intro ? 0 : 1);
  const InstallLocation location = model_.desktop().location();

  // The intro's header.
  if (model_.relinking()) {
    introTitle_->setText(tr("Point your shell at this Brumlet"));
    introBody_->setText(
        tr("New terminals aren't recorded: your shell's startup files run Brumlet from where it was set up, and it "
           "can't run from there any more (the app was moved or deleted, for example). Updating points them at this "
           "copy of the app. Only Brumlet's marked blocks change, and a backup is made first."));
  } else if (model_.updating()) {
    introTitle_->setText(tr("Update Brumlet's shell setup"));
    introBody_->setText(
        model_.fromPath()
            ? tr("Your shell's startup file runs Brumlet's recorder from wherever PATH finds it, which may be another "
                 "copy than this app's (a package's, an older one) and can't be checked from here. Updating makes it "
                 "run this app's copy, which updates with the app. Only Brumlet's marked blocks change, and a backup "
                 "is made first.")
            : tr("This version of Brumlet updates what it added to your shell's startup files. Updates there carry "
                 "fixes, for example for other terminals' own shell integration, or for bash in new terminal windows. "
                 "Only Brumlet's marked blocks change, and a backup is made first."));
  } else {
    introTitle_->setText(tr("Copy terminal output without selecting text"));
  }
  // A first setup shows the feature list and the explanation; the other two cases show the body
  // text instead. The body may still hold text from an earlier case, which does no harm while it
  // is hidden.
  const bool firstSetup = !model_.relinking() && !model_.updating();
  introBody_->setVisible(!firstSetup);
  features_->setVisible(firstSetup);
  explanation_->setVisible(firstSetup);

  // The preview, or a spacer in its place after a failed dry run.
  const bool showPreview = !model_.preview().isEmpty() || !model_.error();
  const QString previewText = model_.preview().isEmpty() ? tr("Loading…") : model_.preview();
  // Setting the text again would reset the scroll position and the selection, and refresh() also
  // runs for changes that have nothing to do with the preview.
  if (previewText_->toPlainText() != previewText) previewText_->setPlainText(previewText);
  previewBox_->setVisible(showPreview);
  filler_->setVisible(!showPreview);

  const std::optional<QString> warning = model_.locationWarning();
  warning_->setText(warning.value_or(QString()));
  warningRow_->setVisible(warning.has_value());

  for (QLabel* error : {introError_, doneError_}) {
    error->setText(model_.error().value_or(QString()));
    error->setVisible(model_.error().has_value());
  }

  leave_->setText(OnboardingModel::leaveTitle(location));
  primary_->setText(model_.updating() ? tr("Update") : tr("Set Up"));
  // Setup can't start while a run is under way, before there is a preview of what would be
  // written, or from a location that blocks it.
  primary_->setEnabled(!model_.busy() && !model_.preview().isEmpty() && !location.blocksSetup());

  // The done page.
  rebuildChecks();
  loginRow_->setVisible(model_.offersLoginItem());
  // If the two differ, setChecked() emits `toggled`, which hands the model the value it already
  // holds.
  if (loginToggle_->isChecked() != model_.openAtLogin()) loginToggle_->setChecked(model_.openAtLogin());
  const BrumletKit::HotKeyCombo copy = BrumletKit::ShortcutSettings::copy.load(defaults_);
  footer_->setText(tr("Then press ") + BrumletKit::KeyNames::text(copy) +
                   tr(" anywhere to copy the latest output. To change settings later, open Brumlet again from your "
                      "applications menu."));
}

// Replaces the check rows when the checks or the terminal hint have changed. The hint belongs to
// the comparison because it is drawn inside a row: the same checks with a new hint need new rows.
// Before the first build shownChecks_ is empty and equals nothing, so that call always builds.
void OnboardingView::rebuildChecks() {
  auto shown = std::make_pair(model_.checks(), model_.unsupportedHint());
  if (shownChecks_ == shown) return;
  shownChecks_ = shown;
  // takeAt() hands over the layout item, and deleting an item leaves its widget alive, so both are
  // deleted. The row's labels and symbol go with it as its children.
  while (QLayoutItem* item = checksLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const DoctorCheck& check : model_.checks()) {
    QString symbol;
    Color color = Color::Secondary;
    QString first = check.what;
    std::optional<QString> second;
    // Tested before the level, so a check that waits for the first command shows the neutral clock
    // whatever its level, and its fix isn't displayed.
    if (check.awaitsFirstCommand()) {
      symbol = u"clock"_qs;
      first = tr("Waiting for the first command in a new tab");
    } else if (check.level == DoctorCheck::Level::ok) {
      symbol = u"checkmark.circle.fill"_qs;
      color = Color::Green;
    } else {
      // Levels other than ok end up here: warn is orange, anything else red.
      symbol = check.level == DoctorCheck::Level::warn ? u"exclamationmark.circle.fill"_qs : u"xmark.circle.fill"_qs;
      color = check.level == DoctorCheck::Level::warn ? Color::Orange : Color::Red;
      second = check.fix;
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(first, bodyFont()));
    if (second) texts->addWidget(label(*second, captionFont(), Color::Secondary));
    // The hint is placed only under a waiting check; without one it isn't shown.
    if (check.awaitsFirstCommand() && shown.second) texts->addWidget(label(*shown.second, captionFont(), Color::Orange));
    auto* row = new QWidget;
    // Named after the check's id, so a row can be found with findChild().
    row->setObjectName(check.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SymbolView(symbol, 15, QFont::Normal, color), 0, Qt::AlignTop);
    // Joining the row's layout is what gives the labels in `texts` their parent.
    layout->addLayout(texts, 1);
    checksLayout_->addWidget(row);
  }
  // The new labels carry just the tint property; without this call they would keep the inherited
  // text colour.
  recolor();
}

void OnboardingView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // recolor() sets palettes on descendants only, not on the view itself, so it doesn't trigger
  // this branch again.
  if (event->type() == QEvent::PaletteChange) recolor();
}

void OnboardingView::recolor() {
  for (QWidget* widget : findChildren<QWidget*>()) {
    const QVariant color = widget->property(kTint);
    // The validity test matters: a widget without the property yields an invalid variant, whose
    // toInt() is 0 and would be taken for a colour. Colours are worked out from the view's
    // palette, which tint() leaves alone.
    if (color.isValid()) tint(widget, static_cast<Color>(color.toInt()), palette());
  }
}

}  // namespace BrumletBar::setup
