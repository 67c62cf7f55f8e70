#include "Clock.h"
#include <QCoreApplication>
#include <QTimer>
#include <QTimeZone>
#include <QPointer>
#include <map>
#include <mutex>
#include <atomic>
#include <chrono>

namespace {
std::shared_ptr<Clock> &slot() {
  static std::shared_ptr<Clock> c;
  return c;
}
std::mutex &slotMutex() {
  static std::mutex m;
  return m;
}
// Timer ids are unique across every clock of the process, so cancelling an
// id after the clock was replaced can never hit another clock's timer.
Clock::TimerId nextTimerId() {
  static std::atomic<Clock::TimerId> next{1};
  return next++;
}
}  // namespace

QDateTime Clock::currentDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now() * 1000.0), timeZone());
}

// The system's zone is read again at most once a second: reading it looks
// the zone up in the file system each time, and every time text shown asks.
// The read is made outside the lock: a thread's first read registers a
// thread-local with the dynamic loader and waits while another thread loads a
// library, and no other reader should wait behind it.
QTimeZone Clock::timeZone() const {
  static std::mutex mutex;
  static QTimeZone zone;
  static std::chrono::steady_clock::time_point readAt;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (zone.isValid() && now - readAt < std::chrono::seconds(1)) return zone;
  }
  const QTimeZone read = QTimeZone::systemTimeZone();
  std::lock_guard<std::mutex> lock(mutex);
  zone = read;
  readAt = now;
  return zone;
}

namespace {
// The main thread makes its first read as the application starts, not in the
// middle of a burst of messages: then the alert's sound module is being loaded
// on a worker, which holds the dynamic loader for tens of milliseconds.
void readZoneOnTheMainThread() { QTimeZone::systemTimeZoneId(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(readZoneOnTheMainThread)

Clock &Clock::instance() {
  std::lock_guard<std::mutex> lock(slotMutex());
  auto &c = slot();
  if (!c) c = std::make_shared<RealClock>();
  return *c;
}

namespace {
std::atomic<quint64> clockGeneration{0};
}  // namespace

void Clock::install(std::shared_ptr<Clock> clock) {
  std::lock_guard<std::mutex> lock(slotMutex());
  slot() = clock ? std::move(clock) : std::make_shared<RealClock>();
  ++clockGeneration;
}

quint64 Clock::generation() { return clockGeneration.load(); }

// ---- RealClock ----
struct RealClock::Impl {
  std::map<TimerId, QPointer<QTimer>> timers;
};

RealClock::RealClock() : d(std::make_unique<Impl>()) {}
RealClock::~RealClock() {
  // Stopped, not only deleted later: a nested event loop could still fire a
  // timer before its deletion, into the freed map.
  for (auto &[id, t] : d->timers)
    if (t) {
      t->stop();
      t->deleteLater();
    }
}

double RealClock::now() const { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

Clock::TimerId RealClock::schedule(double seconds, std::function<void()> fn) {
  const TimerId id = nextTimerId();
  auto *t = new QTimer(QCoreApplication::instance());
  t->setSingleShot(true);
  t->setTimerType(Qt::PreciseTimer);
  Impl *impl = d.get();
  QObject::connect(t, &QTimer::timeout, t, [impl, id, t, fn = std::move(fn)]() {
    impl->timers.erase(id);
    t->deleteLater();
    fn();
  });
  d->timers[id] = t;
  t->start(static_cast<int>(std::max(0.0, seconds) * 1000.0));
  return id;
}

void RealClock::cancel(TimerId id) {
  auto it = d->timers.find(id);
  if (it == d->timers.end()) return;
  if (it->second) {
    it->second->stop();
    it->second->deleteLater();
  }
  d->timers.erase(it);
}

// ---- VirtualClock ----
struct VirtualClock::Impl {
  double now;
  QTimeZone zone;
  // (due, id) ordered; id breaks ties in scheduling order.
  std::map<std::pair<double, TimerId>, std::function<void()>> queue;
  std::map<TimerId, double> dueOf;
};

VirtualClock::VirtualClock(double start, QTimeZone zone) : d(std::make_unique<Impl>()) {
  d->now = start;
  d->zone = zone;
}
VirtualClock::~VirtualClock() = default;
double VirtualClock::now() const { return d->now; }
QTimeZone VirtualClock::timeZone() const { return d->zone; }
void VirtualClock::setTimeZone(QTimeZone zone) { d->zone = zone; }
void VirtualClock::setNow(double s) { d->now = s; }

Clock::TimerId VirtualClock::schedule(double seconds, std::function<void()> fn) {
  const TimerId id = nextTimerId();
  const double due = d->now + std::max(0.0, seconds);
  d->queue.emplace(std::make_pair(due, id), std::move(fn));
  d->dueOf[id] = due;
  return id;
}

void VirtualClock::cancel(TimerId id) {
  auto it = d->dueOf.find(id);
  if (it == d->dueOf.end()) return;
  d->queue.erase(std::make_pair(it->second, id));
  d->dueOf.erase(it);
}

void VirtualClock::advance(double seconds) {
  const double target = d->now + seconds;
  while (!d->queue.empty()) {
    auto it = d->queue.begin();
    if (it->first.first > target) break;
    d->now = std::max(d->now, it->first.first);
    auto fn = std::move(it->second);
    d->dueOf.erase(it->first.second);
    d->queue.erase(it);
    fn();
    // Work the callback posted to the main queue runs before later timers.
    QCoreApplication::sendPostedEvents();
  }
  d->now = target;
}

int VirtualClock::pendingTimers() const { return static_cast<int>(d->queue.size()); }
