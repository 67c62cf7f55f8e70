#include "CommentBounds.h"

#include <QDateTime>

#include "Clock.h"

namespace commentbounds {

namespace {
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr double kMinute = 60;

// A stored time of the host's clock in seconds since 1970; 0 when it does not read.
double commentSeconds(const QString &stamp) {
  const QDateTime local = QDateTime::fromString(stamp, kStampFormat);
  if (!local.isValid()) return 0;
  return double(QDateTime(local.date(), local.time(), Clock::instance().timeZone()).toSecsSinceEpoch());
}
}  // namespace

QString refusal(const QList<Written> &comments, const QString &member, const QString &author) {
  int own = 0, others = 0;
  for (const Written &c : comments) {
    own += c.writer == member;
    others += c.writer != author;
  }
  if (member == author) return own >= kPerPost ? QStringLiteral("评论已满") : QString();
  if (own >= kPerMember) return QStringLiteral("您的评论已达上限");
  // Only the member's own times are read: a hundred at most.
  const double now = Clock::instance().now();
  int lastMinute = 0;
  for (const Written &c : comments) {
    if (c.writer != member) continue;
    const double at = c.at > 0 ? c.at : commentSeconds(c.stamp);
    // A time far ahead of the clock (set back since) holds nobody back.
    lastMinute += at > now - kMinute && at <= now + kMinute;
  }
  if (lastMinute >= kPerMinute) return QStringLiteral("评论太频繁，请稍后再试");
  if (others >= kPerPost) return QStringLiteral("评论已满");
  return {};
}

QString stampNow() { return Clock::instance().currentDateTime().toString(kStampFormat); }

}  // namespace commentbounds
