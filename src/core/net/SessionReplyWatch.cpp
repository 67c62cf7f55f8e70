/*
 * Tells the one registered listener when a reply reports the end of the session the app still
 * holds. noteReply drops a reply at the first test it fails, and without a listener nothing
 * happens.
 */
#include "SessionReplyWatch.h"
#include "Preferences.h"
#include "Value.h"
#include <QUrl>

namespace {
std::function<void()> &listener() {
  static std::function<void()> l;
  return l;
}
}  // namespace

void SessionReplyWatch::setListener(std::function<void()> l) { listener() = std::move(l); }

void SessionReplyWatch::noteReply(const QString &address, const QString &sentToken, const QVariant &reply) {
  if (!Value::isMap(reply) || Value::intValue(reply.toMap().value(QStringLiteral("Result"))) != kSessionEndedResult)
    return;
  // Only the path is compared, so a query after it makes no difference.
  if (QUrl(address).path().endsWith(QLatin1String("Account/App_Login1"), Qt::CaseInsensitive)) return;
  const QString sent = sentToken.trimmed();
  const QVariant stored = Preferences::standard().objectForKey(QStringLiteral("token"));
  const QString held = stored.isValid() ? Value::str(stored).trimmed() : QString();
  if (sent.isEmpty() || sent != held) return;
  if (listener()) listener()();
}
