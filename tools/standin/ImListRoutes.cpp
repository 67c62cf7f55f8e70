// The roster lookup "mobile/InstantMessaging/GetImListByIMIDStr": the member
// summaries of messaging accounts ("ids", joined by ","), as a bare list in
// the order asked. Unknown ids are left out. Only a live session may ask;
// anyone else gets {"Result": -44}.
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <httplib.h>

#include "AccountRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

// More ids than any roster holds are refused rather than walked.
constexpr int kImListMaxIds = 2000;

// The public summary of each member record, keyed by member id as text.
QHash<QString, QJsonObject> imListSummaries(const StandinStore &store) {
  QHash<QString, QJsonObject> out;
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value("record").toObject();
    const QString id = record.value("cruID").toVariant().toString();
    if (id.isEmpty()) continue;
    QJsonObject summary{{"cruID", id}};
    for (const char *key : {"yl2", "yl3", "yl4", "yl6", "isOver", "qm", "SUID"}) {
      const QString k = QString::fromLatin1(key);
      summary.insert(k, record.contains(k) ? record.value(k) : QJsonValue(QJsonValue::Null));
    }
    // Records that keep the sex only as "sex" (1 a man, 0 a woman, other
    // values unknown) and the credit only as "yhzhdf_Total" answer with them.
    if (!record.contains("yl4")) {
      const int sex = record.value("sex").toVariant().toInt();
      const bool known = record.contains("sex") && (sex == 0 || sex == 1);
      summary.insert("yl4", known ? QJsonValue(sex) : QJsonValue(QJsonValue::Null));
    }
    if (!record.contains("yl6") && record.contains("yhzhdf_Total")) summary.insert("yl6", record.value("yhzhdf_Total"));
    summary.insert("HeadImg", summary.value("yl2"));
    out.insert(id, summary);
  }
  return out;
}

void handleImList(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty())
    return replyJson(res, QJsonObject{{"Result", AccountRoutes::IllegalLogin}, {"Message", QStringLiteral("登录已失效，请重新登录")}});
  const QStringList ids = param(req, "ids").split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (ids.size() > kImListMaxIds) return replyJson(res, QJsonObject{{"Result", -1}, {"Message", QStringLiteral("参数错误")}});
  const QHash<QString, QJsonObject> summaries = imListSummaries(standin.store());
  QJsonArray list;
  for (const QString &raw : ids) {
    const auto it = summaries.constFind(raw.trimmed());
    if (it != summaries.constEnd()) list.append(*it);
  }
  res.set_content(QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

}  // namespace

void registerImListRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "mobile/InstantMessaging/GetImListByIMIDStr", sessionExpiredBare,
                      [&standin](const httplib::Request &req, httplib::Response &res) { handleImList(standin, req, res); });
}
