/*
 * Builds the parameter maps of the pen-pal requests, sends them and reduces the replies to a flag,
 * a list of records or a ListReply. A caller makes the map with the matching method and hands it
 * to sendAction, drop or publish. The list request and the drop go through the handle the caller
 * passes, with a loading text; the rest goes through postShared to the shared client. Nothing is
 * kept between calls: the member's id and name are read from SessionStore when a map is built.
 */
#include "PenPalRequests.h"

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "SessionStore.h"
#include "Value.h"
#include "WebError.h"
#include "WebResponse.h"

namespace {
// Entries that are no maps are left out, so a map, a string and a map give two records and callers
// may use toMap() on each.
QVariantList penPalRecords(const QVariant &data) {
  QVariantList out;
  if (!Value::isList(data)) return out;
  for (const QVariant &v : data.toList())
    if (Value::isMap(v)) out << v;
  return out;
}

QString ownName() { return Value::str(SessionStore::userInfoRecord().value(QStringLiteral("sName"))); }

// The host and the path are joined with no separator added here. The paths sent this way start
// without a slash, unlike kListPath and kActionHandlePath, which go to the handle.
void postShared(const QString &path, const QVariantMap &para, std::function<void(const QVariant &, bool)> done) {
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + path, para,
                                      [done = std::move(done)](const QVariant &reply, const WebResponse &,
                                                               const WebError &error) {
                                        if (done) done(reply, !error.isError());
                                      });
}
}  // namespace

// When the test fails, data and tag stay empty, so a caller looks at ok first. A "Result" of 2
// passes actionSucceeded but fails here.
PenPalRequests::ListReply PenPalRequests::readList(const QVariant &reply, bool success) {
  ListReply r;
  const QVariantMap map = reply.toMap();
  r.ok = success && Value::isMap(reply) && Value::longLongValue(map.value(QStringLiteral("Result"))) == 1;
  if (!r.ok) return r;
  r.data = penPalRecords(map.value(QStringLiteral("Data")));
  r.tag = Value::str(map.value(QStringLiteral("Tag")));
  return r;
}

// Looser than readList: 1 and 2 pass, 0 and -1 fail, and so does a reply that is no map, whatever
// success says.
bool PenPalRequests::actionSucceeded(const QVariant &reply, bool success) {
  return success && Value::isMap(reply) && Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) >= 1;
}

void PenPalRequests::requestList(ApiRequestHandle *handle, const QVariantMap &para, const QString &loading,
                                 std::function<void(const ListReply &)> done) {
  handle->requestWithURL(kListPath, para, ApiRequestHandle::POST, QString(), loading, QString(),
                         [done = std::move(done)](const QVariant &reply, bool success) {
                           if (done) done(readList(reply, success));
                         });
}

// "CRUID" is the member who asks, "add_CRUID" the author of the declaration. The id is turned into
// text, while "add_Name" goes out as the record holds it.
QVariantMap PenPalRequests::askParameters(const QVariantMap &declaration) {
  return {{QStringLiteral("add_CRUID"), Value::str(declaration.value(QStringLiteral("CRUID")))},
          {QStringLiteral("actionType"), kActionAsk},
          {QStringLiteral("CRUID"), SessionStore::memberId()},
          {QStringLiteral("Name"), ownName()},
          {QStringLiteral("add_Name"), declaration.value(QStringLiteral("Name"))}};
}

// The roles are as in askParameters: "add_CRUID" is the other member, here the one whose request
// is answered.
QVariantMap PenPalRequests::answerParameters(const QVariantMap &request, bool accept) {
  return {{QStringLiteral("CRUID"), SessionStore::memberId()},
          {QStringLiteral("Name"), ownName()},
          {QStringLiteral("actionType"), kActionAnswer},
          {QStringLiteral("add_CRUID"), Value::str(request.value(QStringLiteral("CRUID")))},
          {QStringLiteral("add_Name"), request.value(QStringLiteral("Name"))},
          {QStringLiteral("dealResult"), accept ? kAccept : kIgnore}};
}

QVariantMap PenPalRequests::dropParameters(const QVariantMap &penFriend) {
  return {{QStringLiteral("CRUID"), SessionStore::memberId()},
          {QStringLiteral("actionType"), kActionDrop},
          {QStringLiteral("add_CRUID"), Value::str(penFriend.value(QStringLiteral("CRUID")))}};
}

QVariantMap PenPalRequests::deleteParameters() {
  return {{QStringLiteral("CRUID"), SessionStore::memberId()},
          {QStringLiteral("actionType"), kActionDelete},
          {QStringLiteral("add_CRUID"), QStringLiteral("0")}};
}

// One path serves asking, answering and deleting; the "actionType" in para tells them apart.
void PenPalRequests::sendAction(const QVariantMap &para, std::function<void(bool ok)> done) {
  postShared(kActionPath, para, [done = std::move(done)](const QVariant &reply, bool success) {
    if (done) done(actionSucceeded(reply, success));
  });
}

void PenPalRequests::drop(ApiRequestHandle *handle, const QVariantMap &para, std::function<void(bool ok)> done) {
  handle->requestWithURL(kActionHandlePath, para, ApiRequestHandle::POST, QString(), kDropping, QString(),
                         [done = std::move(done)](const QVariant &reply, bool success) {
                           if (done) done(actionSucceeded(reply, success));
                         });
}

QVariantMap PenPalRequests::publishParameters(const QString &title, const QString &text, const QString &address) {
  QVariantMap para{{QStringLiteral("CRUID"), SessionStore::memberId()},
                   {QStringLiteral("DatingDeclaration"), text},
                   {QStringLiteral("LastAddress"), address},
                   {QStringLiteral("Name"), ownName()},
                   {QStringLiteral("Title"), title}};
  // Five filled keys above and these eleven make the 16 parameters; the eleven are sent with an
  // empty text instead of being left out.
  for (const char *key : {"CreateTime", "ID", "LastTime", "WriteNumber", "img", "label", "writeLetter", "yl", "yl1",
                          "yl2", "yl3"})
    para.insert(QLatin1String(key), QString());
  return para;
}

void PenPalRequests::publish(const QVariantMap &para, std::function<void(bool ok)> done) {
  postShared(kPublishPath, para, [done = std::move(done)](const QVariant &reply, bool success) {
    if (done) done(actionSucceeded(reply, success));
  });
}

void PenPalRequests::loadRequests(std::function<void(bool ok, const QVariantList &requests)> done) {
  // This key is lower case, unlike the "CRUID" of the actions.
  const QVariantMap para{{QStringLiteral("cruid"), SessionStore::memberId()}};
  postShared(kRequestsPath, para, [done = std::move(done)](const QVariant &reply, bool success) {
    if (!done) return;
    // A failure gives false and no records. A good reply whose "Data" is no list gives true and an
    // empty list, so done can tell the two apart.
    if (!actionSucceeded(reply, success)) return done(false, {});
    done(true, penPalRecords(reply.toMap().value(QStringLiteral("Data"))));
  });
}

// Missing and null ids are ruled out first, because Value::str gives a missing value a text too,
// "(null)", which is no id to compare.
bool PenPalRequests::isOwn(const QVariant &cruid) {
  const QString own = SessionStore::memberId();
  return !Value::isMissing(cruid) && !Value::isNull(cruid) && Value::str(cruid) == own;
}
