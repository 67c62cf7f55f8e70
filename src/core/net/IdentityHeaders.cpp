/*
 * Turns the stored session state into the ordered header fields of one request, reading the
 * preferences and the secure store anew on each call. The one-argument form only supplies the
 * clock time. NetWorkingManager::postWithURLString puts the valid fields on its request and takes
 * the sent token from the same list.
 */
#include "IdentityHeaders.h"
#include "Clock.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "Value.h"

QList<IdentityHeaders::Field> IdentityHeaders::compute(Way way, double now) {
  const Preferences &prefs = Preferences::standard();
  QList<Field> fields;
  // Stored values go out unchanged; an absent one removes the field.
  auto stored = [&](const char *header, const char *key) {
    const QVariant v = prefs.objectForKey(QString::fromLatin1(key));
    fields.append({QString::fromLatin1(header), v.isValid() ? QVariant(Value::str(v)) : QVariant()});
  };

  const QVariant record = prefs.objectForKey(QStringLiteral("userInfo"));
  const bool isRecord = Value::isMap(record);
  // Three cases: with no record "cu" goes out empty, a filled record gives its cruID, and an empty
  // map skips "cu", "bt", "at" and "lt" altogether.
  const bool emptyRecord = isRecord && record.toMap().isEmpty();
  if (!emptyRecord) {
    fields.append({QStringLiteral("cu"), isRecord ? Value::str(record.toMap().value(QStringLiteral("cruID")))
                                                  : QStringLiteral("")});
    stored("bt", "bt");
    stored("at", "at");
    fields.append({QStringLiteral("lt"), QStringLiteral("1")});
  }
  // The password is a secret: only its length leaves the secure store.
  const QString password = SecureStore::secret(QStringLiteral("pw"));
  fields.append({QStringLiteral("pl"), QString::number(password.size())});
  fields.append({QStringLiteral("pu"), Value::str(prefs.objectForKey(QStringLiteral("tempPhone")))});
  fields.append({QStringLiteral("ct"), QString::asprintf("%f", now)});
  const QVariant token = prefs.objectForKey(QStringLiteral("token"));
  // A single space stands for an absent token; SessionReplyWatch::noteReply trims it to empty and
  // so ignores the reply.
  fields.append({QStringLiteral("token"), token.isValid() ? Value::str(token) : QStringLiteral(" ")});
  if (way == Way::OneShot) {
    fields.append({QStringLiteral("key"), Value::str(prefs.objectForKey(QStringLiteral("keyValue")))});
    fields.append({QStringLiteral("Cuiv"), Value::str(prefs.objectForKey(QStringLiteral("iv")))});
  }
  stored("cct", "cct");
  return fields;
}

QList<IdentityHeaders::Field> IdentityHeaders::compute(Way way) { return compute(way, Clock::instance().now()); }
