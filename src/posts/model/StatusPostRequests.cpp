/*
 * Sends the member's actions on a post to the API host, joining a path to the host's base address
 * and posting the parameters. Likes and their removal go through the shared ApiHttpClient;
 * dislikes and deletions go through NetWorkingManager, whose success and failure callbacks are
 * folded into one done(reply, ok). The member's id and name are read from the session at the time
 * of the call, so nothing is kept here between requests.
 */
#include "StatusPostRequests.h"

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "NetWorkingManager.h"
#include "SessionStore.h"
#include "Value.h"

// The base address ends in "/": these two go out with two slashes, as the
// host has always been asked.
const QString StatusPostRequests::kLikePath = QStringLiteral("/API/AddSincerityRingZan");
const QString StatusPostRequests::kUnlikePath = QStringLiteral("/API/DeleteSincerityRingZan");
// From here on the paths have no leading slash, as the base address already ends in one.
const QString StatusPostRequests::kDespisePath = QStringLiteral("api/ViewData/DespiseAction");
const QString StatusPostRequests::kDeletePostPath = QStringLiteral("API/DeleteSincerityRing");
const QString StatusPostRequests::kListPath = QStringLiteral("api/ViewData/GetSincerityRings_All");

QString StatusPostRequests::ownId() { return SessionStore::memberId(); }

QString StatusPostRequests::ownName() {
  return Value::text(SessionStore::userInfoRecord().value(QStringLiteral("sName")));
}

void StatusPostRequests::like(const QString &postId, std::function<void()> done) {
  const QVariantMap params{{QStringLiteral("srID"), postId},
                           {QStringLiteral("sState"), QStringLiteral("1")},
                           {QStringLiteral("CRUID"), ownId()},
                           {QStringLiteral("CRUName"), ownName()}};
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + kLikePath, params,
                                      [done](const QVariant &, const WebResponse &, const WebError &) {
                                        // The default done is an empty function, and calling that
                                        // would throw.
                                        if (done) done();
                                      });
}

void StatusPostRequests::unlike(const QString &postId) {
  // The keys differ between the requests: the post is "srID" in a like but "id" here, and the
  // member "CRUID" there but "cruid" here. They cannot be built by one shared helper without
  // keeping these spellings.
  const QVariantMap params{{QStringLiteral("id"), postId}, {QStringLiteral("cruid"), ownId()}};
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + kUnlikePath, params,
                                      [](const QVariant &, const WebResponse &, const WebError &) {});
}

void StatusPostRequests::despise(const QString &postId, bool dislike,
                                 std::function<void(const QVariant &reply, bool ok)> done) {
  const QVariantMap params{{QStringLiteral("srID"), postId},
                           {QStringLiteral("cruid"), ownId()},
                           {QStringLiteral("type"), dislike ? QStringLiteral("1") : QStringLiteral("2")}};
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + kDespisePath, params,
      [done](const QVariant &reply) {
        // ok says only that the request came back through the success callback. Whether the host
        // accepted the action has to be read from the reply.
        if (done) done(reply, true);
      },
      [done](const WebError &) {
        if (done) done(QVariant(), false);
      });
}

// Reports like despise(): the parsed reply with true, or an invalid value with false, so a caller
// should test ok before reading the reply.
void StatusPostRequests::deletePost(const QString &postId, std::function<void(const QVariant &reply, bool ok)> done) {
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + kDeletePostPath, {{QStringLiteral("ID"), postId}},
      [done](const QVariant &reply) {
        if (done) done(reply, true);
      },
      [done](const WebError &) {
        if (done) done(QVariant(), false);
      });
}
