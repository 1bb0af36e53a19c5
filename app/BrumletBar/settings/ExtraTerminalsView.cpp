/*
 * Shows the extra terminals as rows with a Remove button, under a setting whose menu offers
 * running applications to add. Clicks go to the model, and the view does not touch its rows then:
 * it waits for idsChanged or errorChanged and rebuilds from the model's state. The menu is filled
 * ahead of its opening, when the view is built or shown and when the ids change. Colours that
 * differ from the default are set again after each rebuild and palette change.
 */
#include "BrumletBar/settings/ExtraTerminalsView.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"

namespace BrumletBar::settings {

namespace {

/// A menu entry's text that Qt shows as typed: "&" would start a mnemonic
/// and a tab would start a shortcut's text.
QString menuText(QString text) {
  // A name typed as "A&B" becomes "A&&B", which the menu shows as "A&B".
  text.replace(u'&', u"&&"_qs);
  text.replace(u'\t', u' ');
  return text;
}

// A label kept to one line that shortens its text at the given place when room is short.
ElidedLabel* oneLine(const QString& text, ElidedLabel::Elide elide) {
  auto* label = new ElidedLabel(text);
  label->setSingleLine(elide);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return label;
}

}  // namespace

ExtraTerminalsView::ExtraTerminalsView(ExtraTerminals& model, QWidget* parent)
    : QWidget(parent), model_(model), add_(new MenuButton(tr("Add a running app…"))), menu_(new QMenu(this)), rowsLayout_(new QVBoxLayout),
      errorRow_(new PanelRow(0)), errorText_(plainLabel({})) {
  add_->setMenu(menu_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SettingRow(u"plus.rectangle.on.rectangle"_qs, BrumletBar::NamedColors::Color::Indigo,
                                   tr("Also record these apps"),
                                   tr("A terminal Brumlet doesn't know: pick it here and open a new tab in it. "
                                      "Shells it starts are then recorded like any other terminal."),
                                   add_));
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  column->addLayout(rowsLayout_);
  errorText_->setWordWrap(true);
  errorText_->setFont(Fonts::system(kCaptionSize));
  errorRow_->contentLayout()->addWidget(errorText_);
  column->addWidget(errorRow_);
  column->addStretch(1);

  // Both parts depend on the ids: an application just added gets a row and must leave the menu,
  // and a removed one may be offered again.
  connect(&model_, &ExtraTerminals::idsChanged, this, [this] {
    rebuildRows();
    refreshCandidates();
  });
  connect(&model_, &ExtraTerminals::errorChanged, this, &ExtraTerminalsView::showError);
  // The signals report later changes only, so the state the model already has is shown by hand
  // once.
  rebuildRows();
  showError();
  refreshCandidates();
}

void ExtraTerminalsView::showEvent(QShowEvent* event) {
  // Applications start and quit without a signal to this view, so the menu is brought up to date
  // each time it is shown.
  refreshCandidates();
  QWidget::showEvent(event);
}

void ExtraTerminalsView::changeEvent(QEvent* event) {
  // recolour() sets the palette of child labels, not of this widget, so it does not lead back
  // here.
  if (event->type() == QEvent::PaletteChange) recolour();
  QWidget::changeEvent(event);
}

void ExtraTerminalsView::refreshCandidates() {
  candidates_ = model_.candidates();
  // Clearing also deletes the actions the menu owns, and their connections go with them.
  menu_->clear();
  if (!model_.seesApplications()) {
    // Wayland and the like keep other applications' windows to themselves.
    menu_->addAction(tr("Brumlet can't see other apps' windows on this desktop"))->setEnabled(false);
    return;
  }
  if (candidates_.empty()) {
    // A disabled entry explains the empty menu and cannot be triggered.
    menu_->addAction(tr("No other running app with windows"))->setEnabled(false);
    return;
  }
  for (const RunningApp& app : candidates_) {
    // Falls back from the name to the id, then to a question mark, so that no entry is blank.
    const QString name = !app.name.isEmpty() ? app.name : !app.bundleId.isEmpty() ? app.bundleId : u"?"_qs;
    QAction* action = menu_->addAction(ExtraTerminals::iconNamed(app.iconName), menuText(name));
    action->setData(static_cast<qint64>(app.pid));
    // The application is captured by value, because candidates_ is replaced at the next refresh
    // while the action may still be in use.
    connect(action, &QAction::triggered, this, [this, app] { model_.add(app); });
  }
}

void ExtraTerminalsView::rebuildRows() {
  // Deleting a row takes it out of the layout and destroys its labels and button too. idLabels_
  // points at some of those labels, so it must be emptied along with rows_ before recolour() runs
  // again.
  qDeleteAll(rows_);
  rows_.clear();
  idLabels_.clear();
  for (const QString& id : model_.ids()) {
    auto* row = new PanelRow(kRowInset);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Without an icon no placeholder is added, and the name starts at the row's left edge.
    if (const QIcon icon = model_.icon(id); !icon.isNull()) {
      auto* image = new QLabel;
      image->setFixedSize(kIcon, kIcon);
      image->setAlignment(Qt::AlignCenter);
      // Asking with the device pixel ratio gets a pixmap that stays sharp on scaled screens at the
      // same logical size.
      image->setPixmap(icon.pixmap(QSize(kIcon, kIcon), devicePixelRatioF()));
      line->addWidget(image, 0, Qt::AlignVCenter);
    }
    line->addWidget(oneLine(model_.displayName(id), ElidedLabel::Elide::Tail), 0, Qt::AlignVCenter);
    // Shortened in the middle, so both the beginning and the end of a long id stay readable.
    ElidedLabel* idLabel = oneLine(id, ElidedLabel::Elide::Middle);
    idLabel->setFont(Fonts::system(kCaptionSize));
    idLabels_ << idLabel;
    line->addWidget(idLabel, 0, Qt::AlignVCenter);
    line->addStretch(1);
    auto* remove = new QPushButton(tr("Remove"));
    remove->setFlat(true);
    remove->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The id is copied into the handler, as the model's list may have been replaced by the time of
    // the click.
    connect(remove, &QPushButton::clicked, this, [this, id] { model_.remove(id); });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    row->contentLayout()->addLayout(line);
    rowsLayout_->addWidget(row);
    rows_ << row;
  }
  // The new id labels have not been given their colour yet.
  recolour();
}

void ExtraTerminalsView::showError() {
  errorText_->setText(model_.error());
  // An empty error hides the whole row, so it takes no space in the column.
  errorRow_->setVisible(!model_.error().isEmpty());
}

void ExtraTerminalsView::recolour() {
  for (ElidedLabel* label : idLabels_)
    label->setColor(BrumletBar::NamedColors::color(BrumletBar::NamedColors::Color::Tertiary, palette()));
  // Starts from the label's present palette and changes one role, which leaves its other colours
  // as they were. The coral itself is derived from the view's palette.
  QPalette p = errorText_->palette();
  p.setColor(QPalette::WindowText, Theme::coral(palette()));
  errorText_->setPalette(p);
}

}  // namespace BrumletBar::settings
