/*
 * Reads a post record, keyed by the host's field names, into the item model of a feed row. List
 * fields may arrive as real lists or as JSON text; jsonList() evens that out, so messageBody() can
 * take the liker names and look for the member's own id in the same way.
 */
#include "StatusPostItem.h"

#include "JsonText.h"
#include "Value.h"

QStringList StatusPostItem::pictures(const QVariant &imgs) {
  QStringList out;
  if (!Value::isString(imgs)) return out;
  // Blank pieces are skipped after trimming: "a.png, ,b.png," gives "a.png" and "b.png".
  for (const QString &piece : imgs.toString().split(QLatin1Char(',')))
    if (!piece.trimmed().isEmpty()) out << piece.trimmed();
  return out;
}

QVariantList StatusPostItem::jsonList(const QVariant &field) {
  if (Value::isList(field)) return field.toList();
  if (!Value::isString(field)) return {};
  const QVariant parsed = JsonText::parseText(field.toString());
  return Value::isList(parsed) ? parsed.toList() : QVariantList();
}

bool StatusPostItem::listHasMember(const QVariantList &list, const QString &memberId) {
  // Without this, an empty id would match an entry whose "CRUID" reads as empty text, and the post
  // would show as liked by nobody in particular.
  if (memberId.isEmpty()) return false;
  for (const QVariant &entry : list)
    if (Value::text(entry.toMap().value(QStringLiteral("CRUID"))) == memberId) return true;
  return false;
}

qint64 StatusPostItem::despise(const QVariantMap &record) {
  return Value::longLongValue(record.value(QStringLiteral("Despise")));
}

WFMessageBodyPtr StatusPostItem::messageBody(const QVariantMap &record, const QString &ownId, const QString &apiHost) {
  auto body = std::make_shared<WFMessageBody>();
  body->posterContent = Value::text(record.value(QStringLiteral("Content")));
  body->posterPostImage = pictures(record.value(QStringLiteral("Imgs")));
  // The host is put in front unconditionally, so a record with an empty "HeadImg" still gives a
  // non-empty text, the bare host address.
  body->posterImgstr = apiHost + Value::text(record.value(QStringLiteral("HeadImg")));
  body->posterID = Value::str(record.value(QStringLiteral("fbz_ID")));
  body->posterName = Value::text(record.value(QStringLiteral("fbz_Name")));
  body->posterIntro = Value::text(record.value(QStringLiteral("Time")));
  const QVariantList likers = jsonList(record.value(QStringLiteral("yl0")));
  // The newest liker first.
  for (qsizetype i = likers.size() - 1; i >= 0; --i)
    body->posterFavour << Value::text(likers.at(i).toMap().value(QStringLiteral("CRUName")));
  // Both flags depend on ownId, so a model is right only for the member it was made for.
  body->isFavour = listHasMember(likers, ownId);
  body->isSteped = listHasMember(jsonList(record.value(QStringLiteral("yl13"))), ownId);
  body->showState = 0;
  return body;
}
