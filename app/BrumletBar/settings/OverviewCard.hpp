// The status card at the top of the General page: one state line saying
// whether recording works and, if not, why (a dot in the status colour,
// ringing while recording), a "Fix Setup…" button while the setup checks
// report problems, three tiles (terminals recorded, commands today, bytes
// stored) and, under them, a failed count load when the state line does not
// already say it.
//
// Everything comes from the settings window's OverviewModel, which it
// follows; it holds no state of its own and starts no work (the window
// activates the model). Texts from bm (a check's finding, an error) are
// shown as plain text.
//
// Main thread only.
#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletKit/OverviewStatus.hpp"

class QLabel;
class QPushButton;

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class StatTile;

class OverviewCard : public HeroSurface {
  Q_OBJECT
 public:
  /// `setup` runs when "Fix Setup…" is pressed.
  OverviewCard(BrumletKit::OverviewModel& model, std::function<void()> setup, QWidget* parent = nullptr);

  /// The state line for `status`; `loaded`: a count load has succeeded once.
  static QString stateText(const BrumletKit::OverviewStatus& status, bool loaded);
  /// The words of a failed count load: "Not updated: " once counts were
  /// loaded, else "Couldn't read the recordings: ", then `error`.
  static QString statsFailure(const QString& error, bool loaded);
  /// amber paused, coral needing attention or not updated, accent
  /// recording, dim checking.
  static Theme::Color statusColor(BrumletKit::OverviewStatus::Kind kind);

  PulseDot* dot() const { return dot_; }
  QLabel* state() const { return state_; }
  QPushButton* fixButton() const { return fix_; }
  /// Terminals, today, stored.
  const QList<StatTile*>& tiles() const { return tiles_; }
  /// The failure line under the tiles; its row is hidden while there is none.
  QLabel* failure() const { return failure_; }
  QWidget* failureRow() const { return failureRow_; }

 private:
  void refresh();
  bool event(QEvent* event) override;

  BrumletKit::OverviewModel& model_;
  std::function<void()> setup_;
  PulseDot* dot_;
  ToneLabel* state_;
  QPushButton* fix_;
  QList<StatTile*> tiles_;
  QWidget* failureRow_;
  ToneLabel* failure_;
};

}  // namespace BrumletBar::settings
