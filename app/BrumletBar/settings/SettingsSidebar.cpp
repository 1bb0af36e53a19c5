/*
 * Builds the sidebar as a fixed-width column of identity, grouped page rows and footer, and keeps
 * its highlight in line with the shared selection. Clicks and arrow keys never touch the rows
 * directly: they set the page on the selection, whose signal comes back through follow(), which
 * marks the rows. A page change made elsewhere therefore takes the same path.
 */
#include "BrumletBar/settings/SettingsSidebar.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "BrumletBar/settings/SettingsSelection.hpp"
#include "BrumletBar/settings/SidebarFooter.hpp"
#include "BrumletBar/settings/SidebarIdentity.hpp"
#include "BrumletBar/settings/SidebarRow.hpp"
#include "BrumletBar/settings/Surfaces.hpp"

namespace BrumletBar::settings {

namespace {

constexpr qreal kTitleTracking = 1.1;

// Everything but the rows sits kBleed further in: the rows lend that room
// to their accent bar's glow.
constexpr int kBleed = SidebarRow::kBleed;

ToneLabel* groupTitle(const QString& title) {
  auto* label = new ToneLabel(Theme::Color::Dim, Text::plain(title.toUpper()));
  QFont font = Theme::label();
  font.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
  label->setFont(font);
  label->setContentsMargins(10 + kBleed, 0, 10, 6);
  return label;
}

}  // namespace

SettingsSidebar::SettingsSidebar(SettingsSelection& selection, BrumletKit::OverviewModel& overview, QWidget* parent)
    : QWidget(parent),
      selection_(selection),
      identity_(new SidebarIdentity(overview)),
      footer_(new SidebarFooter),
      edge_(new Hairline(Qt::Vertical, this)) {
  setFixedWidth(kWidth);
  // Focus for the arrow keys, without a ring: nothing here draws one.
  setFocusPolicy(Qt::StrongFocus);

  auto* layout = new QVBoxLayout(this);
  // Rows start kBleed left of the 12 px padding. Content that adds kBleed to its own left margin,
  // as the identity box does, lands on the padding line again.
  layout->setContentsMargins(kPadding - kBleed, 0, kPadding, 0);
  layout->setSpacing(0);

  auto* identityBox = new QVBoxLayout;
  identityBox->setContentsMargins(kBleed, 46, 0, 18);
  identityBox->addWidget(identity_);
  layout->addLayout(identityBox);

  auto* list = new QWidget;
  auto* groups = new QVBoxLayout(list);
  groups->setContentsMargins(0, 0, 0, 0);
  groups->setSpacing(kGroupSpacing);
  for (const PageGroup& group : pageGroups()) {
    auto* block = new QVBoxLayout;
    block->setSpacing(kRowSpacing);
    if (!group.title.isEmpty()) block->addWidget(groupTitle(group.title));
    for (SettingsPage page : group.pages) {
      // The page is captured by value because the loop variable is gone by the time the row is
      // clicked.
      auto* row = new SidebarRow(page, [this, page] { selection_.setPage(page); });
      rows_ << row;
      block->addWidget(row);
    }
    groups->addLayout(block);
  }
  groups->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // With both bars off, a list taller than the window can still be scrolled with the wheel.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);  // a click in the list focuses the sidebar
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(list);
  list->setAutoFillBackground(false);  // setWidget turned it on
  layout->addWidget(scroll, 1);

  auto* footerBox = new QVBoxLayout;
  footerBox->setContentsMargins(6 + kBleed, 14, 6, 14);
  footerBox->addWidget(footer_);
  layout->addLayout(footerBox);

  // The signal reports changes only, so the page already selected has to be marked by hand once
  // the rows exist.
  connect(&selection_, &SettingsSelection::pageChanged, this, &SettingsSidebar::follow);
  follow(selection_.page());
}

// Null when no group listed the page.
SidebarRow* SettingsSidebar::row(SettingsPage page) const {
  const auto found = std::ranges::find_if(rows_, [page](const SidebarRow* r) { return r->page() == page; });
  return found == rows_.end() ? nullptr : *found;
}

void SettingsSidebar::follow(SettingsPage page) {
  for (SidebarRow* row : rows_) row->setSelected(row->page() == page);
}

// pageNumber() counts from 1 and the span from 0, hence the -1. From general (number 1), step(+1)
// gives index 1, island, while step(-1) gives -1 and is ignored. From about (number 7), step(+1)
// gives 7, which is past the last index, 6.
void SettingsSidebar::step(int by) {
  const std::span<const SettingsPage> pages = allPages();
  const int next = pageNumber(selection_.page()) - 1 + by;
  if (next >= 0 && next < static_cast<int>(pages.size())) selection_.setPage(pages[next]);
}

void SettingsSidebar::keyPressEvent(QKeyEvent* event) {
  // The arrow never travels on, also at either end of the list.
  switch (event->key()) {
    case Qt::Key_Up:
      step(-1);
      event->accept();
      return;
    case Qt::Key_Down:
      step(+1);
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Theme::color(Theme::Color::Sidebar, palette()));
}

// The edge line belongs to no layout, so it is placed by hand along the right side at each resize.
// It was created before the other children and would lie beneath them without raise().
void SettingsSidebar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int thickness = edge_->sizeHint().width();
  edge_->setGeometry(width() - thickness, 0, thickness, height());
  edge_->raise();
}

}  // namespace BrumletBar::settings
