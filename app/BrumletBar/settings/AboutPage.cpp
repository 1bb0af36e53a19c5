/*
 * Builds a settings page as one column of panels and reports the results of its actions inside the
 * rows that started them. The constructor first fills the gaps in `services_` with the real
 * functions, then builds the panels, whose click handlers reach files, links and the export
 * through it. An export goes from `startExport` through a queued call to the exporter and comes
 * back in `exported`, with `exporting_` and the button or progress bar switched together at both
 * ends. Export and reveal can both answer late, so neither may assume that the page still exists.
 */
#include "BrumletBar/settings/AboutPage.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "BrumletBar/desktop/FileManager.hpp"
#include "BrumletBar/desktop/Opener.hpp"
#include "BrumletBar/settings/GuideDocs.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Fonts.hpp"

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace;
// this wrapper lets the namespaced constructor call it. The explicit call matters when the
// resources are linked from a static library, where the linker may otherwise drop their
// registration and the icon would not be found.
static void initAboutResources() { Q_INIT_RESOURCE(AboutPage); }

namespace BrumletBar::settings {

namespace {

using Tint = BrumletBar::NamedColors::Color;
using Outcome = DiagnosticsExport::Outcome;

/// The application's own icon, 76 × 76, over an accent shadow (0.25, 14 of
/// blur, no offset) that follows light and dark.
class AppIcon : public QWidget {
 public:
  static constexpr int kSide = 76;

  AppIcon() : icon_(QStringLiteral(":/brumlet/dev.brumlet.app.svg")) {
    setFixedSize(kSide, kSide);
    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setBlurRadius(14);
    shadow_->setOffset(0, 0);
    // The widget takes ownership of the effect, so `shadow_` is a plain pointer that needs no
    // delete.
    setGraphicsEffect(shadow_);
    // The first colour has to be set here, since a palette change may never come.
    recolour();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // The effect stores a finished colour, not a palette role, so the shadow would keep its old
    // accent after a switch between light and dark.
    if (event->type() == QEvent::PaletteChange) recolour();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    icon_.paint(&painter, rect());
  }

