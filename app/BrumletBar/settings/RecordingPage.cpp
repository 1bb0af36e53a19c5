/*
 * Lets the user pause recording, edit the configuration file, manage extra terminals and find or
 * erase the stored data. The constructor builds the panels, connects the model's change signals to
 * showPause, showError and showSize, then calls these once for the starting state. Pause, resume
 * and erase go to the model and come back only as such signals, so the buttons don't touch the
 * rows themselves. Opening the configuration or the data folder reports its outcome in the
 * subtitle of the row it belongs to.
 */
#include "BrumletBar/settings/RecordingPage.hpp"

#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "BrumletBar/desktop/FileManager.hpp"
#include "BrumletBar/desktop/Opener.hpp"
#include "BrumletBar/settings/ExtraTerminalsView.hpp"
#include "BrumletBar/settings/PageBlocks.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/DestructiveAlert.hpp"
#include "BrumletKit/OverviewModel.hpp"

namespace BrumletBar::settings {

using BrumletKit::BmClient;
using Tint = BrumletBar::NamedColors::Color;

namespace {

// Made without a parent: the row that receives the button as its trailing control takes it over
// through its layout.
QPushButton* button(const QString& text) {
  auto* b = new QPushButton(text);
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return b;
}

// The cast gives null for a row built without a subtitle, and the callers here dereference the
// result at once. A row passed in must therefore have been given a subtitle when it was made.
ToneLabel* subtitleOf(const SettingRow* row) { return qobject_cast<ToneLabel*>(row->subtitle()); }

}  // namespace

RecordingPage::RecordingPage(QString bmPath, BrumletKit::OverviewModel& overview, ExtraTerminals& extraTerminals,
                             QWidget* parent)
    : RecordingPage(std::move(bmPath), overview, extraTerminals, Desktop{}, parent) {}

RecordingPage::RecordingPage(QString bmPath, BrumletKit::OverviewModel& overview, ExtraTerminals& extraTerminals,
                             Desktop desktop, QWidget* parent)
    : QWidget(parent), bmPath_(std::move(bmPath)), overview_(overview), desktop_(std::move(desktop)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kPanelSpacing);

  // Recording: one of the two status rows, and the last failure under it.
  pause_ = new MenuButton(tr("Pause"));
  pauseMenu_ = new QMenu(this);
  // Only the labels are translated. The second strings are arguments for the model and must keep
  // this form in every language.
  const std::pair<QString, QString> durations[] = {
      {tr("For 15 minutes"), u"15m"_qs}, {tr("For 1 hour"), u"1h"_qs}, {tr("For 8 hours"), u"8h"_qs}};
  // Each action copies its duration, because this array is gone by the time a menu entry is
  // chosen.
  for (const auto& [label, duration] : durations)
    connect(pauseMenu_->addAction(label), &QAction::triggered, this, [this, d = duration] { overview_.pause(d); });
  pause_->setMenu(pauseMenu_);
  recordingRow_ = new SettingRow(u"record.circle"_qs, Tint::Red, tr("Recording every set-up terminal"),
                                 tr("Pausing stores nothing, not even the command line."), pause_);
  resume_ = button(tr("Resume"));
  connect(resume_, &QPushButton::clicked, this, [this] { overview_.resume(); });
  // The subtitle given here makes the label exist; showPause replaces its text whenever a pause is
  // on.
  pausedRow_ = new SettingRow(u"pause.circle.fill"_qs, Tint::Orange, tr("Paused in every terminal"),
                              tr("until resumed"), resume_);
  // errorText_ gets its label here, so this must come before showError, which writes to it.
  errorRow_ = captionRow(errorText_);
  auto* recording = new Panel(tr("Recording"));
  recording->addRow(recordingRow_);
  recording->addRow(pausedRow_);
  recording->addRow(errorRow_);
  stack->addWidget(recording);

