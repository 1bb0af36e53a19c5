/*
 * Keeps the figures and summary status behind the settings current through two independent loads:
 * one for counts and size, one for the setup checks. A trigger or caller asks a SerialRefresh for
 * a load, which runs loadStats or loadChecks and hands it a callback to call at the end. Answers
 * are stored field by field, signalling only what differs, while the derived status and size text
 * are compared around the whole batch. The commands that change recording store bm's error, if
 * any, and then reload both. The blocking directory walk that measures the size also lives here.
 */
#include "BrumletKit/OverviewModel.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <string_view>

#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/BmResult.hpp"
#include "BrumletKit/ChangeObserver.hpp"
#include "BrumletKit/DataDirectory.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/TimeEvents.hpp"

namespace BrumletKit {

namespace {


// Takes ownership of `fd`, a directory. Every folder below is opened relative
// to its parent without following links, so a link never leads the walk out.
std::int64_t walk(int fd) {
  DIR* dir = ::fdopendir(fd);
  // fdopendir takes over the descriptor only when it succeeds, so this path closes it by hand;
  // otherwise closedir closes it along with the stream.
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  std::int64_t total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Descending into these two entries would walk the same directory again and climb to its
    // parent.
    if (name == "." || name == "..") continue;
    struct stat st{};
    // An entry deleted since readdir returned it counts nothing, and the walk goes on.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      // Adds the file's length, not the disk blocks it occupies; a file with two hard links in the
      // tree counts twice.
      total += st.st_size;
    } else if (S_ISDIR(st.st_mode)) {
      // The entry may have been replaced since fstatat looked at it, so the open itself must
      // refuse links too. Each level keeps its descriptor open until the levels below it return.
      const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) total += walk(sub);
    }
  }
  ::closedir(dir);
  return total;
}

}  // namespace

std::int64_t OverviewModel::size(const QString& directory) {
  // Without O_NOFOLLOW here, a data directory that is itself a link is still measured; only links
  // below it are skipped.
  const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? 0 : walk(fd);
}

// Announces status and sizeText when a batch of assignments changed them.
class OverviewModel::Announce {
 public:
  explicit Announce(OverviewModel& model) : model_(model), status_(model.status()), size_(model.sizeText()) {}
  // Runs when the enclosing block ends, after its last assign, so a batch that changes several
  // inputs of the status announces it at most once.
  ~Announce() {
    if (model_.status() != status_) emit model_.statusChanged();
    if (model_.sizeText() != size_) emit model_.sizeTextChanged();
  }

 private:
  OverviewModel& model_;
  OverviewStatus status_;
  QString size_;
};

OverviewModel::Triggers OverviewModel::Triggers::system(const QString& dataDirectory) {
  Triggers t;
  t.changes = [dataDirectory](std::function<void()> handler) -> Registration {
    return std::make_unique<ChangeObserver>(dataDirectory, std::move(handler));
  };
  t.midnight = [](std::function<void()> handler) { return TimeEvents::midnight(std::move(handler)); };
  t.clockSet = [](std::function<void()> handler) { return TimeEvents::clockSet(std::move(handler)); };
  t.timeZone = [](std::function<void()> handler) { return TimeEvents::timeZone(std::move(handler)); };
  t.setupChanged = [](std::function<void()> handler) -> Registration {
    // This bare QObject is the registration: it is the context of the subscription, which ends
    // when it is destroyed.
    auto context = std::make_unique<QObject>();
    AppNotifications::hub().observe(AppNotifications::brumletSetupChanged, context.get(), std::move(handler));
    return context;
  };
  return t;
}

OverviewModel::OverviewModel(BmClient bm, OverviewSource source, Triggers triggers, std::function<QDateTime()> now,
                             std::function<QTimeZone()> zone, QObject* parent)
    : QObject(parent),
      bm_(std::move(bm)),
      source_(std::move(source)),
      triggers_(std::move(triggers)),
      now_(std::move(now)),
      zone_(std::move(zone)),
      stats_([this](std::function<void()> finished) { loadStats(std::move(finished)); }),
      checks_([this](std::function<void()> finished) { loadChecks(std::move(finished)); }) {}

