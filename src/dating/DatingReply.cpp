/*
 * Starts requests and reads their replies without keeping any state. The three success checks
 * share datingSuccessOf() but differ in their rule: a "success" of 2 passes the detail check and
 * fails the list check. Readers test the type at each level before going deeper, so a malformed
 * reply ends as an empty value. The request methods build the parameters, hand the completion to
 * the shared client and return its WebRequest.
 */
#include "DatingReply.h"

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "Value.h"

namespace {
// A reply that is no object gives the same invalid QVariant as an object without the key, so the
// checks treat both alike.
QVariant datingSuccessOf(const QVariant &reply) {
  return Value::isMap(reply) ? reply.toMap().value(QStringLiteral("success")) : QVariant();
}
}  // namespace

bool DatingReply::listSucceeded(const QVariant &reply) { return Value::longLongValue(datingSuccessOf(reply)) == 1; }

bool DatingReply::detailSucceeded(const QVariant &reply) { return Value::longLongValue(datingSuccessOf(reply)) >= 1; }

bool DatingReply::attentionSucceeded(const QVariant &reply) { return Value::boolValue(datingSuccessOf(reply)); }

QVariantMap DatingReply::data(const QVariant &reply) {
  if (!Value::isMap(reply)) return {};
  const QVariant d = reply.toMap().value(QStringLiteral("data"));
  return Value::isMap(d) ? d.toMap() : QVariantMap();
}

QVariantList DatingReply::items(const QVariant &reply) {
  // data() already turns a bad reply into an empty map, so only "items" itself needs a type check
  // here.
  const QVariant list = data(reply).value(QStringLiteral("items"));
  QVariantList out;
  if (!Value::isList(list)) return out;
  for (const QVariant &v : list.toList())
    if (Value::isMap(v)) out.append(v);
  return out;
}

QString DatingReply::message(const QVariant &reply) {
  if (!Value::isMap(reply)) return {};
  return Value::text(reply.toMap().value(QStringLiteral("message")));
}

// No slash is put between the two, and the paths have none in front, so the host's address must
// end in one.
QString DatingReply::url(const char *path) { return HostConfig::datingHost() + QString::fromLatin1(path); }

WebRequest *DatingReply::searchTop(const QVariantMap &parameters, WebRequest::Completion completion) {
  return ApiHttpClient::sharedClient()->GET(url(kSearchTopPath), parameters, std::move(completion));
}

WebRequest *DatingReply::searchById(const QString &cruid, const QString &id, WebRequest::Completion completion) {
  const QVariantMap para{{QStringLiteral("cruid"), cruid}, {QStringLiteral("id"), id}};
  return ApiHttpClient::sharedClient()->GET(url(kSearchByIdPath), para, std::move(completion));
}

WebRequest *DatingReply::attention(const QString &cruid, const QString &id, const QString &type,
                                   WebRequest::Completion completion) {
  const QVariantMap para{{QStringLiteral("cruid"), cruid}, {QStringLiteral("id"), id}, {QStringLiteral("type"), type}};
  return ApiHttpClient::sharedClient()->POST(url(kAttentionPath), para, std::move(completion));
}

QString DatingProfile::avatarUrl(const QVariantMap &profile) {
  const QString path = Value::text(profile.value(QStringLiteral("HeadPortrait")));
  // Without this test a profile lacking a picture would yield the bare host address.
  return path.isEmpty() ? QString() : HostConfig::apiHost() + path;
}

QStringList DatingProfile::photoPaths(const QVariantMap &profile) {
  const QVariant img = profile.value(QStringLiteral("Img"));
  if (!Value::isString(img)) return {};
  // "a.jpg,,b.jpg" gives two paths; spaces around a piece are kept.
  return img.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString DatingProfile::photoUrl(const QString &path) { return HostConfig::imageHost() + path; }
