/*
 * Turns the state of the overview model into a coloured dot and one line of text beside the
 * application's icon. Three signals of the model lead to the same refresh, which maps the model to
 * a Status value, compares it with the one on display and passes only a real change to the dot and
 * the line. The line fits itself to its width as it paints, so the card never has to measure the
 * text.
 */
#include "BrumletBar/settings/SidebarIdentity.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "BrumletBar/widgets/AppIcon.hpp"
#include "BrumletBar/widgets/Blur.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletKit/OverviewModel.hpp"

namespace BrumletBar::settings {

namespace {

constexpr qreal kNameSize = 13;
constexpr qreal kLineSize = 10;
constexpr qreal kLeastScale = 0.8;
constexpr qreal kShadowRadius = 3;

}  // namespace

// The icon with a soft shadow below it, which reaches past the icon's box
// into the card's padding.
class SidebarIdentity::Icon : public QWidget {
 public:
  explicit Icon(QWidget* parent) : QWidget(parent) { setFixedSize(qRound(kIconSize), qRound(kIconSize)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage image = AppIcon::image(kIconSize, devicePixelRatioF());
    if (image.isNull()) return;
    const qreal reach = Blur::reach(kShadowRadius);
    // Drawn before the icon, which then covers it. The offset by the reach lines the blurred
    // picture up with the icon, and the extra 1 lowers the shadow.
    painter.drawImage(QPointF(-reach, 1 - reach), Blur::blurred(image, kShadowRadius, QColor(0, 0, 0, 77)));
    painter.drawImage(QRectF(0, 0, kIconSize, kIconSize), image);
  }
};

// One line that gives up to a fifth of its size before it is cut with "…".
class SidebarIdentity::Line : public QWidget {
 public:
  explicit Line(QWidget* parent) : QWidget(parent) {
    // The width of the text has no say in the layout, so a long status cannot widen the sidebar.
    // The height comes from the full-size font, so a shrunk line moves nothing.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(qCeil(QFontMetricsF(font(1)).height()));
  }

  void setText(const QString& text) {
    text_ = text;
    // The text is only painted, so assistive tools learn it from this name.
    setAccessibleName(text);
    update();
  }
  QString text() const { return text_; }

  static QFont font(qreal scale) { return Fonts::system(kLineSize * scale, QFont::Medium, Fonts::Design::Monospaced); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QFont shown = font(1);
    const qreal full = QFontMetricsF(shown).horizontalAdvance(text_);
    // In a width of 100, a text of 110 is scaled to about 0.91 and fits; one of 200 would need
    // 0.5, is held at 0.8 and then cut by elidedText below.
    if (full > width() && full > 0) shown = font(std::max(kLeastScale, width() / full));
    painter.setFont(shown);
    painter.setPen(Theme::color(Theme::Color::Muted, palette()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(shown).elidedText(text_, Qt::ElideRight, width()));
  }

 private:
  QString text_;
};

SidebarIdentity::Status SidebarIdentity::statusOf(const BrumletKit::OverviewModel& overview) {
  using Kind = BrumletKit::OverviewStatus::Kind;
  switch (overview.status().kind) {
    case Kind::paused: return {tr("Recording paused"), Theme::Color::Amber, false};
    case Kind::recording:
      // Until the model has loaded, its count is not shown.
      if (!overview.loaded()) return {tr("Recording"), Theme::Color::Accent, true};
      return {tr("Recording %n terminals", nullptr, overview.openTerminals()), Theme::Color::Accent, true};
    case Kind::checking: return {tr("Checking…"), Theme::Color::Dim, false};
    case Kind::needsAttention:
    case Kind::notUpdated: return {tr("Needs attention"), Theme::Color::Coral, false};
  }
  // Reached only by a kind outside the cases above: no text and a dim, still dot.
  return {};
}

SidebarIdentity::SidebarIdentity(BrumletKit::OverviewModel& overview, QWidget* parent)
    : Surface(Theme::Color::Raised, 10, parent),
      overview_(overview),
      icon_(new Icon(this)),
      dot_(new PulseDot(Theme::Color::Dim, false)),
      line_(new Line(this)) {
  setFillOpacity(kFillOpacity);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->setSpacing(10);
  row->addWidget(icon_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* name = new ToneLabel(Theme::Color::Text, Text::plain(u"Brumlet"_qs));
  name->setFont(Fonts::system(kNameSize, QFont::DemiBold));
  column->addWidget(name);
  auto* status = new QHBoxLayout;
  status->setContentsMargins(0, 0, 0, 0);
  status->setSpacing(6);
  status->addWidget(dot_, 0, Qt::AlignVCenter);
  status->addWidget(line_, 1, Qt::AlignVCenter);
  column->addLayout(status);
  row->addLayout(column, 1);
  contentLayout()->addLayout(row);

  // The braced list needs one common type, so a signal with another signature has to be connected
  // separately.
  for (auto changed : {&BrumletKit::OverviewModel::statusChanged, &BrumletKit::OverviewModel::loadedChanged,
                       &BrumletKit::OverviewModel::openTerminalsChanged}) {
    connect(&overview_, changed, this, &SidebarIdentity::refresh);
  }
  // The signals report only later changes, so the first state is fetched here.
  refresh();
}

QRectF SidebarIdentity::iconRect() const { return QRectF(icon_->geometry()); }

void SidebarIdentity::refresh() {
  const Status now = statusOf(overview_);
  // Several signals may stand for one change; the later ones end here without touching the dot or
  // repainting the line.
  if (now == status_ && line_->text() == now.text) return;
  status_ = now;
  dot_->set(now.dot, now.live);
  line_->setText(now.text);
}

}  // namespace BrumletBar::settings
