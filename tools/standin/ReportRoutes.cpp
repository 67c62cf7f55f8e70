// The API host's report "/API/ReportInfo": a signed-in member reports a post,
// a circle, a group or another member. Reports are kept in the data folder
// for a person to review; only the member of the session token reports, in
// their own name, and every field is checked before it is kept.
#include <QDateTime>
#include "RouteKit.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "AccountRoutes.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "WholeText.h"

namespace reportroutes {

const QString kReports = QStringLiteral("reports");
constexpr int kMaxContent = 500;
constexpr int kMaxKept = 10000;

void handle(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString token = header(req, "token");
  const QString member = AccountRoutes::memberForToken(standin.store(), token.trimmed());
  if (member.isEmpty() || param(req, "cruid") != member)
    return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));

  // Reasons come as 1-4 from the report table and 0-3 from the single-choice window.
  static const QRegularExpression reason = wholeTextPattern(QStringLiteral("[0-4]"));
  static const QRegularExpression itemId = wholeTextPattern(QStringLiteral("[0-9A-Za-z_-]{1,64}"));
  const QString type = param(req, "type");
  const QString itemType = param(req, "ztType");
  const QString item = param(req, "ztID");
  const QString content = param(req, "content");
  if (!reason.match(type).hasMatch() || (itemType != "2" && itemType != "3") || !itemId.match(item).hasMatch())
    return reply(res, -1, QStringLiteral("举报信息无效"));
  if (content.size() > kMaxContent) return reply(res, -1, QStringLiteral("举报内容不能超过500字"));

  const QJsonObject report{{"by", member},         {"type", type},
                           {"ztType", itemType},   {"ztID", item},
                           {"content", content},   {"time", QDateTime::currentSecsSinceEpoch()}};
  const bool kept = standin.store().update(kReports, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("list")).toArray();
    // The oldest go first once the list is full, so a flood cannot fill the disk.
    while (list.size() >= kMaxKept) list.removeFirst();
    list.append(report);
    doc.insert(QStringLiteral("list"), list);
    return true;
  });
  if (!kept) return reply(res, 0, QStringLiteral("举报失败，请稍后再试"));
  reply(res, 1, QString());
}

}  // namespace reportroutes

void registerReportRoutes(Standin &standin) {
  auto handler = [&standin](const httplib::Request &req, httplib::Response &res) {
    reportroutes::handle(standin, req, res);
  };
  postBothSpellings(standin.http(), Standin::apiPrefix(), "API/ReportInfo", sessionExpired, handler);
}
