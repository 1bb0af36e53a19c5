// The tool's commands: one method per command line the application runs.
#include <QCoreApplication>

#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/PresentationSetup.hpp"

namespace BrumletKit {

namespace {

// Digits come out the same in any locale and without group separators, so 1234567 is passed as
// "1234567".
QString decimal(qint64 n) { return QString::number(n); }

// Bytes that are not valid UTF-8 become replacement characters; there is no failure to report from
// here.
QString text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

// Shared by recent and recentThenSessions, so both ask for the same list. It holds no --json:
// recentThenSessions puts that in front itself, because it hands the arguments to launch rather
// than to decode.
QStringList recentArgs(int limit) { return {QStringLiteral("--list"), decimal(limit), QStringLiteral("--global")}; }

// Like recentArgs, it leaves --json to the caller. Without --all the tool's own default choice of
// sessions applies.
QStringList sessionsArgs(bool all) {
  QStringList args{QStringLiteral("sessions")};
  if (all) args << QStringLiteral("--all");
  return args;
}

}  // namespace

// Each entry holds the id, the name to show and a hint about where the configuration goes. The
// count is part of the return type, so one more client also changes the declaration. Among the
// hints, only the first is a translated sentence; the rest are fixed text built around file paths.
std::array<BmClient::AgentClient, 6> BmClient::agentClients() {
  return {{
      {QStringLiteral("claude-code"), QStringLiteral("Claude Code"),
       QCoreApplication::translate("BmClient", "Run it in a terminal")},
      {QStringLiteral("cursor"), QStringLiteral("Cursor"), QStringLiteral("~/.cursor/mcp.json")},
      {QStringLiteral("claude-desktop"), QStringLiteral("Claude Desktop"),
       QStringLiteral("~/.config/Claude/claude_desktop_config.json")},
      {QStringLiteral("codex"), QStringLiteral("Codex"), QStringLiteral("~/.codex/config.toml")},
      {QStringLiteral("vscode"), QStringLiteral("VS Code"), QStringLiteral(".vscode/mcp.json in your project")},
      {QStringLiteral("gemini"), QStringLiteral("Gemini CLI"), QStringLiteral("~/.gemini/settings.json")},
  }};
}

// No id is passed: --global leaves the choice of the command to the tool. A failure to run or to
// decode reaches done as the error of its Result.
void BmClient::latest(OutputMode mode, QObject* context, Done<CommandInfo> done) const {
  decode<CommandInfo>({QStringLiteral("--global"), QStringLiteral("--mode"), mode.rawValue()}, context,
                      std::move(done));
}

void BmClient::running(qint64 id, OutputMode mode, QObject* context, Done<CommandInfo> done) const {
  decode<CommandInfo>({QStringLiteral("--running"), QStringLiteral("--id"), decimal(id), QStringLiteral("--mode"),
                       mode.rawValue()},
                      context, std::move(done));
}

void BmClient::command(qint64 id, OutputMode mode, QObject* context, Done<CommandInfo> done) const {
  decode<CommandInfo>({QStringLiteral("--id"), decimal(id), QStringLiteral("--mode"), mode.rawValue()}, context,
                      std::move(done));
}

void BmClient::commands(QList<qint64> ids, OutputMode mode, QObject* context,
                        Done<QList<CommandInfo>> done) const {
  // With no ids there would be no --id on the command line, which would be a different question to
  // the tool. The default Result is a success holding an empty list, and it is sent through start
  // like other answers, so the caller needs no special case.
  if (ids.isEmpty()) {
    start<QList<CommandInfo>>(context, std::move(done), [] { return Result<QList<CommandInfo>>(); });
    return;
  }
  // For a single id the answer is read as one record and not as a list, so the call goes through
  // command and the record is wrapped here. A failure is passed on unchanged.
  if (ids.size() == 1) {
    command(ids.front(), mode, context, [done = std::move(done)](Result<CommandInfo> one) {
      if (!one) return done(std::unexpected(one.error()));
      done(QList<CommandInfo>{std::move(*one)});
    });
    return;
  }
  // Ids 7 and 9 give --id 7 --id 9 --mode and the mode, in the caller's order; duplicates are not
  // removed.
  QStringList args;
  for (qint64 id : ids) args << QStringLiteral("--id") << decimal(id);
  args << QStringLiteral("--mode") << mode.rawValue();
  decode<QList<CommandInfo>>(std::move(args), context, std::move(done));
}

void BmClient::recent(int limit, QObject* context, Done<QList<CommandInfo>> done) const {
  decode<QList<CommandInfo>>(recentArgs(limit), context, std::move(done));
}

// Two runs in a row with one callback. The list run is launched from the calling thread, while the
// work given to start finishes it, makes the sessions run and pairs the results. Each half keeps
// its own Result, so a failed list does not hide good sessions, nor the reverse.
void BmClient::recentThenSessions(
    int limit, bool all, QObject* context,
    std::function<void(Result<QList<CommandInfo>>, Result<QList<SessionInfo>>)> done) const {
  using Rows = Result<QList<CommandInfo>>;
  using Sessions = Result<QList<SessionInfo>>;
  using Both = std::pair<Rows, Sessions>;
  QStringList listArgs = recentArgs(limit);
  listArgs.prepend(QStringLiteral("--json"));
  // Shared ownership, because this method still needs the handover for launch while the work
  // passed to start holds it too, and either may be done with it first.
  auto listRun = std::make_shared<Handover>();
  const bool started = start<Both>(
      context,
      [done = std::move(done)](Result<Both> both) {
        // An error here stands for the whole job, so both halves receive it. An error of one run
        // travels inside the pair instead.
        if (!both) return done(std::unexpected(both.error()), std::unexpected(both.error()));
        done(std::move(both->first), std::move(both->second));
      },
      [client = *this, listRun, all]() -> Result<Both> {
        // The decoding thread reads this by reference, so it has to stay declared before the
        // future: locals are destroyed in reverse order, and a future from std::async waits for
        // its thread when destroyed. Declared the other way round, an exception could free the
        // bytes while they are still being read.
        const Result<QByteArray> listed = client.finish(*listRun, {0});
        // The list is decoded while the sessions run goes on, on a thread of
        // its own started before that run: started after it, or decoded here,
        // it would hold the processor the tool has just been started on.
        // Without a thread for it, it is decoded after that run.
        std::future<Rows> rows;
        // std::async with this policy throws when no thread can be made. The future then stays
        // without a state, which the valid() test below recognises.
        try {
          rows = std::async(std::launch::async, [&listed] { return decoded<QList<CommandInfo>>(listed); });
        } catch (const std::system_error&) {
        }
        QStringList args = sessionsArgs(all);
        args.prepend(QStringLiteral("--json"));
        Sessions sessions = decodedWhileExiting<QList<SessionInfo>>(
            [&](const BmProcess::Paused& paused) { return client.rawBlocking(args, {0}, paused); });
        // get() waits for the decoding if it is still going on and may be called once only. When
        // no thread was made, the same decoding happens here, so the result does not depend on
        // which way was taken.
        Rows list = rows.valid() ? rows.get() : decoded<QList<CommandInfo>>(listed);
        return Both{std::move(list), std::move(sessions)};
      });
  // The list run is launched only when start has accepted the work that will finish it; otherwise
  // nobody would collect its output.
  if (started) launch(*listRun, listArgs);
}

void BmClient::search(QString query, int limit, QObject* context, Done<QList<CommandInfo>> done) const {
  decode<QList<CommandInfo>>(
      {QStringLiteral("search"), std::move(query), QStringLiteral("-n"), decimal(limit), QStringLiteral("--json")},
      context, std::move(done));
}

void BmClient::sessions(bool all, QObject* context, Done<QList<SessionInfo>> done) const {
  decode<QList<SessionInfo>>(sessionsArgs(all), context, std::move(done));
}

// Unlike the other runs here, 1 is accepted beside 0, so a run that ends with 1 still has its
// checks decoded and shown.
void BmClient::doctor(QObject* context, Done<QList<DoctorCheck>> done) const {
  start<QList<DoctorCheck>>(context, std::move(done), [client = *this]() -> Result<QList<DoctorCheck>> {
    auto bytes = client.rawBlocking({QStringLiteral("--json"), QStringLiteral("doctor")}, {0, 1});
    if (!bytes) return std::unexpected(bytes.error());
    auto checks = BmJSON::decode<QList<DoctorCheck>>(QByteArrayView(*bytes));
    // The decoder reports plain text; it is wrapped so that callers meet one kind of failure,
    // whether the run or its output went wrong.
    if (!checks) return std::unexpected(Failure::badOutput(checks.error()));
    return std::move(*checks);
  });
}

// Uses the same helpers directory as applySetup, with --dry-run in place of --yes, so the two
// should be changed together. The client is copied into the work, which therefore does not depend
// on this object staying alive.
void BmClient::setupPreview(QObject* context, Done<QString> done) const {
  start<QString>(context, std::move(done), [client = *this]() -> Result<QString> {
    auto bytes = client.rawBlocking(
        {QStringLiteral("setup"), QStringLiteral("--dry-run"), QStringLiteral("--bin"), client.helpersDirectory()},
        {0});
    if (!bytes) return std::unexpected(bytes.error());
    return Presentation::setupPreview(text(*bytes));
  });
}

// The tool's output is handed on as it is, without the reworking that setupPreview gives its text.
void BmClient::applySetup(QObject* context, Done<QString> done) const {
  start<QString>(context, std::move(done), [client = *this]() -> Result<QString> {
    auto bytes = client.rawBlocking(
        {QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("--bin"), client.helpersDirectory()}, {0});
    if (!bytes) return std::unexpected(bytes.error());
    return text(*bytes);
  });
}

// The answer is a small object; callers get just its path.
void BmClient::configInit(QObject* context, Done<QString> done) const {
  decode<BmJSON::ConfigFile>({QStringLiteral("config"), QStringLiteral("--init")}, context,
                             [done = std::move(done)](Result<BmJSON::ConfigFile> file) {
                               if (!file) return done(std::unexpected(file.error()));
                               done(file->path);
                             });
}

void BmClient::terminals(QObject* context, Done<QStringList> done) const {
  decode<QStringList>({QStringLiteral("config"), QStringLiteral("--terminals")}, context, std::move(done));
}

// The answer is decoded as a list just as in terminals, so a caller can show it without a second
// query. removeTerminal works the same way.
void BmClient::addTerminal(QString bundleId, QObject* context, Done<QStringList> done) const {
  decode<QStringList>({QStringLiteral("config"), QStringLiteral("--add-terminal"), std::move(bundleId)}, context,
                      std::move(done));
}

void BmClient::removeTerminal(QString bundleId, QObject* context, Done<QStringList> done) const {
  decode<QStringList>({QStringLiteral("config"), QStringLiteral("--remove-terminal"), std::move(bundleId)}, context,
                      std::move(done));
}

void BmClient::agentConfig(QString clientId, QObject* context, Done<QString> done) const {
  start<QString>(context, std::move(done), [client = *this, clientId = std::move(clientId)]() -> Result<QString> {
    auto bytes = client.rawBlocking({QStringLiteral("mcp"), QStringLiteral("--print-config"), clientId}, {0});
    if (!bytes) return std::unexpected(bytes.error());
    // Strips the white space around the printed text, such as a final newline, so that it can be
    // shown or pasted as it is.
    return text(*bytes).trimmed();
  });
}

namespace {

/// A command whose output is not used: only its success counts.
BmClient::Done<QByteArray> outputDropped(BmClient::Done<void> done) {
  return [done = std::move(done)](BmClient::Result<QByteArray> r) {
    if (!r) return done(std::unexpected(r.error()));
    // An empty Result<void> is a success; the bytes of the run are not looked at.
    done({});
  };
}

}  // namespace

void BmClient::forget(qint64 id, QObject* context, Done<void> done) const {
  raw({QStringLiteral("forget"), QStringLiteral("--id"), decimal(id)}, {0}, context, outputDropped(std::move(done)));
}

void BmClient::pause(QString duration, QObject* context, Done<void> done) const {
  raw({QStringLiteral("pause"), QStringLiteral("--for"), std::move(duration)}, {0}, context,
      outputDropped(std::move(done)));
}

void BmClient::resume(QObject* context, Done<void> done) const {
  raw({QStringLiteral("resume")}, {0}, context, outputDropped(std::move(done)));
}

// Nothing here asks for confirmation: --yes is passed at once, so a caller that wants a question
// must put it before this call.
void BmClient::forgetAll(QObject* context, Done<void> done) const {
  raw({QStringLiteral("forget"), QStringLiteral("--all"), QStringLiteral("--yes")}, {0}, context,
      outputDropped(std::move(done)));
}

}  // namespace BrumletKit
