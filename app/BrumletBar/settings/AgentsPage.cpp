/*
 * Lets the user pick an agent client, copy its configuration and see whether agent setup has a
 * problem. Two independent paths run `bm` through `pageClient`: showing the page leads through
 * `checkAgents` to `setProblem`, and the copy button leads through `copyAgentConfig` to the
 * clipboard and `setNote`. The first controls only the problem row and the second only the
 * subtitle of the agent row, so their answers may arrive in either order. The picker holds the
 * selection itself; no separate copy is kept.
 */
#include "BrumletBar/settings/AgentsPage.hpp"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "BrumletBar/settings/PageBlocks.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/SetupStatus.hpp"

namespace BrumletBar::settings {

using BrumletKit::BmClient;
using Tint = BrumletBar::NamedColors::Color;

AgentsPage::AgentsPage(QString bmPath, QWidget* parent) : AgentsPage(std::move(bmPath), Desktop{}, parent) {}

AgentsPage::AgentsPage(QString bmPath, Desktop desktop, QWidget* parent)
    : QWidget(parent), bmPath_(std::move(bmPath)), desktop_(std::move(desktop)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kPanelSpacing);

  picker_ = new QComboBox;
  // The name is what the user sees, while the id travels as item data; `agentClient` reads that
  // data, so the shown name can change without affecting the lookup.
  for (const BmClient::AgentClient& client : BmClient::agentClients()) picker_->addItem(client.name, client.id);
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  takeWheelOnlyWithFocus(*picker_);
  copy_ = new QPushButton(tr("Copy Config"));
  copy_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(copy_, &QPushButton::clicked, this, &AgentsPage::copyAgentConfig);
  auto* controls = new QWidget;
  auto* line = new QHBoxLayout(controls);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(picker_, 0, Qt::AlignVCenter);
  line->addWidget(copy_, 0, Qt::AlignVCenter);
  controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  agentRow_ = new SettingRow(u"sparkles"_qs, Tint::Orange, tr("Let coding agents read your terminals"),
                             tr("Through Brumlet's MCP server: read-only, recognized secrets always redacted."),
                             controls);
  // The call also sets `problemText_`, the label that `setProblem` writes to later. The row starts
  // hidden because nothing is known until the first check answers.
  problemRow_ = captionRow(problemText_);
  problemRow_->hide();
  auto* first = new Panel;
  first->addRow(agentRow_);
  first->addRow(problemRow_);
  stack->addWidget(first);

  auto* can = new Panel(tr("What an agent can do"),
                        Text::plain(tr("Nothing an agent does can change, delete or run anything in your terminals.")));
  const struct {
    const char16_t* icon;
    Tint tint;
    QString title;
  } abilities[] = {
      {u"list.bullet.rectangle.fill", Tint::Indigo, tr("See your terminals and their recent commands")},
      {u"doc.plaintext.fill", Tint::Blue, tr("Read a command's output, condensed like a copy")},
      {u"dot.radiowaves.left.and.right", Tint::Teal, tr("Follow a dev server or build that is still running")},
      {u"hourglass", Tint::Purple, tr("Wait for a running command to finish")},
      {u"magnifyingglass", Tint::Gray, tr("Search commands and their output")},
  };
  for (const auto& ability : abilities)
    can->addRow(new SettingRow(QString::fromUtf16(ability.icon), ability.tint, ability.title, std::nullopt, nullptr));
  stack->addWidget(can);
  stack->addStretch(1);
}

QString AgentsPage::problemText(const BrumletKit::DoctorCheck& check) {
  // A finding "not registered" with the fix "run setup" gives two lines; an absent or empty fix
  // gives the finding alone, with no trailing line break.
  return check.fix && !check.fix->isEmpty() ? check.what + u'\n' + *check.fix : check.what;
}

QString AgentsPage::agentClient() const { return picker_->currentData().toString(); }

void AgentsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each time the page comes into view, not when the window is only
  // restored from being minimised.
  if (!event->spontaneous()) checkAgents();
}

void AgentsPage::checkAgents() {
  pageClient(bmPath_, desktop_.bmTimeout).doctor(this, [this](BmClient::Result<QList<BrumletKit::DoctorCheck>> checks) {
    // A failed run passes no problem, just like a report without one, so either hides a row left
    // from an earlier check.
    setProblem(checks ? BrumletKit::SetupStatus::from(*checks).agentProblem : std::nullopt);
  });
}

void AgentsPage::copyAgentConfig() {
  // Asked again at each copy, before `bm` is started, so a refusal costs no run and leaves the
  // clipboard alone.
  const BrumletKit::InstallLocation location =
      desktop_.location ? desktop_.location() : BrumletKit::InstallLocation::current();
  if (location == BrumletKit::InstallLocation::translocated) {
    // The snippet names this program's path, which a temporary copy changes
    // at every launch.
    return setNote(tr("Brumlet is running from a temporary copy whose path changes at every launch: quit it, "
                      "install it, open it again, then copy the config."));
  }
  const auto clients = BmClient::agentClients();
  const QString id = agentClient();
  QString destination;
  for (const BmClient::AgentClient& client : clients)
    if (client.id == id) destination = client.destination;
  // The first client in the list sets the rule: its destination stands for a command to run, and a
  // client with the same destination gets the same advice. Reordering `agentClients()` would
  // therefore change the notes, and the list must not be empty.
  const bool runIt = destination == clients.front().destination;
  pageClient(bmPath_, desktop_.bmTimeout)
      .agentConfig(id, this, [this, destination, runIt](BmClient::Result<QString> snippet) {
        // On failure the clipboard keeps what it held, and only the note changes.
        if (!snippet) return setNote(tr("Couldn't get the config: %1").arg(snippet.error().errorDescription()));
        QGuiApplication::clipboard()->setText(*snippet);
        setNote(runIt ? tr("Copied. Run it in a terminal.")
                      : tr("Copied. Add it to %1 (merge with servers already there).").arg(destination));
      });
}

void AgentsPage::setNote(const QString& note) {
  // The unprocessed text is kept for `agentNote()`, while the label gets the `Text::plain` form.
  // The first note replaces the row's introductory subtitle, which is not put back.
  agentNote_ = note;
  setText(*agentRow_->subtitle(), Text::plain(note));
}

void AgentsPage::setProblem(std::optional<BrumletKit::DoctorCheck> problem) {
  agentProblem_ = std::move(problem);
  // The text is read from the member because the parameter has just been moved from. Without a
  // problem the old text stays in the label, unseen, since the row is hidden next.
  if (agentProblem_) setText(*problemText_, Text::plain(problemText(*agentProblem_)));
  problemRow_->setVisible(agentProblem_.has_value());
}

}  // namespace BrumletBar::settings
