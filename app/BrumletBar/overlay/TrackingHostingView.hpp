// The widget that hosts an overlay's content and turns the mouse into points
// for the owning controller's hit test: every move over the content (its
// children's included) and the entry report the point in this widget's
// coordinates through `onMouse`, except while the window is faded to
// opacity 0 (stepped aside for full-screen media), where it is out of the
// way; leaving always reports none. A press anywhere in it keeps the
// press's screen position in `mouseDownAt`. Each resize is logged as the
// rebuilt tracking area.
//
// Main thread only.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace BrumletBar {

class KeyPanel;

class TrackingHostingView : public QWidget {
  Q_OBJECT

 public:
  /// Hosts `content` (taken as a child) filling the whole widget.
  explicit TrackingHostingView(QWidget* content, QWidget* parent = nullptr);
  ~TrackingHostingView() override;

  QWidget* content() const { return content_; }

  /// The mouse point in this widget's coordinates, or none when it left.
  std::function<void(std::optional<QPointF>)> onMouse = [](std::optional<QPointF>) {};
  /// The screen position of the last press (the event's, not the pointer's now).
  std::optional<QPoint> mouseDownAt;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// The window is faded out of the way.
  bool steppedAside() const;
  void report(const QPointF& global);

  QWidget* content_;
};

/// The window of a resting overlay (the island, the side dock): a bypassed
/// KeyPanel with region input titled `title`, on every desktop, stationary,
/// out of window cycling and beside full-screen windows (behaviour 337),
/// hosting `content` in a TrackingHostingView that fills it (`host`).
std::unique_ptr<KeyPanel> makeOverlayPanel(const QString& title, QWidget* content, TrackingHostingView*& host);

}  // namespace BrumletBar
