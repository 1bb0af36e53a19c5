#include "BrumletBar/settings/OverviewCard.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "BrumletBar/settings/FoldingLayouts.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletKit/OverviewModel.hpp"

namespace BrumletBar::settings {

using BrumletKit::OverviewModel;
using BrumletKit::OverviewStatus;
using Kind = OverviewStatus::Kind;
using Named = BrumletBar::NamedColors::Color;

namespace {

// The separator between the pieces of the state line; not translated.
const QString kDot = QStringLiteral(" · ");
const QString kDash = QStringLiteral("—");
/// What the state line is given at least beside the fix button.
constexpr int kStateRoom = 260;

/// A word-wrapped label that shows at most `lines` lines.
void limitLines(QLabel& label, int lines) {
  label.setWordWrap(true);
  // Measured as the label lays lines out, which can be a pixel taller each
  // than the font's line spacing.
  QLabel measure;
  measure.setFont(label.font());
  measure.setWordWrap(true);
  measure.setTextFormat(Qt::PlainText);
  measure.setText(QStringList(lines, u"X"_qs).join(u'\n'));
  label.setMaximumHeight(measure.heightForWidth(QWIDGETSIZE_MAX / 2));
}

}  // namespace

QString OverviewCard::statsFailure(const QString& error, bool loaded) {
  return loaded ? tr("Not updated: %1").arg(error) : tr("Couldn't read the recordings: %1").arg(error);
}

QString OverviewCard::stateText(const OverviewStatus& status, bool loaded) {
  switch (status.kind) {
    case Kind::checking: return tr("Checking setup…");
    case Kind::paused: {
      static const QString kFor = QStringLiteral("for another ");
      const qsizetype at = status.text.indexOf(kFor);
      const QString rest = at < 0 ? tr("until resumed") : tr("%1 left").arg(status.text.mid(at + kFor.size()));
      return tr("Recording paused") + kDot + rest;
    }
    case Kind::needsAttention:
      // Damaged output files are no fault of the setup: not called one.
      if (status.check && status.check->aboutRecordings())
        return tr("Recordings need attention: %1").arg(status.check->what);
      return tr("Setup needs attention: %1").arg(status.check ? status.check->what : QString());
    case Kind::notUpdated: return statsFailure(status.text, loaded);
    case Kind::recording: {
      const QString line = tr("Recording, all checks pass");
      return status.running > 0 ? line + kDot + tr("%n running", nullptr, status.running) : line;
    }
  }
  return {};
}

Theme::Color OverviewCard::statusColor(Kind kind) {
  switch (kind) {
    case Kind::paused: return Theme::Color::Amber;
    case Kind::needsAttention:
    case Kind::notUpdated: return Theme::Color::Coral;
    case Kind::recording: return Theme::Color::Accent;
    case Kind::checking: return Theme::Color::Dim;
  }
  return Theme::Color::Dim;
}

OverviewCard::OverviewCard(OverviewModel& model, std::function<void()> setup, QWidget* parent)
    : HeroSurface(Theme::Color::Dim, nullptr, parent), model_(model), setup_(std::move(setup)) {
  auto* header = new RowLine;
  header->setContentsMargins(18, 14, 18, 14);
  header->setSpacing(10);
  // Two lines of a long state (a setup problem in German) need about this
  // much; a narrower card puts the button under the state instead.
  header->setTextRoom(kStateRoom);
  dot_ = new PulseDot(Theme::Color::Dim, false);
  header->addLeading(dot_);
  state_ = new ToneLabel(Theme::Color::Text);
  state_->setFont(Fonts::system(12.5, QFont::Medium));
  limitLines(*state_, 2);
  state_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* stateBox = new QVBoxLayout;
  stateBox->setContentsMargins(0, 0, 0, 0);
  stateBox->addWidget(state_, 1, Qt::AlignVCenter);
  header->addTexts(stateBox);
  fix_ = new QPushButton(tr("Fix Setup…"));
  fix_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(fix_, &QPushButton::clicked, this, [this] {
    if (setup_) setup_();
  });
  header->addTrailing(fix_);

  auto* tileRow = new QHBoxLayout;
  tileRow->setContentsMargins(0, 0, 0, 0);
  tileRow->setSpacing(0);
  // The counted captions are set with their counts (refresh).
  tiles_ << new StatTile({}, {}, QStringLiteral("terminal.fill"), Named::Indigo)
         << new StatTile({}, {}, QStringLiteral("chevron.forward.2"), Named::Teal)
         << new StatTile({}, tr("stored on this computer"), QStringLiteral("internaldrive.fill"), Named::Orange);
  for (StatTile* tile : tiles_) {
    if (tile != tiles_.front()) tileRow->addWidget(new Hairline(Qt::Vertical));
    tileRow->addWidget(tile, 1);
  }

  failureRow_ = new QWidget;
  auto* failureLayout = new QVBoxLayout(failureRow_);
  failureLayout->setContentsMargins(0, 0, 0, 0);
  failureLayout->setSpacing(0);
  failureLayout->addWidget(new Hairline(Qt::Horizontal));
  failure_ = new ToneLabel(Theme::Color::Coral);
  failure_->setFont(Fonts::system(kCaptionSize));
  limitLines(*failure_, 2);
  auto* failurePadding = new QVBoxLayout;
  failurePadding->setContentsMargins(18, 10, 18, 10);
  failurePadding->addWidget(failure_);
  failureLayout->addLayout(failurePadding);

  auto* stack = contentLayout();
  stack->setSpacing(0);
  stack->addLayout(header);
  stack->addWidget(new Hairline(Qt::Horizontal));
  stack->addLayout(tileRow);
  stack->addWidget(failureRow_);

  for (auto changed : {&OverviewModel::openTerminalsChanged, &OverviewModel::runningChanged,
                       &OverviewModel::todayChanged, &OverviewModel::bytesChanged, &OverviewModel::problemsChanged,
                       &OverviewModel::pausedChanged, &OverviewModel::loadedChanged, &OverviewModel::checkedChanged,
                       &OverviewModel::statsErrorChanged, &OverviewModel::statusChanged,
                       &OverviewModel::sizeTextChanged}) {
    connect(&model_, changed, this, &OverviewCard::refresh);
  }
  refresh();
}

bool OverviewCard::event(QEvent* event) {
  const bool handled = HeroSurface::event(event);
  // The tiles have their widths once the card is laid out.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) StatTile::shareLabelLook(tiles_);
  return handled;
}

void OverviewCard::refresh() {
  const OverviewStatus status = model_.status();
  const bool loaded = model_.loaded();
  const std::optional<QString> statsError = model_.statsError();
  const Theme::Color colour = statusColor(status.kind);

  setGlow(colour);
  dot_->set(colour, status.isLive());
  state_->setText(stateText(status, loaded));
  // The problem list alone decides: a pause may hide a problem's line, not its fix.
  fix_->setVisible(!model_.problems().isEmpty());

  // Counts of a failed first load would read as a real zero.
  const bool countsKnown = loaded || !statsError;
  tiles_[0]->setValue(countsKnown ? QString::number(model_.openTerminals()) : kDash);
  tiles_[0]->setLabel(tr("terminals recorded", nullptr, countsKnown ? model_.openTerminals() : 0));
  tiles_[1]->setValue(countsKnown ? QString::number(model_.today()) : kDash);
  tiles_[1]->setLabel(tr("commands today", nullptr, countsKnown ? model_.today() : 0));
  tiles_[2]->setValue(model_.sizeText());
  const bool ready = loaded || statsError.has_value();
  for (StatTile* tile : tiles_) tile->setPlaceholder(!ready);

  const bool failureShown = statsError && status.kind != Kind::notUpdated;
  failure_->setText(failureShown ? statsFailure(*statsError, loaded) : QString());
  failureRow_->setVisible(failureShown);
  remeasure(state_);
  remeasure(failure_);
}

}  // namespace BrumletBar::settings
