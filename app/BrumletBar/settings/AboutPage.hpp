// The About page: who Brumlet is (icon, name, version, the update check when
// there is an update backend), its web links, the diagnostics export, the
// acknowledgements of the libraries it links and where its bm tool lies.
//
// The export runs through DiagnosticsExport (a file chooser, the zip, the
// file manager); the page only starts it and shows its outcome in place of
// the row's explanation, in coral when no file manager showed the zip. The
// tool's "Show in File Manager" that no file manager answers says so in
// place of the tool's path, naming the path. The page's state (exporting, the last outcome)
// starts afresh with every build of the page.
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "BrumletBar/diagnostics/DiagnosticsExport.hpp"
#include "BrumletBar/settings/WebLinks.hpp"
#include "BrumletKit/BmClient.hpp"

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace BrumletBar::settings {

class Panel;
class SettingRow;

class AboutPage : public QWidget {
  Q_OBJECT
 public:
  /// What the page reaches outside itself; each is the real one unless
  /// replaced.
  struct Services {
    /// The export: DiagnosticsExport::run.
    std::function<void(std::optional<BrumletKit::BmClient>, QObject*, DiagnosticsExport::Done)> exporter;
    /// The tool for the report: BmClient::locate beside this program.
    std::function<std::optional<BrumletKit::BmClient>()> locate;
    /// Shows a file in the file manager (FileManager::reveal); `answered`
    /// hears whether it was shown.
    std::function<void(const QString& path, std::function<void(bool shown)> answered)> reveal;
    /// Opens a web address or a file with its default application:
    /// Opener::open.
    std::function<void(const QUrl&)> open;
    /// The acknowledgements file: noticesFile().
    std::optional<QString> notices;
    /// The web addresses: WebLinks::project() and GuideDocs::url().
    std::optional<WebLinks> links;
    std::optional<QUrl> docs;
  };

  AboutPage(const QString& bmPath, std::function<void()> checkForUpdates, Services services = {},
            QWidget* parent = nullptr);

  /// "dev" without a version (or for "dev" itself), else "v" and the version.
  static QString versionLine(const QString& version);
  /// THIRD_PARTY_NOTICES.txt: in a build tree the source's, else the
  /// installed one in share/brumlet beside this program's bin folder.
  static QString noticesFile();

  QAbstractButton* updateButton() const { return updateButton_; }
  QLabel* versionLabel() const { return version_; }
  Panel* linksPanel() const { return links_; }
  SettingRow* exportRow() const { return exportRow_; }
  QAbstractButton* exportButton() const { return exportButton_; }
  QProgressBar* exportProgress() const { return exportProgress_; }
  bool exporting() const { return exporting_; }
  /// The acknowledgements row; null without the notices file.
  SettingRow* noticesRow() const { return noticesRow_; }
  SettingRow* toolRow() const { return toolRow_; }
  QAbstractButton* revealButton() const { return revealButton_; }

 private:
  QWidget* identityCard(std::function<void()> checkForUpdates);
  Panel* linksPanel(const WebLinks& links, const QUrl& docs);
  Panel* diagnosticsPanel();
  Panel* toolsPanel(const QString& bmPath, const QString& notices);
  void startExport();
  void exported(const DiagnosticsExport::Outcome& outcome);
  void setExporting(bool exporting);

  Services services_;
  bool exporting_ = false;
  QAbstractButton* updateButton_ = nullptr;
  QLabel* version_ = nullptr;
  Panel* links_ = nullptr;
  SettingRow* exportRow_ = nullptr;
  QAbstractButton* exportButton_ = nullptr;
  QProgressBar* exportProgress_ = nullptr;
  SettingRow* noticesRow_ = nullptr;
  SettingRow* toolRow_ = nullptr;
  QAbstractButton* revealButton_ = nullptr;
};

}  // namespace BrumletBar::settings