  // What is recorded.
  editConfig_ = button(tr("Edit Config…"));
  connect(editConfig_, &QPushButton::clicked, this, &RecordingPage::editConfig);
  configRow_ = new SettingRow(u"doc.text.fill"_qs, Tint::Gray, tr("Output, ignored commands, your own secret patterns"),
                              tr("A text file; every option is documented in it."), editConfig_);
  auto* what = new Panel(tr("What is recorded"));
  what->addRow(configRow_);
  what->addRow(new SettingRow(u"lock.shield.fill"_qs, Tint::Green, tr("Secrets tools are never recorded"),
                              tr("op, pass, aws configure, vault read, kubectl get secret and more: only the "
                                 "command line is kept. Commands starting with a space are not kept at all."),
                              nullptr));
  stack->addWidget(what);

  terminals_ = new ExtraTerminalsView(extraTerminals);
  auto* terminalsPanel = new Panel(tr("Terminals"));
  terminalsPanel->addRow(terminals_);
  stack->addWidget(terminalsPanel);

  // Data.
  show_ = button(tr("Show in File Manager"));
  connect(show_, &QPushButton::clicked, this, &RecordingPage::showDataFolder);
  // The title stays empty until showSize fills it at the end of the constructor.
  sizeRow_ = new SettingRow(u"internaldrive.fill"_qs, Tint::Orange, QString(), sizeSubtitle(), show_);
  erase_ = button(tr("Erase…"));
  connect(erase_, &QPushButton::clicked, this, &RecordingPage::confirmErase);
  auto* data = new Panel(tr("Data"));
  data->addRow(sizeRow_);
  data->addRow(new SettingRow(u"trash.fill"_qs, Tint::Red, tr("Erase all recordings"),
                              tr("Every command and its output. A command line can stay in the database file's "
                                 "unused space until it is overwritten."),
                              erase_));
  stack->addWidget(data);
  // Takes up the spare height, so the panels stay together at the top.
  stack->addStretch(1);

  // With the page as receiver these connections end when it is deleted, although the model lives
  // on.
  connect(&overview_, &BrumletKit::OverviewModel::pausedChanged, this, &RecordingPage::showPause);
  connect(&overview_, &BrumletKit::OverviewModel::errorChanged, this, &RecordingPage::showError);
  connect(&overview_, &BrumletKit::OverviewModel::sizeTextChanged, this, &RecordingPage::showSize);
  // The signals tell only of later changes, so the present state has to be read once. This comes
  // last because the three methods use rows built above.
  showPause();
  showError();
  showSize();
}

// Keeps what follows the marker: in "paused for another 42m" it starts at 7 and is 12 long, so the
// text from 19 on gives "42m left". The marker is matched against bm's own wording and is not
// translated.
QString RecordingPage::pauseSubtitle(const QString& pauseText) {
  static const QString marker = u"for another "_qs;
  const qsizetype at = pauseText.indexOf(marker);
  if (at < 0) return tr("until resumed");
  return tr("%1 left").arg(pauseText.mid(at + marker.size()));
}

std::unique_ptr<QMessageBox> RecordingPage::eraseAlert() {
  return destructiveAlert(tr("Erase all recordings?"),
                          tr("This can't be undone. Terminals keep recording new commands."), tr("Erase All"));
}

const QStringList& RecordingPage::fallbackEditors() {
  static const QStringList editors = {u"gnome-text-editor"_qs, u"gedit"_qs, u"kate"_qs, u"mousepad"_qs, u"xed"_qs};
  return editors;
}

void RecordingPage::showPause() {
  const std::optional<QString> paused = overview_.paused();
  // An empty pause text still counts as paused and reads "until resumed"; only a missing one means
  // recording.
  if (paused) setText(*subtitleOf(pausedRow_), Text::plain(pauseSubtitle(*paused)));
  pausedRow_->setVisible(paused.has_value());
  recordingRow_->setVisible(!paused);
}

void RecordingPage::showError() {
  // Without an error the label is emptied as well as hidden, so no old message stays behind in it.
  const std::optional<QString> error = overview_.error();
  setText(*errorText_, Text::plain(error.value_or(QString())));
  errorRow_->setVisible(error.has_value());
}

