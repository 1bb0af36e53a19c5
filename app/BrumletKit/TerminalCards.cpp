/*
 * Turns recorded sessions and recent commands into a sorted list of cards, then picks the card
 * that answers for the terminal in front. build() makes the list; preferred(), multiplexerPane()
 * and frontStatus() take the first match in it, so their answers depend on its order. A card keeps
 * its terminal's display name and not its id, which is why ids pass through displayName() before
 * they are compared with cards. The custom ids and application names are shared by the whole
 * process, and their setters must not run while another thread reads them.
 */
#include "BrumletKit/TerminalCards.hpp"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <array>
#include <vector>
#include <limits>
#include <utility>

#include "BrumletKit/Presentation.hpp"

namespace BrumletKit::TerminalCards {
namespace {

// The context is the one lupdate gives a tr() in this namespace.
QString tr(const char* text) { return QCoreApplication::translate("BrumletKit::TerminalCards", text); }

// A local static is built at the first call, so the store is ready even for a caller that runs
// during static initialisation.
QSet<QString>& customStore() {
  static QSet<QString> ids;
  return ids;
}

QMap<QString, QString>& namesStore() {
  static QMap<QString, QString> names;
  return names;
}

// Application identifiers, then the executable names of Linux terminal
// applications, to the id the recorder stores for their shells (VTE-based
// terminals all report VTE_VERSION, so the recorder cannot tell them apart).
constexpr std::array<std::pair<const char*, const char*>, 30> kKnown = {{
    {"com.mitchellh.ghostty", "ghostty"},
    {"com.googlecode.iterm2", "iterm2"},
    {"com.apple.Terminal", "apple-terminal"},
    {"com.github.wez.wezterm", "wezterm"},
    {"net.kovidgoyal.kitty", "kitty"},
    {"com.microsoft.VSCode", "vscode"},
    {"com.microsoft.VSCodeInsiders", "vscode"},
    {"com.todesktop.230313mzl4w4u92", "vscode"},
    {"com.exafunction.windsurf", "vscode"},
    {"org.alacritty", "alacritty"},
    {"dev.zed.Zed", "zed"},
    {"ghostty", "ghostty"},
    {"gnome-terminal-server", "vte"},
    {"tilix", "vte"},
    {"xfce4-terminal", "vte"},
    {"terminator", "vte"},
    {"kgx", "vte"},
    {"mate-terminal", "vte"},
    {"lxterminal", "vte"},
    {"sakura", "vte"},
    {"tilda", "vte"},
    {"guake", "vte"},
    {"roxterm", "vte"},
    {"konsole", "konsole"},
    {"kitty", "kitty"},
    {"alacritty", "alacritty"},
    {"foot", "foot"},
    {"xterm", "xterm"},
    {"wezterm-gui", "wezterm"},
    {"code", "vscode"},
}};

// "vte" stands for every VTE-based terminal (GNOME Terminal, Tilix, Xfce
// Terminal, Terminator …): no one of their names is right for all, so the
// plain word, as for a terminal the recorder could not tell at all ("unknown").
constexpr std::array<std::pair<const char*, const char*>, 12> kNames = {{
    {"ghostty", "Ghostty"},
    {"iterm2", "iTerm2"},
    {"apple-terminal", "Terminal"},
    {"wezterm", "WezTerm"},
    {"kitty", "kitty"},
    {"vscode", "VS Code"},
    {"alacritty", "Alacritty"},
    {"zed", "Zed"},
    {"konsole", "Konsole"},
    {"windows-terminal", "Windows Terminal"},
    {"tmux", "tmux"},
    {"screen", "screen"},
}};

// The test is on the recorder's id, so each application that kKnown maps to "vscode" counts as an
// editor too.
bool isEditor(const QString& terminalId) { return terminalId == u"vscode" || terminalId == u"zed"; }

// A card that runs a multiplexer stands for the panes inside it.
std::optional<TerminalCard> decide(const TerminalCard& card, const QList<TerminalCard>& cards) {
  // With no open pane the answer is empty, not the multiplexer's own card; frontStatus() then goes
  // on to its later cases.
  if (card.running && isMultiplexer(card.running->cmd)) return multiplexerPane(cards);
  return card;
}

}  // namespace

QStringList knownApplications() {
  QStringList out;
  for (const auto& [key, id] : kKnown) out << QString::fromLatin1(key);
  return out;
}

// The getters return the live stores: a reference kept across a setter call shows the new content.
const QSet<QString>& customTerminals() { return customStore(); }
void setCustomTerminals(QSet<QString> ids) { customStore() = std::move(ids); }
const QMap<QString, QString>& appNames() { return namesStore(); }
void setAppNames(QMap<QString, QString> names) { namesStore() = std::move(names); }

// `recent` must be newest first, since the first fitting row of a session is taken as its newest.
// The lookup tables hold pointers into both lists, so neither may change during the call.
QList<TerminalCard> build(const QList<SessionInfo>& sessions, const QList<CommandInfo>& recent, const QString& home) {
  // bm lists each session once; should an id come twice, the first holds.
  QHash<QString, const SessionInfo*> byId;
  byId.reserve(sessions.size());
  for (const SessionInfo& s : sessions)
    if (!byId.contains(s.id)) byId.insert(s.id, &s);
  // The rows of each session, by their place in `recent` (newest first), in
  // the order the sessions first appear there.
  struct Group {
    const QString* session;
    QList<qsizetype> rows;
  };
  std::vector<Group> groups;
  QHash<QString, std::size_t> groupOf;
  for (qsizetype i = 0; i < recent.size(); ++i) {
    auto it = groupOf.find(recent[i].session);
    if (it == groupOf.end()) {
      // The size before push_back is the index the new group gets. An index stays right when the
      // vector grows, where a pointer into it would not.
      it = groupOf.insert(recent[i].session, groups.size());
      groups.push_back({&recent[i].session, {}});
    }
    // Rows of sessions A, B, A give A the places 0 and 2, and B the place 1.
    groups[*it].rows << i;
  }

  QList<TerminalCard> cards;
  cards.reserve(static_cast<qsizetype>(groups.size()));
  for (const Group& group : groups) {
    const QString& id = *group.session;
    const SessionInfo* session = byId.value(id);
    std::optional<CommandInfo> running;
    for (qsizetype i : group.rows)
      if (!recent[i].isFinished() && !Presentation::isNoise(recent[i].cmd)) {
        running = recent[i];
        break;
      }
    // The session's own list is asked only when none of its rows gave a running command.
    if (!running && session && !session->running.isEmpty()) running = session->running.front();
    QList<CommandInfo> commands;
    for (qsizetype i : group.rows) {
      // The limit counts the commands taken, not the rows looked at, so rows that can't be copied
      // use up no place.
      if (commands.size() == maxCommands) break;
      if (Presentation::isCopyable(recent[i])) commands << recent[i];
    }
    // Past this line there is a running command or a finished one, which front() below relies on.
    if (!running && commands.isEmpty()) continue;

    const CommandInfo& representative = running ? *running : commands.front();
    // The lowest value stands for no running command, and the loop below then replaces it. A
    // command running since 500 beside one that ended at 700 gives 700.
    std::int64_t activity = running ? running->startedAtMs : std::numeric_limits<std::int64_t>::min();
    for (const CommandInfo& c : commands) activity = std::max(activity, c.endedAtMs.value_or(c.startedAtMs));
    // Braces initialise from left to right, so the representative, which may be the front of
    // `commands`, is read before that list is moved away.
    cards << TerminalCard{id,
                          displayName(session ? session->terminal : std::nullopt),
                          abbreviate(representative.cwd, home),
                          representative.branch,
                          session ? session->tty : std::nullopt,
                          session && session->isOpen(),
                          running,
                          std::move(commands),
                          activity};
  }

  QSet<QString> seen;
  seen.reserve(static_cast<qsizetype>(groups.size()) + sessions.size());
  // Sessions that have rows but got no card are marked as well, so the loop below doesn't bring
  // them back.
  for (const Group& group : groups) seen.insert(*group.session);
  for (const SessionInfo& s : sessions) {
    if (seen.contains(s.id)) continue;
    seen.insert(s.id);
    // These sessions have no row in `recent`, so the running command alone supplies the folder,
    // the branch and the activity time.
    auto it = std::ranges::find_if(s.running, [](const CommandInfo& c) { return !Presentation::isNoise(c.cmd); });
    if (it == s.running.end()) continue;
    cards << TerminalCard{s.id,       displayName(s.terminal), abbreviate(it->cwd, home), it->branch, s.tty, s.isOpen(),
                          *it,        {},                      it->startedAtMs};
  }

  // Open cards come first whatever their age: an open one last active at 100 precedes a closed one
  // at 900. Then later activity wins, then the higher id; full ties keep the order in which the
  // cards were added.
  std::ranges::stable_sort(cards, [](const TerminalCard& a, const TerminalCard& b) {
    if (a.isOpen != b.isOpen) return a.isOpen;
    if (a.lastActivityMs != b.lastActivityMs) return a.lastActivityMs > b.lastActivityMs;
    return a.latestId().value_or(0) > b.latestId().value_or(0);
  });
  return cards;
}

// The limits match those in cardMoved(), so the id it returns is also in this list when both get
// the same cards and `expanded`.
QList<std::int64_t> ids(const QList<TerminalCard>& cards, const QSet<QString>& expanded) {
  QList<std::int64_t> out;
  for (const TerminalCard& card : cards) out << card.ids(expanded.contains(card.id) ? maxCommands : shownCommands);
  return out;
}

std::optional<std::int64_t> cardMoved(std::optional<std::int64_t> selected, int step, const QList<TerminalCard>& cards,
                                      const QSet<QString>& expanded) {
  if (cards.isEmpty()) return std::nullopt;
  // When nothing is selected, or no card holds the selection any more, the step counts from the
  // first card.
  qsizetype target = step;
  if (selected) {
    // ids() without a limit also finds a selected command that its collapsed card doesn't show.
    auto it = std::ranges::find_if(cards, [&](const TerminalCard& c) { return c.ids().contains(*selected); });
    if (it != cards.end()) target = (it - cards.begin()) + step;
  }
  // Moves stop at the ends and don't wrap: with three cards, a step of 1 from the last gives 3,
  // clamped to 2, and the selection goes to that card's first id.
  const TerminalCard& card = cards[std::clamp<qsizetype>(target, 0, cards.size() - 1)];
  const QList<std::int64_t> walk = card.ids(expanded.contains(card.id) ? maxCommands : shownCommands);
  if (walk.isEmpty()) return std::nullopt;
  return walk.front();
}

std::optional<QString> terminalId(const std::optional<QString>& bundleId) {
  if (!bundleId) return std::nullopt;
  // Custom ids are tested first and stand for themselves, so one that is also in kKnown isn't
  // mapped to the recorder's id.
  if (customTerminals().contains(*bundleId)) return *bundleId;
  for (const auto& [key, id] : kKnown)
    if (*bundleId == QLatin1String(key)) return QString::fromLatin1(id);
  return std::nullopt;
}

QString displayName(const std::optional<QString>& terminalId) {
  if (!terminalId || terminalId->isEmpty() || *terminalId == u"vte" || *terminalId == u"unknown")
    return tr("Terminal");
  // The built-in names win over those set with setAppNames(). An id in neither is shown as it is:
  // "foot" stays "foot" until a name is set for it.
  for (const auto& [id, name] : kNames)
    if (*terminalId == QLatin1String(id)) return QString::fromLatin1(name);
  return appNames().value(*terminalId, *terminalId);
}

QString abbreviate(const QString& path, const QString& home) {
  // Without this test an empty home would turn "/etc" into "~/etc", and a home of "/" would turn
  // the root into "~".
  if (home.isEmpty() || home == u"/") return path;
  if (path == home) return QStringLiteral("~");
  // The slash must follow the home path directly: with "/home/me", "/home/me/src" becomes "~/src"
  // while "/home/me2" stays whole. The size is compared first, so the index is within the path.
  if (path.size() > home.size() && path[home.size()] == u'/' && path.startsWith(home)) {
    QString out;
    out.reserve(path.size() - home.size() + 1);
    return out.append(u'~').append(QStringView(path).mid(home.size()));
  }
  return path;
}

bool isMultiplexer(const QString& cmd) {
  const QStringList w = Presentation::commandWords(cmd);
  // The first word decides, so a command that only has "tmux" among its arguments doesn't count.
  return !w.isEmpty() && (w[0] == u"tmux" || w[0] == u"screen");
}

// In the order of build() the first match is the open pane with the latest activity. Comparing
// display names works here because kNames maps "tmux" and "screen" to themselves.
std::optional<TerminalCard> multiplexerPane(const QList<TerminalCard>& cards) {
  for (const TerminalCard& card : cards)
    if (card.isOpen && (card.terminal == u"tmux" || card.terminal == u"screen") && card.hasCommand()) return card;
  return std::nullopt;
}

std::optional<TerminalCard> preferred(const QList<TerminalCard>& cards, const std::optional<QString>& frontTerminal,
                                      const std::optional<QString>& frontTTY) {
  if (!frontTerminal) return std::nullopt;
  // A match by tty is final: when decide() finds no pane for that card, the search by name below
  // isn't tried.
  if (frontTTY)
    for (const TerminalCard& card : cards)
      if (card.isOpen && card.tty == frontTTY && card.hasCommand()) return decide(card, cards);
  // Ids that share a display name, as "vte" and "unknown" do, match the same cards.
  const QString name = displayName(frontTerminal);
  for (const TerminalCard& card : cards)
    if (card.isOpen && card.terminal == name && card.hasCommand()) return decide(card, cards);
  return std::nullopt;
}

std::optional<QString> unsupportedTerminal(const std::optional<QString>& bundleId) {
  if (!bundleId) return std::nullopt;
  const QString& id = *bundleId;
  if (id.startsWith(u"dev.warp.Warp")) return QStringLiteral("Warp");
  if (id.startsWith(u"com.jetbrains.") && id != u"com.jetbrains.toolbox") return QStringLiteral("JetBrains");
  // The dot in the prefix keeps out ids that merely begin with the same letters.
  if (id == u"org.gnu.Emacs" || id.startsWith(u"org.gnu.Emacs.") || id == u"emacs") return QStringLiteral("Emacs");
  // Linux: the programs' own names (the IDEs' native launchers).
  if (id == u"warp" || id == u"warp-terminal") return QStringLiteral("Warp");
  static constexpr QStringView jetBrains[] = {u"idea",     u"pycharm",  u"clion", u"goland",    u"webstorm", u"phpstorm",
                                               u"rubymine", u"rider",    u"datagrip", u"rustrover", u"dataspell"};
  if (std::ranges::find(jetBrains, QStringView(id)) != std::end(jetBrains)) return QStringLiteral("JetBrains");
  return std::nullopt;
}

// A multiplexer's panes are recorded under its own name, so an open pane is offered before the
// application is reported as unsupported.
FrontStatus unsupportedStatus(const QList<TerminalCard>& cards, const QString& app) {
  if (auto pane = multiplexerPane(cards)) return FrontStatus::ofCard(std::move(*pane));
  return FrontStatus::unsupported(app);
}

FrontStatus frontStatus(const QList<TerminalCard>& cards, const QList<SessionInfo>& sessions,
                        const QList<CommandInfo>& recent, const std::optional<QString>& frontTerminal) {
  // No tty is passed, so the first open card with the terminal's name is chosen, even if another
  // of its tabs is in front.
  std::optional<TerminalCard> card = preferred(cards, frontTerminal, std::nullopt);
  if (frontTerminal && isEditor(*frontTerminal)) {
    // An editor's terminal is meant only when it holds the newest command:
    // the editor may just as well be in front for its text.
    if (!card) return FrontStatus::newestAnywhere();
    std::optional<std::int64_t> newest;
    const Presentation::LatestTarget target = Presentation::latestTarget(recent);
    // A running target gives the newest id, else the newest copyable row does. If that is 57 while
    // the editor's card has 41 as its latest, the answer is newestAnywhere.
    if (target.kind == Presentation::LatestTarget::Kind::running) {
      newest = target.id;
    } else if (const QList<CommandInfo> rows = Presentation::copyable(recent); !rows.isEmpty()) {
      newest = rows.front().id;
    }
    if (newest && card->latestId() == newest) return FrontStatus::ofCard(std::move(*card));
    return FrontStatus::newestAnywhere();
  }
  if (card) return FrontStatus::ofCard(std::move(*card));
  const bool open = std::ranges::any_of(sessions, [&](const SessionInfo& s) {
    // Two empty optionals compare equal, so without the test of frontTerminal a session of unknown
    // terminal would match an unknown front one. Ids are compared here, not display names.
    return s.isOpen() && frontTerminal && s.terminal == frontTerminal;
  });
  if (open) return FrontStatus::noCommandsYet();
  // Tried only after the terminal's own sessions: the front window may be showing a multiplexer
  // whose panes are recorded.
  if (auto pane = multiplexerPane(cards)) return FrontStatus::ofCard(std::move(*pane));
  return FrontStatus::notRecorded();
}

// An empty result means there is nothing to tell the user, as when a card was found.
std::optional<QString> message(const FrontStatus& status, const std::optional<QString>& frontTerminal,
                               const QString& appName) {
  const QString name = appName.isEmpty() ? displayName(frontTerminal) : appName;
  switch (status.kind) {
    case FrontStatus::Kind::card:
    case FrontStatus::Kind::newestAnywhere: return std::nullopt;
    case FrontStatus::Kind::unsupported:
      // The name is filled in after tr(), because the translation is looked up by the text that
      // still holds %1.
      return tr("%1 isn't recorded: Brumlet doesn't record Warp, JetBrains IDE terminals or Emacs terminals. "
                "Use Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, "
                "Cursor or Zed.")
          .arg(status.app);
    case FrontStatus::Kind::noCommandsYet:
      return tr("%1: no command has finished in its recorded windows yet.").arg(name);
    case FrontStatus::Kind::notRecorded:
      return tr("%1: none of its open windows is recorded. A tab opened before Brumlet was set up isn't: open a "
                "new tab, or run `exec $SHELL` in it.")
          .arg(name);
  }
  // Each case above returns, so this is reached only by a kind the switch doesn't name.
  return std::nullopt;
}

}  // namespace BrumletKit::TerminalCards
