/*
 * Reads fields out of the server's post maps, builds the query for the home list and unpacks the
 * reply to it. Posts stay untyped maps throughout, so a caller works with the same keys the server
 * sent. Nothing here sends a request or keeps state beyond constants.
 */
#include "SupplyDemandPost.h"

#include "SupplyViewKit.h"
#include "Value.h"

QString SupplyDemandPost::text(const QVariantMap &post, const QString &key) {
  return SupplyViewKit::text(post.value(key));
}

bool SupplyDemandPost::isSupply(const QVariantMap &post) { return Value::intValue(post.value(QStringLiteral("yl1"))) == 1; }

bool SupplyDemandPost::isNullOrMissing(const QVariantMap &post, const QString &key) {
  return SupplyViewKit::isAbsent(post.value(key));
}

const QString SupplyDemandQuery::kHomePath = QStringLiteral("/api/ViewData/Get_SupplyDemand");
const QString SupplyDemandQuery::kLoadingText = QStringLiteral("请稍后...");

// The list is built on the first call and shared afterwards. Its order exists only here, as a
// QVariantMap sorts by key.
const QStringList &SupplyDemandQuery::keys() {
  static const QStringList k{QStringLiteral("tType"),    QStringLiteral("type"),    QStringLiteral("cTimeType"),
                             QStringLiteral("fw"),       QStringLiteral("po"),      QStringLiteral("distance"),
                             QStringLiteral("keyword"),  QStringLiteral("platform"), QStringLiteral("cruid"),
                             QStringLiteral("pageIndex"), QStringLiteral("cTime"),  QStringLiteral("fbType"),
                             QStringLiteral("sdID")};
  return k;
}

// Fills the same thirteen keys as keys(). Unused filters are sent as empty texts rather than left
// out, and numbers go as texts too.
QVariantMap SupplyDemandQuery::homeQuery(const QString &cruid) {
  return {{QStringLiteral("tType"), QStringLiteral("3")},
          {QStringLiteral("type"), QStringLiteral("6")},
          {QStringLiteral("cTimeType"), QStringLiteral("5")},
          {QStringLiteral("fw"), QStringLiteral("5000000")},
          {QStringLiteral("po"), positionText(0, 0)},
          {QStringLiteral("distance"), QStringLiteral("5000000")},
          {QStringLiteral("keyword"), QString()},
          {QStringLiteral("platform"), QStringLiteral("ios")},
          {QStringLiteral("cruid"), cruid},
          {QStringLiteral("pageIndex"), QStringLiteral("1")},
          {QStringLiteral("cTime"), QStringLiteral("5")},
          {QStringLiteral("fbType"), QString()},
          {QStringLiteral("sdID"), QString()}};
}

// Six decimals each: 116.4 and 39.9 give "116.400000,39.900000".
QString SupplyDemandQuery::positionText(double longitude, double latitude) {
  return QString::asprintf("%lf,%lf", longitude, latitude);
}

// A reply that is no map, or whose "Result" is not 1, gives the default Reply: not ok, no posts,
// tag 0. An accepted reply whose "Data" is no list is still ok with no posts, so ok does not
// promise records.
SupplyDemandQuery::Reply SupplyDemandQuery::readReply(const QVariant &reply) {
  Reply r;
  const QVariantMap map = reply.toMap();
  if (!Value::isMap(reply) || Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) return r;
  r.ok = true;
  const QVariant data = map.value(QStringLiteral("Data"));
  if (Value::isList(data)) {
    const QVariantList list = data.toList();
    r.posts.reserve(list.size());
    // Entries that are not maps are dropped, so three entries with one null among them give two
    // posts, and positions may differ from the server's list.
    for (const QVariant &v : list)
      if (Value::isMap(v)) r.posts.append(v);
  }
  r.tag = Value::longLongValue(map.value(QStringLiteral("Tag")));
  return r;
}
