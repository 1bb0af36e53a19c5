// The terminal cards: built from bm's sessions and recent commands, ordered,
// walked with the keyboard, and the answer behind copy-latest (which card the
// application in front means, or why nothing can be copied). Also the tables
// from terminal applications to the ids the recorder stores and from those
// ids to display names. On Linux an application is known by its executable
// name; the built-in identifiers stay for ids a user adds by hand.
//
// Thread-safety: customTerminals and appNames are process-wide and belong to
// the main thread (written by the extra-terminals list, read by copy-latest
// and the picker there); every other function is pure and callable anywhere
// that does not touch those two.
#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/FrontStatus.hpp"
#include "BrumletKit/SessionInfo.hpp"
#include "BrumletKit/TerminalCard.hpp"

namespace BrumletKit::TerminalCards {

/// The most commands a card keeps, and the number listed when expanded.
inline constexpr int maxCommands = 12;
/// The number listed when a card is not expanded.
inline constexpr int shownCommands = 4;
/// Cards reachable by the number keys 1 to 9.
inline constexpr int maxKeyed = 9;

/// Application identifiers the user added; each is its own terminal id.
const QSet<QString>& customTerminals();
void setCustomTerminals(QSet<QString> ids);
/// The display name of each added terminal id.
const QMap<QString, QString>& appNames();
void setAppNames(QMap<QString, QString> names);

/// The ordered cards of the sessions and the recent commands (newest first).
QList<TerminalCard> build(const QList<SessionInfo>& sessions, const QList<CommandInfo>& recent, const QString& home);
/// The ids the arrow keys walk, in display order.
QList<std::int64_t> ids(const QList<TerminalCard>& cards, const QSet<QString>& expanded);
/// The id to select after moving `step` cards from the card holding `selected`.
std::optional<std::int64_t> cardMoved(std::optional<std::int64_t> selected, int step, const QList<TerminalCard>& cards,
                                      const QSet<QString>& expanded);

/// Every application the table above terminalId() knows, by its identifier
/// or executable name.
QStringList knownApplications();
/// The terminal id the recorder stores for an application (identifier or executable name).
std::optional<QString> terminalId(const std::optional<QString>& bundleId);
/// The name shown for a terminal id; "Terminal" when there is none, for the
/// VTE family's shared "vte" and for the recorder's "unknown".
QString displayName(const std::optional<QString>& terminalId);
/// `path` with `home` replaced by "~".
QString abbreviate(const QString& path, const QString& home);

/// The command line starts tmux or screen.
bool isMultiplexer(const QString& cmd);
/// The first open card of a shell inside a multiplexer that has something to copy.
std::optional<TerminalCard> multiplexerPane(const QList<TerminalCard>& cards);
/// The card the front terminal (and the tty of its front tab) means.
std::optional<TerminalCard> preferred(const QList<TerminalCard>& cards, const std::optional<QString>& frontTerminal,
                                      const std::optional<QString>& frontTTY);

/// The name of an application whose terminals are never recorded.
std::optional<QString> unsupportedTerminal(const std::optional<QString>& bundleId);
FrontStatus unsupportedStatus(const QList<TerminalCard>& cards, const QString& app);
/// Copy-latest's answer for a front terminal whose tab cannot be asked for its tty.
FrontStatus frontStatus(const QList<TerminalCard>& cards, const QList<SessionInfo>& sessions,
                        const QList<CommandInfo>& recent, const std::optional<QString>& frontTerminal);
/// The text telling the user why nothing is copied; none for a card or
/// newestAnywhere. The front application is called `appName` when that is
/// known (a VTE terminal's own name), else by displayName.
std::optional<QString> message(const FrontStatus& status, const std::optional<QString>& frontTerminal,
                               const QString& appName = {});

}  // namespace BrumletKit::TerminalCards
