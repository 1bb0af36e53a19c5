/*
 * Builds constant sample records and texts for the snapshot pictures. The record functions
 * assemble JSON rows, turn them into text and pass that through the BmJSON decoder, so the rows
 * must keep the field names and types it accepts. Sessions and recent commands are tied together
 * by the ids "s1" to "s3", which have to match in both lists. The preview and the two notices are
 * plain strings and skip the JSON path.
 */
#include "BrumletBar/snapshot/SnapshotFixtures.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "BrumletKit/BmJSON.hpp"

namespace BrumletBar::SnapshotFixtures {
namespace {

using Json = nlohmann::ordered_json;

/// null for an absent value, as bm writes it.
template <class T>
Json orNull(const std::optional<T>& value) {
  // Tests presence, not value: an exit code of 0 stays 0 and only a missing one becomes null.
  return value ? Json(*value) : Json(nullptr);
}

/// Built as JSON values rather than pasted text, so a home folder holding a
/// quote or a backslash still gives well-formed rows.
template <class T>
QList<T> decoded(const Json& rows) {
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  const std::string text = rows.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The view does not own its bytes, so `text` has to outlive this call.
  auto list = BrumletKit::BmJSON::decode<QList<T>>(QByteArrayView(text.data(), qsizetype(text.size())));
  return list ? std::move(*list) : QList<T>();
}

}  // namespace

QList<BrumletKit::CommandInfo> sampleCommands() {
  const auto row = [](std::int64_t id, const char* cmd, const std::string& status, std::optional<int> exitCode) {
    // Only the status decides whether an end time is written; callers pass a matching exit code,
    // none for running rows.
    const bool running = status == "running";
    return Json{{"id", id},
                {"session", "s"},
                {"cmd", cmd},
                {"cwd", "/w"},
                {"status", status},
                {"status_text", status},
                {"exit_code", orNull(exitCode)},
                {"started_at_ms", 1000},
                {"ended_at_ms", running ? Json(nullptr) : Json(2000)},
                {"bytes", 10},
                {"has_output", true}};
  };
  // All four rows start at 1000, so their order rests on the list and the falling ids, not on
  // time.
  return decoded<BrumletKit::CommandInfo>(Json::array({
      row(4, "bm --running", "running", std::nullopt),
      row(3, "pnpm dev", "running", std::nullopt),
      row(2, "cargo build", "completed", 101),
      row(1, "make", "completed", 0),
  }));
}

QList<BrumletKit::SessionInfo> sampleSessions() {
  // Without `ended` the session has a null end time, which makes it an open one.
  const auto s = [](const char* id, const char* terminal, std::optional<std::int64_t> ended) {
    return Json{{"id", id},           {"short_id", id},       {"pid", 1},
                {"tty", nullptr},     {"terminal", terminal}, {"started_at_ms", 0},
                {"ended_at_ms", orNull(ended)}, {"running", Json::array()}, {"last", nullptr}};
  };
  return decoded<BrumletKit::SessionInfo>(Json::array({
      s("s1", "ghostty", std::nullopt),
      s("s2", "apple-terminal", std::nullopt),
      s("s3", "iterm2", 1000),
  }));
}

QList<BrumletKit::CommandInfo> sampleRecent() {
  // Whole seconds turned into milliseconds, so every start and end below is counted from the same
  // instant.
  const std::int64_t now = QDateTime::currentSecsSinceEpoch() * 1000;
  const std::string home = QDir::homePath().toStdString();

  struct Row {
    std::int64_t id;
    const char* session;
    const char* cmd;
    const char* cwd;  ///< below home
    std::optional<int> exitCode;  ///< none: still running
    std::int64_t startedAgo;
    std::int64_t durationMs;
    const char* branch;  ///< null: none
  };
  // A running row keeps the duration bm last measured; a finished one ends
  // exactly its duration after its start.
  const Row rows[] = {
      {12, "s1", "pnpm dev", "/code/app", std::nullopt, 95000, 1200, "main"},
      {11, "s2", "pytest -x tests/", "/code/api", 1, 140000, 8300, "fix/auth"},
      {10, "s1", "cargo build --release", "/code/app", 101, 400000, 23000, "main"},
      {9, "s2", "git status", "/code/api", 0, 700000, 40, "fix/auth"},
      {8, "s3", "docker compose up -d", "/infra", 0, 3900000, 6100, nullptr},
      {7, "s1", "make test", "/code/app", 0, 5200000, 15000, "main"},
      {6, "s2", "ruff check .", "/code/api", 0, 6000000, 900, "fix/auth"},
      {5, "s3", "kubectl get pods -n prod", "/infra", 0, 8000000, 1100, nullptr},
  };
  Json list = Json::array();
  for (const Row& r : rows) {
    // A missing exit code alone marks a row as running, so the code is dereferenced below only
    // where it exists.
    const bool running = !r.exitCode;
    // Row 11 starts 140000 ms before now and, lasting 8300 ms, ends 131700 ms before now.
    const std::int64_t started = now - r.startedAgo;
    list.push_back(Json{
        {"id", r.id},
        {"session", r.session},
        {"cmd", r.cmd},
        {"cwd", home + r.cwd},
        {"status", running ? "running" : "completed"},
        {"status_text", running ? std::string("running") : "exit " + std::to_string(*r.exitCode)},
        {"exit_code", orNull(r.exitCode)},
        {"started_at_ms", started},
        {"ended_at_ms", running ? Json(nullptr) : Json(started + r.durationMs)},
        {"duration_ms", r.durationMs},
        {"bytes", 2048},
        {"has_output", true},
        {"branch", r.branch ? Json(r.branch) : Json(nullptr)},
    });
  }
  return decoded<BrumletKit::CommandInfo>(list);
}

QString samplePreview() {
  // Built once, on the first call. The last line aligns with the one above: 8 columns before the
  // bar, 25 up to the opening quote, then 17 tildes under the quoted path.
  static const QStringList lines = {
      u"> app@0.4.1 dev"_qs,
      u"> vite"_qs,
      QString(),
      u"  VITE v5.4.8  ready in 412 ms"_qs,
      QString(),
      u"  ➜  Local:   http://localhost:5173/"_qs,
      u"  ➜  Network: use --host to expose"_qs,
      QString(),
      u"12:41:07 [vite] hmr update /src/App.tsx"_qs,
      u"12:41:09 [vite] hmr update /src/components/Table.tsx"_qs,
      u"12:41:12 [vite] page reload src/api/client.ts"_qs,
      u"12:41:12 [vite] ✘ [ERROR] Could not resolve \"./types/Session\""_qs,
      QString(),
      u"    src/api/client.ts:3:28:"_qs,
      u"      3 │ import { Session } from \"./types/Session\";"_qs,
      QString(8, u' ') + u"╵"_qs + QString(25, u' ') + QString(17, u'~'),
  };
  return lines.join(u'\n');
}

QString hudNotice() { return u"✓ pnpm build · exit 0 · 3,200 → 240 lines · 1 redacted"_qs; }

// Matches row 10 of `sampleRecent`: the same command and exit code, in session "s1" with its
// terminal. The error flag is not in the text; the caller sets it.
QString toastNotice() { return u"✗ cargo build --release · exit 101 · 3,200 → 240 lines · Ghostty"_qs; }

}  // namespace BrumletBar::SnapshotFixtures
