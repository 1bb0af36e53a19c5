// The side dock's faces, one per phase but the expanded one (the island's
// picker body): the sliver, a thin status light; the tab, a chevron and text
// cursor in the status colour, one dot per open terminal and a grip; the
// peek card, the latest commands and the copy shortcut; the toast card, a
// notice with its kind's mark. And their lights: `EdgeDot` and `EdgeCursor`,
// `PulseLight`s in the dock's fixed colours (EdgeStyle). The faces hold the
// values they were given and read nothing but the copy shortcut's setting;
// recorded text is shown as plain text. Drawn in the dark scheme over the
// dock's glass.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <vector>

#include "BrumletBar/widgets/PulseLight.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/MenuState.hpp"

class QVariantAnimation;
class QVBoxLayout;

namespace BrumletBar {

class ElidedLabel;
class KeyHint;
class SymbolView;

/// A round status light `size` across, breathing while `pulsing`.
class EdgeDot : public PulseLight {
  Q_OBJECT

 public:
  EdgeDot(const QColor& color, bool pulsing, qreal size, QWidget* parent = nullptr);
  static Fields fields(const QColor& color, bool pulsing, qreal size);
};

/// A small text cursor 5.5 × 10, blinking while something runs.
class EdgeCursor : public PulseLight {
  Q_OBJECT

 public:
  EdgeCursor(const QColor& color, bool blinking, QWidget* parent = nullptr);
  static Fields fields(const QColor& color, bool blinking);
};

/// A 2 × 40 light in a 6 × 72 frame.
class EdgeSliverFace : public QWidget {
  Q_OBJECT

 public:
  EdgeSliverFace(const QColor& color, bool pulsing, QWidget* parent = nullptr);
  PulseLight* light() const { return light_; }
  QSize sizeHint() const override { return {6, 72}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  PulseLight* light_;
};

/// 34 × 108: chevron and cursor, the terminals' dots, the grip. One
/// accessible element named "Brumlet".
class EdgeTabFace : public QWidget {
  Q_OBJECT

 public:
  EdgeTabFace(const BrumletKit::MenuState& state, const std::vector<BrumletKit::EdgeDock::Dot>& dots, bool grip,
              bool gripActive, QWidget* parent = nullptr);
  ~EdgeTabFace() override;

  /// Shows or hides the grip (ease-out 0.2 s) and brightens it (ease-out 0.15 s).
  void setGrip(bool grip, bool gripActive);

  EdgeCursor* cursor() const { return cursor_; }
  const QList<EdgeDot*>& dots() const { return dots_; }
  /// The grip's opacity as drawn, and its capsules' white opacity.
  qreal gripOpacity() const { return gripOpacity_; }
  qreal gripWhite() const { return gripWhite_; }
  /// Where the grip's two capsules are drawn.
  QRectF gripRect() const;
  QSize sizeHint() const override { return {34, 108}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation* animate(qreal& value, qreal to, double seconds);

  EdgeCursor* cursor_;
  QList<EdgeDot*> dots_;
  qreal gripOpacity_ = 0;
  qreal gripWhite_ = 0.45;
  QVariantAnimation* gripFade_ = nullptr;
  QVariantAnimation* gripBright_ = nullptr;
};

/// 300 wide: "No commands yet" or up to three rows, a divider and the footer
/// with the copy shortcut (read again at every paint) and "Click for all terminals".
class EdgePeekFace : public QWidget {
  Q_OBJECT

 public:
  explicit EdgePeekFace(const std::vector<BrumletKit::CommandInfo>& rows, QWidget* parent = nullptr);

  /// "running · 42s", else the status text, with " · " and the duration when known.
  static QString meta(const BrumletKit::CommandInfo& command,
                      const QDateTime& now = QDateTime::currentDateTimeUtc());
  /// The copy shortcut as the footer names it ("Ctrl+Alt+Super+C").
  static QString copyKey();

  KeyHint* footerHint() const { return hint_; }
  /// Each row's dot, headline and meta.
  struct Row {
    EdgeDot* dot;
    ElidedLabel* headline;
    ElidedLabel* meta;
  };
  const QList<Row>& rows() const { return rows_; }
  ElidedLabel* emptyText() const { return empty_; }
  /// The footer's "Click for all terminals".
  ElidedLabel* clickText() const { return click_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  KeyHint* hint_;
  ElidedLabel* click_;
  QList<Row> rows_;
  ElidedLabel* empty_ = nullptr;
};

/// 360 wide, at least 60 high: the kind's mark and the notice.
class EdgeToastFace : public QWidget {
  Q_OBJECT

 public:
  EdgeToastFace(const QString& text, bool isError, QWidget* parent = nullptr);

  const BrumletKit::EdgeDock::ToastParts& parts() const { return parts_; }
  /// "checkmark", "exclamationmark" or "info".
  QString symbol() const;
  QColor kindColor() const;
  /// The first line's texts ("Copied" and the title, or the wrapped title) and the detail line.
  QList<ElidedLabel*> labels() const { return labels_; }

 private:
  class Badge;

  BrumletKit::EdgeDock::ToastParts parts_;
  QList<ElidedLabel*> labels_;
};

}  // namespace BrumletBar