void RecordingPage::showSize() {
  setText(*sizeRow_->title(), Text::plain(tr("%1 on this computer").arg(overview_.sizeText())));
}

void RecordingPage::showDataFolder() {
  const QString folder = BrumletKit::OverviewModel::dataDirectory();
  // The answer comes through a callback, so the folder is captured by value rather than by
  // reference to this method's local.
  FileManager::reveal(folder, this, [this, folder](bool shown) {
    ToneLabel* subtitle = subtitleOf(sizeRow_);
    // Success sets tone and text too, which clears the message of an earlier failed attempt.
    subtitle->setTone(shown ? Theme::Color::Muted : Theme::Color::Coral);
    setText(*subtitle, Text::plain(shown ? sizeSubtitle() : tr("No file manager could show %1.").arg(folder)));
  });
}

QString RecordingPage::sizeSubtitle() {
  return tr("200 commands per terminal, 30 days, 500 MB at most; older ones are removed by themselves.");
}

// Keeps configError_ and the row's subtitle in step; passing no error brings the usual caption
// back. The parameter is moved from on the first line, so the rest reads the member.
void RecordingPage::setConfigError(std::optional<QString> error) {
  configError_ = std::move(error);
  ToneLabel* subtitle = subtitleOf(configRow_);
  subtitle->setTone(configError_ ? Theme::Color::Coral : Theme::Color::Muted);
  setText(*subtitle, Text::plain(configError_ ? tr("Couldn't open the config file: %1").arg(*configError_)
                                              : tr("A text file; every option is documented in it.")));
}

// Asks bm for the path of the configuration file and goes on in the callback. A failed run and an
// unusable path both end in the row's subtitle, and only an absolute path gets as far as open().
void RecordingPage::editConfig() {
  pageClient(bmPath_, desktop_.bmTimeout).configInit(this, [this](BmClient::Result<QString> path) {
    if (!path) return setConfigError(path.error().errorDescription());
    // A relative path would be read against this process's folder, and one
    // starting with "-" would reach the editor as an option.
    if (!QDir::isAbsolutePath(*path))
      return setConfigError(BmClient::Failure::badOutput(*path).errorDescription());
    // Cleared before opening, since open() may set an error of its own, which clearing afterwards
    // would wipe out.
    setConfigError(std::nullopt);
    open(QDir::cleanPath(*path));
  });
}

void RecordingPage::open(const QString& path) {
  const QUrl file = QUrl::fromLocalFile(path);
  // A replacement set in desktop_ is used instead of the real opener, not in addition to it.
  if (desktop_.openUrl ? desktop_.openUrl(file) : BrumletBar::Opener::open(file)) return;
  // No default application: the first editor on PATH, with the path as its
  // one argument and no shell in between.
  for (const QString& editor : fallbackEditors()) {
    // Gives an empty string for an editor that isn't on PATH, and the search goes on to the next
    // name.
    const QString program = QStandardPaths::findExecutable(editor);
    if (program.isEmpty()) continue;
    // The first editor found is the only one started: if it fails, that is reported and the loop
    // ends without trying the others.
    if (!QProcess::startDetached(program, {path})) setConfigError(tr("%1 did not start.").arg(editor));
    return;
  }
  // Starts in lower case because setConfigError puts it after "Couldn't open the config file: ".
  setConfigError(tr("no application is set to open it, and no text editor was found."));
}

void RecordingPage::confirmErase() {
  const std::unique_ptr<QMessageBox> alert = eraseAlert();
  // The dialog runs its own event loop, in which this page may be replaced:
  // the model outlives every page.
  BrumletKit::OverviewModel& overview = overview_;
  // The reference taken above is used from here on, not the member, since the page may be gone
  // once the dialog returns.
  if (confirmDestructive(*alert, desktop_.confirmErase)) overview.eraseAll();
}

}  // namespace BrumletBar::settings
