#include "CommentBounds.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <deque>
#include <memory>
#include <unordered_map>
#include <mutex>
#include <utility>

#include "Clock.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "Standin.h"

namespace commentbounds {

namespace {
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr double kMinute = 60;

// The comment writes of the last minute, by member, kept in memory
// (a restart takes longer than the window). A deleted comment's write stays
// counted, so writing and deleting does not pass the rate. Writes leave in
// the order they came, so no expiry walks the others.
class RecentWrites {
 public:
  // One a host, made on first use from any thread, gone with the host.
  static RecentWrites &of(Standin &standin) {
    static std::mutex hostsMutex;
    static std::unordered_map<const Standin *, std::unique_ptr<RecentWrites>> hosts;
    std::lock_guard<std::mutex> lock(hostsMutex);
    std::unique_ptr<RecentWrites> &slot = hosts[&standin];
    if (!slot) {
      slot = std::make_unique<RecentWrites>();
      const Standin *host = &standin;
      QObject::connect(&standin, &QObject::destroyed, [host] {
        std::lock_guard<std::mutex> gone(hostsMutex);
        hosts.erase(host);
      });
    }
    return *slot;
  }

  int count(const QString &key, double now) {
    std::lock_guard<std::mutex> lock(mutex_);
    expire(now);
    int n = 0;
    // A time far ahead of the clock (set back since) holds nobody back.
    for (double at : times_.value(key)) n += at > now - kMinute && at <= now + kMinute;
    return n;
  }

  void note(const QString &key, double now) {
    std::lock_guard<std::mutex> lock(mutex_);
    expire(now);
    times_[key].push_back(now);
    order_.emplace_back(now, key);
  }

 private:
  void expire(double now) {
    while (!order_.empty() && order_.front().first <= now - kMinute) {
      auto it = times_.find(order_.front().second);
      if (it != times_.end()) {
        it->pop_front();
        if (it->empty()) times_.erase(it);
      }
      order_.pop_front();
    }
  }

  std::mutex mutex_;
  QHash<QString, std::deque<double>> times_;
  std::deque<std::pair<double, QString>> order_;
};

}  // namespace

Post postOf(Standin &standin, const QString &kind, const QString &id, const QString &author) {
  Post post{kind + QLatin1Char('/') + id, author, {}};
  if (!author.isEmpty())
    for (const QString &f : standin.hub().hubStore().contactsOf(author)) post.friends.insert(f);
  return post;
}

QString refusal(Standin &standin, const QStringList &writers, const QString &member, const Post &post) {
  int own = 0, strangers = 0;
  for (const QString &w : writers) {
    own += w == member;
    strangers += w != post.author && !post.friends.contains(w);
  }
  if (member == post.author) return own >= kPerPost ? QStringLiteral("评论已满") : QString();
  if (own >= kPerMember) return QStringLiteral("您的评论已达上限");
  if (RecentWrites::of(standin).count(member, Clock::instance().now()) >= kPerMinute)
    return QStringLiteral("评论太频繁，请稍后再试");
  // The author's friends have their own share only; the others share the post's.
  if (!post.friends.contains(member) && strangers >= kPerPost) return QStringLiteral("评论已满");
  return {};
}

void noteWrite(Standin &standin, const QString &member, const Post &post) {
  if (member == post.author) return;
  RecentWrites::of(standin).note(member, Clock::instance().now());
}

QString stampNow() { return Clock::instance().currentDateTime().toString(kStampFormat); }

}  // namespace commentbounds
