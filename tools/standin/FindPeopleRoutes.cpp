// Finding people: one member by phone or ID-card number
// ("mobile/InstantMessaging/AddFriends"), the address book's numbers matched
// with members ("api/ViewData/MachContacts_app"), the follow lists
// ("API/GetCloseLyData", from the follows "API/ActioncloselyUser" keeps),
// members near a point ("API/GetPeopleNearby", from the reported "points")
// and the six privacy switches ("API/UpdateUserSecurity"). Each answers only
// the member of the session token, in his own name.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <httplib.h>
#include <optional>
#include <vector>

#include "AccountRoutes.h"
#include "ImAccountBook.h"
#include "ProfileRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "WholeText.h"

namespace findpeopleroutes {

// Answers five POST requests out of the stored documents for members, follows and points. Each
// handler first turns the session token into a member id, then checks its parameters, and only
// then reads the store and builds the reply. Member records are keyed by phone while follows and
// points are keyed by member id, so the follow and nearby answers join them through recordsById.
// Only handleSecurity writes, and three of the other handlers read the switches it keeps before
// they show a member.
const QString kFollowsDocument = QStringLiteral("follows");
const QString kPointsDocument = QStringLiteral("points");
// How far a member may be to count as nearby, and how many are answered.
constexpr double kNearbyRadiusMetres = 10000;
constexpr int kNearbyLimit = 100;
// More numbers than any address book holds are refused, not matched.
constexpr int kMaxMatchedPhones = 20000;

// Going through QVariant gives the same text for an id stored as a number or as a string;
// toString() on a numeric JSON value would give an empty string.
QString idText(const QJsonValue &v) { return v.toVariant().toString(); }

// The handlers take an empty result as no valid session and must test it before using it as an id.
QString sessionMember(Standin &standin, const httplib::Request &req) {
  return AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
}

// Takes only the response because registerFindPeopleRoutes also hands it to Post as it stands.
void replyExpired(httplib::Response &res) { reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录")); }

// Maps phone to an entry whose "record" holds the member's fields. A missing document or key comes
// out as an empty object, so callers can loop or look up without a check.
QJsonObject byPhone(const StandinStore &store) { return store.document(kMembers).value(kByPhone).toObject(); }

// Every member record by id, in one pass over the phone index.
QHash<QString, QJsonObject> recordsById(const StandinStore &store) {
  // Built once per request so that each later lookup by id is a hash access and not another walk
  // over the phones. Should two entries carry the same id, the later phone in key order wins.
  QHash<QString, QJsonObject> out;
  const QJsonObject all = byPhone(store);
  for (auto it = all.begin(); it != all.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    out.insert(idText(record.value(QStringLiteral("cruID"))), record);
  }
  return out;
}

// Missing, null and empty fields all become JSON null; a number such as 5 becomes the text "5".
QJsonValue textOrNull(const QJsonObject &record, const char *key) {
  const QString s = record.value(QLatin1String(key)).toVariant().toString();
  return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// Only a stored 0, as text or number, counts as off. A record that lacks the switch counts as on,
// so members are findable until they opt out.
bool switchOff(const QJsonObject &record, const char *key) {
  return record.value(QLatin1String(key)).toVariant().toString() == QLatin1String("0");
}

// ---- AddFriends ----

void handleAddFriends(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = sessionMember(standin, req);
  if (member.isEmpty()) return replyExpired(res);
  const QString phone = param(req, "phone").trimmed();
  const QString code = param(req, "code").trimmed();
  // The phone wins when both parameters are sent, and this flag later picks the privacy switch
  // that applies.
  const bool byPhoneSearch = !phone.isEmpty();
  if (!byPhoneSearch && code.isEmpty()) return reply(res, -1, QStringLiteral("参数错误"));
  QJsonObject found;
  if (byPhoneSearch) {
    found = byPhone(standin.store()).value(phone).toObject().value(QStringLiteral("record")).toObject();
  } else {
    const QJsonObject all = byPhone(standin.store());
    // ID numbers have no index, so this walks the phones in key order and stops at the first
    // match.
    for (auto it = all.begin(); it != all.end() && found.isEmpty(); ++it) {
      const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
      if (ProfileRoutes::sameIdNumber(record.value(QStringLiteral("sCode")).toString(), code)) found = record;
    }
  }
  if (found.isEmpty()) return reply(res, -6, QStringLiteral("没有找到该用户"));
  // Only the switch for the way of searching counts: with isPhoneSearch "1" and isCodeSearch "0" a
  // member is found by phone but refused by ID number. The test comes after the not-found one
  // because an empty record would pass as switched on.
  if (switchOff(found, byPhoneSearch ? "isPhoneSearch" : "isCodeSearch"))
    return reply(res, -19, QStringLiteral("该用户禁止别人搜索到他"));
  const QString cruID = idText(found.value(QStringLiteral("cruID")));
  // A member who has not completed his profile has no name to show.
  const bool complete = found.value(QStringLiteral("isOver")).toVariant().toInt() == 1;
  const QJsonObject data{{"cruID", cruID},
                         {"yl2", textOrNull(found, "yl2")},
                         {"yl3", complete ? textOrNull(found, "yl3") : QJsonValue(QJsonValue::Null)},
                         {"HXstate", standin.accounts().exists(cruID) ? 1 : 0}};
  reply(res, 1, QString(), data);
}

// ---- MachContacts_app ----

void handleMatchContacts(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = sessionMember(standin, req);
  // The cruid sent must be the token's own member; a mismatch is answered like an expired session.
  if (member.isEmpty() || param(req, "cruid").trimmed() != member) return replyExpired(res);
  const QString phonesText = param(req, "phones");
  // Splitting an empty text would give one empty entry and so one bogus row in the answer; no
  // phones must give an empty list.
  const QStringList phones = phonesText.isEmpty() ? QStringList() : phonesText.split(QLatin1Char(','));
  if (phones.size() > kMaxMatchedPhones) return reply(res, -1, QStringLiteral("号码过多"));
  const QString idsText = param(req, "ids");
  const QStringList friendIds = idsText.isEmpty() ? QStringList() : idsText.split(QLatin1Char(','));
  const QSet<QString> friends(friendIds.begin(), friendIds.end());
  // Read once before the loop, which may run 20000 times.
  const QJsonObject all = byPhone(standin.store());
  QJsonArray data;
  for (const QString &raw : phones) {
    const QString phone = raw.trimmed();
    const QJsonObject record = all.value(phone).toObject().value(QStringLiteral("record")).toObject();
    // A member who switched off being found by phone answers as a non-member.
    if (record.isEmpty() || switchOff(record, "isPhoneSearch")) {
      // Every number sent gets a row, in the order sent and with repeats kept. Here CRUID is the
      // number 0, while a member's row carries it as text.
      data.append(QJsonObject{{"Name", ""}, {"Phone", phone}, {"HeadImg", QJsonValue::Null}, {"CRUID", 0}, {"sState", 3}});
      continue;
    }
    const QString cruID = idText(record.value(QStringLiteral("cruID")));
    // The friends come from the ids in the request, not from the store: a member whose id is among
    // them gets sState 2, any other member 1.
    data.append(QJsonObject{{"Name", record.value(QStringLiteral("yl3")).toString()},
                            {"Phone", phone},
                            {"HeadImg", textOrNull(record, "yl2")},
                            {"CRUID", cruID},
                            {"sState", friends.contains(cruID) ? 2 : 1}});
  }
  reply(res, 1, QString(), data);
}

// ---- GetCloseLyData ----

void handleFollowLists(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = sessionMember(standin, req);
  if (member.isEmpty() || param(req, "cruid").trimmed() != member) return replyExpired(res);
  const QString type = param(req, "type");
  if (type != QLatin1String("1") && type != QLatin1String("2")) return reply(res, -1, QStringLiteral("参数错误"));
  const QJsonObject follows = standin.store().document(kFollowsDocument);
  const QJsonArray mine = follows.value(member).toArray();
  QStringList ids;
  // Type "1" keeps the stored order of the member's own list. Type "2" has no list of its own, so
  // it scans everyone's follows and comes out in order of the followers' ids.
  if (type == QLatin1String("1")) {
    for (const QJsonValue &v : mine) ids << v.toString();
  } else {
    for (auto it = follows.begin(); it != follows.end(); ++it)
      if (it.value().toArray().contains(QJsonValue(member))) ids << it.key();
  }
  const QHash<QString, QJsonObject> records = recordsById(standin.store());
  QJsonArray data;
  for (const QString &id : ids) {
    const QJsonObject record = records.value(id);
    // A followed id whose member record is gone is left out of the answer.
    if (record.isEmpty()) continue;
    // For type "1" this is true for each id, so the relation is "3" or "1"; for type "2" followsMe
    // is, so it is "3" or "0".
    const bool iFollow = mine.contains(QJsonValue(id));
    const bool followsMe = follows.value(id).toArray().contains(QJsonValue(member));
    // "3" both ways, "1" only the member follows, "0" only the other does.
    const QString relation = iFollow && followsMe ? QStringLiteral("3") : iFollow ? QStringLiteral("1") : QStringLiteral("0");
    data.append(QJsonObject{{"cruID", id},
                            {"yl3", textOrNull(record, "yl3")},
                            {"yl2", textOrNull(record, "yl2")},
                            {"yl4", record.value(QStringLiteral("sex")).toVariant().toString()},
                            {"yl5", relation},
                            {"yl6", record.value(QStringLiteral("yhzhdf_Total")).toInt()}});
  }
  reply(res, 1, QString(), data);
}

// ---- GetPeopleNearby ----

std::optional<double> decimal(const QString &text) {
  // Static, so the pattern is built once. It has no exponent or plus sign, but three digits let
  // "200" through, so the caller must still check the range.
  static const QRegularExpression pattern = wholeTextPattern(QStringLiteral("-?\\d{1,3}(\\.\\d{1,12})?"));
  if (!pattern.match(text.trimmed()).hasMatch()) return std::nullopt;
  return text.trimmed().toDouble();
}

// Haversine distance on a sphere, with the arguments in degrees. One degree of latitude comes to
// about 111195 metres, so 0.09 degrees, about 10008 metres, already lies outside the nearby
// radius.
double metresBetween(double lat1, double lng1, double lat2, double lng2) {
  constexpr double kEarthRadius = 6371000;
  constexpr double kRad = M_PI / 180;
  const double dLat = (lat2 - lat1) * kRad, dLng = (lng2 - lng1) * kRad;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Below a kilometre the distance is rounded to tens of metres, above it to a tenth of a kilometre:
// 347 gives "350米" and 2340 gives "2.3公里".
QString distanceText(double metres) {
  if (metres < 1000) return QStringLiteral("%1米").arg(qRound(metres / 10) * 10);
  return QStringLiteral("%1公里").arg(metres / 1000, 0, 'f', 1);
}

void handleNearby(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = sessionMember(standin, req);
  if (member.isEmpty()) return replyExpired(res);
  const QStringList point = param(req, "point").split(QLatin1Char(','));
  // Longitude comes first: "116.4,39.9" is longitude 116.4 and latitude 39.9. Any count of parts
  // but two leaves both unset, which the next test refuses.
  const std::optional<double> lng = point.size() == 2 ? decimal(point[0]) : std::nullopt;
  const std::optional<double> lat = point.size() == 2 ? decimal(point[1]) : std::nullopt;
  if (!lat || !lng || *lat < -90 || *lat > 90 || *lng < -180 || *lng > 180)
    return reply(res, -1, QStringLiteral("位置信息无效"));
  const QJsonObject points = standin.store().document(kPointsDocument);
  const QHash<QString, QJsonObject> records = recordsById(standin.store());
  std::vector<std::pair<double, QJsonObject>> near;
  for (auto it = points.begin(); it != points.end(); ++it) {
    const QJsonObject record = records.value(it.key());
    if (record.isEmpty() || switchOff(record, "isPeopleNearby")) continue;
    const QJsonObject at = it.value().toObject();
    const double metres = metresBetween(*lat, *lng, at.value("lat").toDouble(), at.value("lng").toDouble());
    if (metres > kNearbyRadiusMetres) continue;
    near.emplace_back(metres, QJsonObject{{"CRUID", it.key()},
                                          {"Name", textOrNull(record, "yl3")},
                                          {"HeadImg", textOrNull(record, "yl2")},
                                          {"Apart", distanceText(metres)}});
  }
  // Stable, so members at equal distance stay in the id order of the points document and repeated
  // requests agree.
  std::stable_sort(near.begin(), near.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QJsonArray data;
  // The limit is applied after sorting, so the nearest hundred are kept and not the hundred lowest
  // ids.
  for (size_t i = 0; i < near.size() && i < size_t(kNearbyLimit); ++i) data.append(near[i].second);
  reply(res, 1, QString(), data);
}

// ---- UpdateUserSecurity ----

void handleSecurity(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = sessionMember(standin, req);
  if (member.isEmpty()) return replyExpired(res);
  const QString name = param(req, "c_r_u_name").trimmed();
  bool updated = false;
  // The callback returns true only when it has changed the document. The session is resolved
  // before it, and the flag updated carries out whether the member was found and named correctly.
  const bool stored = standin.store().update(kMembers, [&](QJsonObject &doc) {
    QJsonObject all = doc.value(kByPhone).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
      QJsonObject entry = it.value().toObject();
      QJsonObject record = entry.value(QStringLiteral("record")).toObject();
      if (idText(record.value(QStringLiteral("cruID"))) != member) continue;
      // Only the member's own phone names him.
      if (name.isEmpty() || record.value(QStringLiteral("sPhone")).toString() != name) return false;
      // A switch sent as anything but "0" or "1" ("(null)") stays as it is.
      for (const char *key :
           {"isPhoneSearch", "isCodeSearch", "isShowCredit", "isFaceSearch", "isNewMsgAlert", "isPeopleNearby"}) {
        const QString v = param(req, key);
        if (v == QLatin1String("0") || v == QLatin1String("1")) record.insert(QLatin1String(key), v);
      }
      // The JSON values taken above are copies, so the change must be put back from the inside
      // out: record into entry, entry into the phone index, index into the document. Leaving out
      // one step would lose the new switches.
      entry.insert(QStringLiteral("record"), record);
      it.value() = entry;
      doc.insert(kByPhone, all);
      updated = true;
      return true;
    }
    return false;
  });
  // A wrong name and a failed store give the same answer. A request with no usable switch value
  // still counts as updated, since the record is written back unchanged.
  if (!updated) return reply(res, 0, QStringLiteral("设置失败"));
  if (!stored) return reply(res, 0, QStringLiteral("设置失败"));
  reply(res, 1, QStringLiteral("设置成功"));
}

}  // namespace findpeopleroutes

void registerFindPeopleRoutes(Standin &standin) {
  // The handler pointer is captured by value because this parameter is gone when a request
  // arrives; standin is held by reference and must outlive the routes.
  const auto route = [&standin](const char *path, void (*handler)(Standin &, const httplib::Request &,
                                                                  httplib::Response &)) {
    standin.http().Post(Standin::apiPrefix() + path, findpeopleroutes::replyExpired,
                        [&standin, handler](const httplib::Request &req, httplib::Response &res) {
                          handler(standin, req, res);
                        });
  };
  route("mobile/InstantMessaging/AddFriends", findpeopleroutes::handleAddFriends);
  route("api/ViewData/MachContacts_app", findpeopleroutes::handleMatchContacts);
  route("API/GetCloseLyData", findpeopleroutes::handleFollowLists);
  route("API/GetPeopleNearby", findpeopleroutes::handleNearby);
  route("API/UpdateUserSecurity", findpeopleroutes::handleSecurity);
}