OverviewModel::OverviewModel(BmClient bm, const QString& dataDirectory, QObject* parent)
    : OverviewModel(
          bm, OverviewSource::bm(bm, dataDirectory), Triggers::system(dataDirectory),
          [] { return QDateTime::currentDateTime(); }, [] { return QTimeZone::systemTimeZone(); }, parent) {}

OverviewModel::~OverviewModel() = default;

QString OverviewModel::dataDirectory() { return DataDirectory::path(); }

void OverviewModel::activate() {
  // A second activate only reloads; registering again would make every event call the handler
  // twice.
  if (isFollowingChanges()) return load();
  // The registrations die with the model, so their handlers may hold it plainly.
  auto refresher = [this] { refresh(); };
  registrations_.push_back(triggers_.changes(refresher));
  registrations_.push_back(triggers_.midnight(refresher));
  registrations_.push_back(triggers_.clockSet(refresher));
  registrations_.push_back(triggers_.timeZone(refresher));
  // Applied setup can change any check, and refresh would skip the checks when the last run
  // succeeded and the pause state still agrees, so this event calls load.
  registrations_.push_back(triggers_.setupChanged([this] { load(); }));
  load();
}

// The empty list also makes isFollowingChanges false, so a later activate registers anew.
void OverviewModel::deactivate() { registrations_.clear(); }

void OverviewModel::load() {
  stats_.request();
  checks_.request();
}

void OverviewModel::refresh() {
  stats_.request();
  const bool pausedNow = source_.pausedNow(now_());
  // The checks run again only if the last run left something open or the pause file disagrees with
  // it. When a 15m pause has run out, paused_ still holds its text while pausedNow is false, so
  // the two differ and the checks are requested.
  if (waitingForFirstCommand_ || checksFailed_ || paused_.has_value() != pausedNow) checks_.request();
}

template <class T>
void OverviewModel::assign(T& field, T value, void (OverviewModel::*changed)()) {
  // An equal value emits nothing. The field is written before the signal, so a slot that reads the
  // property gets the new value.
  if (field == value) return;
  field = std::move(value);
  emit(this->*changed)();
}

void OverviewModel::loadStats(std::function<void()> finished) {
  struct Pending {
    std::optional<BmClient::Result<QList<SessionInfo>>> sessions;
    std::optional<BmClient::Result<QList<CommandInfo>>> recent;
    std::optional<std::int64_t> size;
    std::function<void()> finished;
  };
  // The three answers may come in any order. Each callback shares this record, and settle does
  // nothing until the last of them has filled it.
  auto pending = std::make_shared<Pending>();
  pending->finished = std::move(finished);
  auto settle = [this, pending] {
    Pending& p = *pending;
    if (!p.sessions || !p.recent || !p.size) return;
    auto sessions = BmResult::unlessNothingRecorded(std::move(*p.sessions));
    auto recent = BmResult::unlessNothingRecorded(std::move(*p.recent));
    {
      Announce announce(*this);
      // On failure the earlier counts, size and loaded_ stay as they were and only the error is
      // set; if both queries failed, the sessions' error is the one shown.
      if (!sessions || !recent) {
        assign(statsError_, std::optional((!sessions ? sessions.error() : recent.error()).errorDescription()),
               &OverviewModel::statsErrorChanged);
      } else {
        // The day starts in the zone of this load: the zone may have changed since the last one.
        const QTimeZone zone = zone_();
        const QDateTime now = now_();
        const QDateTime start =
            zone.isValid() ? now.toTimeZone(zone).date().startOfDay(zone) : now.toLocalTime().date().startOfDay();
        // Seconds become milliseconds to match startedAtMs: a day starting at 1,700,000,000 s
        // gives 1,700,000,000,000.
        const double threshold = double(start.toSecsSinceEpoch()) * 1000.0;
        int runningNow = 0;
        for (const SessionInfo& s : *sessions) runningNow += int(s.running.size());
        int startedToday = 0;
        // Only the rows that recent returned are counted, so with the live source the figure
        // cannot exceed 500.
        for (const CommandInfo& c : *recent)
          if (double(c.startedAtMs) >= threshold && !Presentation::isNoise(c.cmd)) ++startedToday;
        assign(openTerminals_, int(sessions->size()), &OverviewModel::openTerminalsChanged);
        assign(running_, runningNow, &OverviewModel::runningChanged);
        assign(today_, startedToday, &OverviewModel::todayChanged);
        assign(bytes_, qint64(*p.size), &OverviewModel::bytesChanged);
        assign(loaded_, true, &OverviewModel::loadedChanged);
        assign(statsError_, std::optional<QString>(), &OverviewModel::statsErrorChanged);
      }
    }
    // Called after the block so that Announce has already emitted when the load is reported as
    // finished.
    p.finished();
  };
  const OverviewSource source = source_;
  source.sessions(this, [pending, settle](BmClient::Result<QList<SessionInfo>> r) {
    pending->sessions = std::move(r);
    settle();
  });
  source.recent(this, [pending, settle](BmClient::Result<QList<CommandInfo>> r) {
    pending->recent = std::move(r);
    settle();
  });
  source.size(this, [pending, settle](std::int64_t bytes) {
    pending->size = bytes;
    settle();
  });
}

