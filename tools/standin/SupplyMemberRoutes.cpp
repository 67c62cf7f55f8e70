// The member's own posts ("/API/GetMyGongandXu"), deleting one of them
// ("/API/ActionGongXu"), the favourites (`type` "4" of the supply list) and
// the posts pushed to the member ("/API/GetDataByTUIJian": the newest posts
// of others near the member's last reported position). Every route answers
// only the member of the session token, in their own name.
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <httplib.h>
#include <optional>
#include <vector>

#include "AccountRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "WholeText.h"

namespace supplymemberroutes {

constexpr int kPageSize = 20;
// Keeps the offset in pageOf small: the last page starts at (100000 - 1) * 20 = 1999980.
constexpr qint64 kMaxPage = 100000;
// How far from the member's last position a pushed post may be.
constexpr double kPushRadiusMetres = 5000;
const QString kPointsDocument = QStringLiteral("points");

// Gives a page from 1 to kMaxPage, or nothing for any other text: "0", "100001" and an empty
// parameter are all refused. At most nine digits pass the pattern, so the conversion cannot
// overflow.
std::optional<qint64> pageNumber(const QString &text) {
  static const QRegularExpression digits = wholeTextPattern(QStringLiteral("\\d{1,9}"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  const qint64 v = text.toLongLong();
  if (v < 1 || v > kMaxPage) return std::nullopt;
  return v;
}

QString idOf(const QJsonObject &post) { return post.value(QStringLiteral("ID")).toVariant().toString(); }
QString posterOf(const QJsonObject &post) { return post.value(QStringLiteral("CRUID")).toVariant().toString(); }
// Any other "yl1", a missing one included, counts as demand, so every post falls into exactly one
// of the two kinds.
bool isSupplyPost(const QJsonObject &post) { return post.value(QStringLiteral("yl1")).toInt() == 1; }

// The member of the session token when "cruid" names them; empty otherwise.
QString actingMember(Standin &standin, const httplib::Request &req) {
  // The token is trimmed but "cruid" has to match exactly. Callers treat the empty result as an
  // expired session and must stop there, before they read or change anything for the member.
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "cruid") != member) return {};
  return member;
}

// Serves both the handlers below and the route registration, so a lapsed session gets the same
// answer from either.
void replyExpired(httplib::Response &res) { reply(res, -44, QStringLiteral("登录已失效，请重新登录")); }

// One page of already ordered posts, answered as the API sends them.
QJsonArray pageOf(const StandinStore &store, const std::vector<QJsonObject> &posts, qint64 page) {
  QJsonArray data;
  const QHash<QString, QJsonValue> avatars = supplykit::posterAvatars(store);
  // Pages count from 1, so page 3 covers indexes 40 to 59. The page must come from pageNumber: a 0
  // would wrap around in the unsigned arithmetic. A page past the end gives an empty array, not an
  // error.
  const size_t first = size_t(page - 1) * kPageSize;
  for (size_t i = first; i < posts.size() && i < first + kPageSize; ++i)
    data.append(supplykit::answeredPost(posts[i], avatars));
  return data;
}

// The stable sort keeps posts of the same second in their stored order, so that they don't swap
// places between one page request and the next. A post without "createdAt" counts as 0 and goes
// last.
void sortNewestFirst(std::vector<QJsonObject> &posts) {
  std::stable_sort(posts.begin(), posts.end(), [](const QJsonObject &a, const QJsonObject &b) {
    return a.value(QStringLiteral("createdAt")).toDouble() > b.value(QStringLiteral("createdAt")).toDouble();
  });
}

QJsonArray allPosts(const StandinStore &store) {
  return store.document(supplykit::kSupplyDocument).value(QStringLiteral("posts")).toArray();
}

// Filters the whole posts document down to the member's posts of one kind, and only then sorts and
// cuts the page. Paging before the filter would give short or empty pages.
void handleMyPosts(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = actingMember(standin, req);
  if (member.isEmpty()) return replyExpired(res);
  const QString type = param(req, "type");
  const auto page = pageNumber(param(req, "pageindex"));
  if ((type != "1" && type != "2") || !page) return reply(res, 0, QStringLiteral("查询条件无效"));
  const bool supply = type == "1";
  std::vector<QJsonObject> mine;
  for (const QJsonValue &v : allPosts(standin.store())) {
    const QJsonObject post = v.toObject();
    if (posterOf(post) == member && isSupplyPost(post) == supply) mine.push_back(post);
  }
  sortNewestFirst(mine);
  reply(res, 1, QString(), pageOf(standin.store(), mine, *page));
}

// Deletes in two steps: the checks on a first read choose the message for the member, then the
// update finds the post again and removes it. Only the posts document changes here; a favourite
// that still names the post is skipped by answerFavourites.
void handleAction(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = actingMember(standin, req);
  if (member.isEmpty()) return replyExpired(res);
  if (param(req, "action") != "1") return reply(res, 0, QStringLiteral("操作无效"));
  const QString postId = param(req, "gxid").trimmed();
  const QJsonObject post = supplykit::storedPost(standin.store(), postId);
  if (post.isEmpty()) return reply(res, 0, QStringLiteral("供需信息不存在"));
  if (posterOf(post) != member) return reply(res, 0, QStringLiteral("只能删除自己发布的供需"));
  const bool removed = standin.store().update(supplykit::kSupplyDocument, [&](QJsonObject &doc) {
    QJsonArray posts = doc.value(QStringLiteral("posts")).toArray();
    for (qsizetype i = 0; i < posts.size(); ++i) {
      const QJsonObject p = posts.at(i).toObject();
      // Id and poster are both tested again, because the document may have changed since the
      // checks above. If the post has gone in the meantime, the update returns false and the
      // member is told that it doesn't exist.
      if (idOf(p) == postId && posterOf(p) == member) {
        posts.removeAt(i);
        // `posts` is a copy of the array, so the removal takes effect only once it is put back.
        // Returning at once also means the loop never goes on over shifted indexes.
        doc.insert(QStringLiteral("posts"), posts);
        return true;
      }
    }
    return false;
  });
  if (!removed) return reply(res, 0, QStringLiteral("供需信息不存在"));
  reply(res, 1, QStringLiteral("删除成功"));
}

double metresApart(double lat1, double lng1, double lat2, double lng2) {
  constexpr double kEarthRadius = 6371000.0;
  constexpr double kRad = M_PI / 180.0;
  const double dLat = (lat2 - lat1) * kRad, dLng = (lng2 - lng1) * kRad;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
  // Rounding can lift the root just above 1 for points on opposite sides of the globe; asin would
  // then give NaN, hence the cap.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

void handlePushed(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = actingMember(standin, req);
  if (member.isEmpty()) return replyExpired(res);
  const auto page = pageNumber(param(req, "PageIndex"));
  if (!page) return reply(res, 0, QStringLiteral("查询条件无效"));
  // A member without an entry gives an empty object, which fails the number test below and ends in
  // a successful answer with an empty list.
  const QJsonObject point = standin.store().document(kPointsDocument).value(member).toObject();
  std::vector<QJsonObject> near;
  // No reported position: nothing is near.
  if (point.value(QStringLiteral("lat")).isDouble() && point.value(QStringLiteral("lng")).isDouble()) {
    const double lat = point.value(QStringLiteral("lat")).toDouble(), lng = point.value(QStringLiteral("lng")).toDouble();
    for (const QJsonValue &v : allPosts(standin.store())) {
      const QJsonObject post = v.toObject();
      if (posterOf(post) == member) continue;
      const QJsonValue plat = post.value(QStringLiteral("lat")), plng = post.value(QStringLiteral("lng"));
      // Without this test a post with no coordinates would read as latitude 0, longitude 0 and be
      // measured from there.
      if (!plat.isDouble() || !plng.isDouble()) continue;
      // The limit is inclusive: a post at exactly 5000 m is still pushed.
      if (metresApart(lat, lng, plat.toDouble(), plng.toDouble()) <= kPushRadiusMetres) near.push_back(post);
    }
  }
  sortNewestFirst(near);
  reply(res, 1, QString(), pageOf(standin.store(), near, *page));
}

}  // namespace supplymemberroutes

namespace supplykit {

// "tType" "1" keeps supply posts, "2" demand posts and "3" both. There is no sort by posting time:
// collectedPostIds already gives the order of collecting, because setCollected puts new ids at the
// front.
void answerFavourites(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res) {
  const QString kind = param(req, "tType");
  const auto page = supplymemberroutes::pageNumber(param(req, "pageIndex"));
  if ((kind != "1" && kind != "2" && kind != "3") || !page) return reply(res, 0, QStringLiteral("查询条件无效"));
  // Latest collected first; a post deleted since is left out.
  std::vector<QJsonObject> kept;
  for (const QString &id : collectedPostIds(standin.store(), member)) {
    const QJsonObject post = storedPost(standin.store(), id);
    // Skipped before paging, so deleted posts leave no gaps in a page.
    if (post.isEmpty()) continue;
    const bool supply = supplymemberroutes::isSupplyPost(post);
    if ((kind == "1" && !supply) || (kind == "2" && supply)) continue;
    kept.push_back(post);
  }
  reply(res, 1, QString(), supplymemberroutes::pageOf(standin.store(), kept, *page));
}

}  // namespace supplykit

void registerSupplyMemberRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  // Turns a plain handler function into a route callback. The callback holds `standin` by
  // reference, so the Standin must outlive the routes; the function pointer is copied, as
  // `handler` itself ends with this call.
  auto bind = [&standin](void (*handler)(Standin &, const httplib::Request &, httplib::Response &)) {
    return [&standin, handler](const httplib::Request &req, httplib::Response &res) { handler(standin, req, res); };
  };
  postBothSpellings(standin.http(), prefix, "API/GetMyGongandXu", supplymemberroutes::replyExpired, bind(&supplymemberroutes::handleMyPosts));
  postBothSpellings(standin.http(), prefix, "API/ActionGongXu", supplymemberroutes::replyExpired, bind(&supplymemberroutes::handleAction));
  postBothSpellings(standin.http(), prefix, "API/GetDataByTUIJian", supplymemberroutes::replyExpired, bind(&supplymemberroutes::handlePushed));
}