 private:
  void recolour() { shadow_->setColor(Theme::color(Theme::Color::Accent, palette(), 0.25)); }
  QIcon icon_;
  QGraphicsDropShadowEffect* shadow_;
};

QPushButton* button(const QString& text) {
  auto* b = new QPushButton(text);
  // Inside a dialog a push button is an auto-default one, which Return could press; turning that
  // off leaves these buttons to explicit activation.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

QString AboutPage::versionLine(const QString& version) {
  // "1.4.0" becomes "v1.4.0", while an empty version and "dev" both give "dev" without the prefix.
  return version.isEmpty() || version == u"dev" ? QStringLiteral("dev") : u"v"_qs + version;
}

QString AboutPage::noticesFile() {
  const QDir bin(QCoreApplication::applicationDirPath());
  // A build tree (its programs in <build>/bin) reads the file where it is written.
  if (QFileInfo(bin.filePath(QStringLiteral("../CMakeCache.txt"))).isFile())
    return QStringLiteral(BRUMLET_SOURCE_DIR "/THIRD_PARTY_NOTICES.txt");
  // A program in /usr/bin gives /usr/share/brumlet/THIRD_PARTY_NOTICES.txt, with the ".." resolved
  // by text alone. Whether the file exists is not checked here; `toolsPanel` does that before it
  // adds the row.
  return QDir::cleanPath(bin.filePath(QStringLiteral("../share/brumlet/THIRD_PARTY_NOTICES.txt")));
}

AboutPage::AboutPage(const QString& bmPath, std::function<void()> checkForUpdates, Services services,
                     QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  initAboutResources();
  // Each service is replaced on its own, so a caller may supply one and keep the real others. This
  // has to happen before the panels are built, because `linksPanel` hands `services_.open` to its
  // rows.
  if (!services_.exporter) services_.exporter = DiagnosticsExport::run;
  if (!services_.locate) {
    services_.locate = [] { return BrumletKit::BmClient::locate(QCoreApplication::applicationDirPath(), QDir::homePath()); };
  }
  if (!services_.reveal) {
    // The page goes along as the context object, which is why this default is built here, where
    // `this` is known, and not in `Services`.
    services_.reveal = [this](const QString& path, std::function<void(bool)> answered) {
      FileManager::reveal(path, this, std::move(answered));
    };
  }
  if (!services_.open) services_.open = [](const QUrl& url) { BrumletBar::Opener::open(url); };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPanelSpacing);
  column->addWidget(identityCard(std::move(checkForUpdates)));
  // An address set that was passed in is used even when its entries are empty; the defaults stand
  // in only for an absent optional.
  column->addWidget(linksPanel(services_.links.value_or(WebLinks::project()), services_.docs.value_or(GuideDocs::url())));
  column->addWidget(diagnosticsPanel());
  column->addWidget(toolsPanel(bmPath, services_.notices.value_or(noticesFile())));
  // A taller place leaves the room below the panels, never between rows.
  column->addStretch(1);
}

QWidget* AboutPage::identityCard(std::function<void()> checkForUpdates) {
  auto* content = new QWidget;
  auto* line = new QHBoxLayout(content);
  line->setContentsMargins(22, 22, 22, 22);
  line->setSpacing(20);
  line->addWidget(new AppIcon, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(6);
  auto* name = new ToneLabel(Theme::Color::Text, Text::plain(tr("Brumlet")));
  name->setFont(Fonts::system(28, QFont::Normal, Fonts::Design::Serif));
  texts->addWidget(name);
  // The version is shown as it stands, never translated.
  version_ = new ToneLabel(Theme::Color::Accent, Text::plain(versionLine(QCoreApplication::applicationVersion())));
  version_->setObjectName(QStringLiteral("version"));
  version_->setFont(Fonts::system(11, QFont::Medium, Fonts::Design::Monospaced));
  texts->addWidget(version_);
  auto* tagline = new ToneLabel(
      Theme::Color::Muted,
      Text::plain(tr("Copy the last command's output, cleaned up for an LLM, without leaving the keyboard.")));
  tagline->setWordWrap(true);
  tagline->setFont(Fonts::system(12));
  texts->addWidget(tagline);
  // Without a callback there is no button at all, and `updateButton()` stays null, so its callers
  // have to check.
  if (checkForUpdates) {
    texts->addSpacing(6);
    auto* update = button(tr("Check for Updates…"));
    // The callback is captured by value because the parameter is gone long before the first click.
    connect(update, &QAbstractButton::clicked, this, [checkForUpdates] { checkForUpdates(); });
    texts->addWidget(update, 0, Qt::AlignLeft);
    updateButton_ = update;
  }
  line->addLayout(texts, 1);
  // Across the whole card, so the tagline wraps at the card's width (a
  // centred content would keep its own width and cut the wrapped lines).
  auto* card = new HeroSurface(Theme::Color::Accent);
  card->contentLayout()->addWidget(content);
  return card;
}

Panel* AboutPage::linksPanel(const WebLinks& links, const QUrl& docs) {
  links_ = new Panel(tr("Links"));
  const struct {
    const char* icon;
    Tint tint;
    QString title;
    QUrl url;
  } rows[] = {
      {"globe", Tint::Blue, tr("Website"), QUrl(links.website)},
      {"book.fill", Tint::Teal, tr("Documentation"), QUrl(docs.toString())},
      {"hand.raised.fill", Tint::Green, tr("Privacy"), QUrl(links.privacy)},
      {"doc.text.fill", Tint::Indigo, tr("License Agreement"), QUrl(links.license)},
      {"sparkles", Tint::Orange, tr("What's new"), QUrl(links.releaseNotes)},
      {"ladybug.fill", Tint::Red, tr("Report a problem"), QUrl(links.issues)},
  };
  for (const auto& row : rows) {
    const QString icon = QString::fromUtf8(row.icon);
    // A row whose address does not pass the check still appears, but as a plain row with no link,
    // so the panel keeps its six rows in the same order.
    if (WebLinks::isAddress(row.url)) {
      auto* link = new SettingLinkRow(icon, row.tint, Text::plain(row.title), row.url);
      link->setOpener(services_.open);
      links_->addRow(link);
    } else {
      links_->addRow(new SettingRow(icon, row.tint, row.title, std::nullopt, nullptr));
    }
  }
  return links_;
}

Panel* AboutPage::diagnosticsPanel() {
  auto* trailing = new QWidget;
  auto* swap = new QHBoxLayout(trailing);
  swap->setContentsMargins(0, 0, 0, 0);
  exportButton_ = button(tr("Export…"));
  exportProgress_ = new QProgressBar;
  exportProgress_->setRange(0, 0);  // indeterminate
  exportProgress_->setTextVisible(false);
  exportProgress_->setFixedSize(56, 8);
  exportProgress_->setAccessibleName(tr("Exporting diagnostics"));
  swap->addWidget(exportButton_, 0, Qt::AlignVCenter);
  swap->addWidget(exportProgress_, 0, Qt::AlignVCenter);
  // The button and the bar share one place in the row, and only one is shown at a time. The
  // explicit hide also keeps the bar hidden when its parents are shown later.
  exportProgress_->hide();
  connect(exportButton_, &QAbstractButton::clicked, this, [this] { startExport(); });

  // The explanation given here is the label that `exported` later overwrites, so the row has to
  // keep a `ToneLabel` as its subtitle.
  exportRow_ = new SettingRow(
      QStringLiteral("stethoscope"), Theme::Tint(Tint::Teal), Text::plain(tr("Export diagnostics")),
      Text::plain(tr("A zip to attach to a bug report: versions, settings, setup checks, how many terminals, "
                     "Brumlet's own log and recent crash reports. Your home folder, user name and computer name "
                     "are taken out, and nothing about your commands or their output is in it.")),
      trailing);
  auto* panel = new Panel(tr("Diagnostics"));
  panel->addRow(exportRow_);
  return panel;
}

Panel* AboutPage::toolsPanel(const QString& bmPath, const QString& notices) {
  auto* panel = new Panel;
  // The path is tested once, while the page is built: a file that appears later brings no row
  // until the next build.
  if (QFileInfo(notices).isFile()) {
    auto* open = button(tr("Acknowledgements…"));
    connect(open, &QAbstractButton::clicked, this, [this, notices] { services_.open(QUrl::fromLocalFile(notices)); });
    noticesRow_ = new SettingRow(QStringLiteral("shippingbox.fill"), Tint::Brown, tr("Open-source software in Brumlet"),
                                 std::nullopt, open);
    panel->addRow(noticesRow_);
  }
  auto* reveal = button(tr("Show in File Manager"));
  connect(reveal, &QAbstractButton::clicked, this, [this, bmPath] {
    // The answer may arrive after the page has been deleted. The guarded pointer turns null then,
    // and the callback returns before it touches `toolRow_`.
    const QPointer<AboutPage> page(this);
    services_.reveal(bmPath, [page, bmPath](bool shown) {
      if (!page) return;
      auto* note = qobject_cast<ToneLabel*>(page->toolRow_->subtitle());
      // Both tone and text are set on either answer, so a success after a failure brings back the
      // muted path in place of the coral message.
      note->setTone(shown ? Theme::Color::Muted : Theme::Color::Coral);
      setText(*note, Text::plain(shown ? bmPath : tr("No file manager could show %1.").arg(bmPath)));
    });
  });
  revealButton_ = reveal;
  // The path is shown exactly as given: plain text, not translated.
  toolRow_ = new SettingRow(QStringLiteral("terminal.fill"), Tint::Gray, tr("Command-line tool"), bmPath, reveal);
  panel->addRow(toolRow_);
  return panel;
}

void AboutPage::setExporting(bool exporting) {
  // The flag and both widgets change together here, so that `exporting()` agrees with what the row
  // shows.
  exporting_ = exporting;
  exportButton_->setVisible(!exporting);
  exportProgress_->setVisible(exporting);
}

void AboutPage::startExport() {
  // Hiding the button does not stop a click from code or one already on its way; the flag does,
  // until `exported` clears it.
  if (exporting_) return;
  setExporting(true);
  // As a task of its own: the file chooser's loop runs after this click has
  // been handled and the indicator is up.
  QTimer::singleShot(0, this, [this] {
    // The file chooser runs its own loop, in which the root may build a new
    // page and delete this one: nothing of the page is used once it returns.
    const auto exporter = services_.exporter;
    // `exporter` is a local copy because deleting the page would destroy `services_`, and with it
    // the function still running. `services_.locate()` is an argument, so it is finished before
    // the exporter's loop begins.
    exporter(services_.locate(), this, [this](const Outcome& outcome) { exported(outcome); });
  });
}

void AboutPage::exported(const Outcome& outcome) {
  // Done first and for every outcome, cancelling included, so the button is back for another try.
  setExporting(false);
  auto* note = qobject_cast<ToneLabel*>(exportRow_->subtitle());
  switch (outcome.kind) {
    case Outcome::Kind::saved: {
      const QFileInfo zip(outcome.text);
      // Written, but where? Without a file manager the note names the folder.
      note->setTone(outcome.shown ? Theme::Color::Muted : Theme::Color::Coral);
      // For a saved zip `outcome.text` is its path: /tmp/reports/a.zip shows as "a.zip", and the
      // folder /tmp/reports is added only when no file manager showed it. Passing both values to
      // one `arg` call keeps a "%2" inside the file name from being replaced by the folder.
      setText(*note, Text::plain(outcome.shown ? tr("Saved %1. Attach it to your report.").arg(zip.fileName())
                                               : tr("Saved %1 in %2; no file manager could show it. Attach it to "
                                                    "your report.")
                                                     .arg(zip.fileName(), QDir::toNativeSeparators(zip.path()))));
      break;
    }
    case Outcome::Kind::failed:
      // Here `outcome.text` is the reason, not a path. The tone is set again because an earlier
      // export may have left it coral.
      note->setTone(Theme::Color::Muted);
      setText(*note, Text::plain(tr("Could not export: %1").arg(outcome.text)));
      break;
    // Cancelling changes neither text nor tone, so the result of an earlier export stays readable.
    case Outcome::Kind::cancelled: break;
  }
}

}  // namespace BrumletBar::settings