void OverviewModel::loadChecks(std::function<void()> finished) {
  source_.doctor(this, [this, finished = std::move(finished)](BmClient::Result<QList<DoctorCheck>> result) {
    {
      Announce announce(*this);
      if (result) {
        std::optional<QString> pause;
        QList<DoctorCheck> problems;
        bool waiting = false;
        for (const DoctorCheck& c : *result) {
          // The first pause check supplies the paused text, and pause checks never join the
          // problems.
          if (c.id == u"pause" && !pause) pause = c.what;
          if (!c.isOk() && c.id != u"pause" && !c.awaitsFirstCommand()) problems << c;
          // While this is set, each refresh runs the checks again, which is how the first recorded
          // command gets noticed.
          if (c.id == u"recording" && !c.isOk()) waiting = true;
        }
        assign(paused_, pause, &OverviewModel::pausedChanged);
        assign(problems_, problems, &OverviewModel::problemsChanged);
        assign(waitingForFirstCommand_, waiting, &OverviewModel::waitingForFirstCommandChanged);
        checksFailed_ = false;
      } else {
        const QString what = QCoreApplication::translate("OverviewModel", "the checks did not run: %1")
                                 .arg(result.error().errorDescription());
        // A failed run appears as a single made-up "doctor" problem. paused_ and
        // waitingForFirstCommand_ keep their last values, and checksFailed_ makes the next refresh
        // try again.
        assign(problems_, QList<DoctorCheck>{{"doctor", DoctorCheck::Level::fail, what, std::nullopt}},
               &OverviewModel::problemsChanged);
        checksFailed_ = true;
      }
      // Set after a failure as well, so the status leaves "checking" either way.
      assign(checked_, true, &OverviewModel::checkedChanged);
    }
    finished();
  });
}

void OverviewModel::act(void (BmClient::*command)(QObject*, BmClient::Done<void>) const) {
  (bm_.*command)(this, [this](BmClient::Result<void> result) {
    // Success clears the error of an earlier command. The reload below follows in both cases, so
    // the display shows the state bm left behind.
    assign(error_, result ? std::nullopt : std::optional(result.error().errorDescription()),
           &OverviewModel::errorChanged);
    load();
  });
}

void OverviewModel::pause(const QString& duration) {
  bm_.pause(duration, this, [this](BmClient::Result<void> result) {
    assign(error_, result ? std::nullopt : std::optional(result.error().errorDescription()),
           &OverviewModel::errorChanged);
    load();
  });
}

void OverviewModel::resume() { act(&BmClient::resume); }
void OverviewModel::eraseAll() { act(&BmClient::forgetAll); }

OverviewStatus OverviewModel::status() const {
  return OverviewStatus::of(checked_, paused_, problems_, statsError_, running_);
}

QString OverviewModel::sizeText() const {
  // loaded_ is never reset, so after one good load a later failure still shows the last known
  // size. Before that, a dash means the load failed and an ellipsis that it is pending.
  if (loaded_) return QLocale().formattedDataSize(bytes_, 1, QLocale::DataSizeSIFormat);
  return statsError_ ? QStringLiteral("—") : QStringLiteral("…");
}

}  // namespace BrumletKit
