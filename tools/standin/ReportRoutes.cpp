// The API host's report "/API/ReportInfo": a signed-in member reports a post,
// a circle, a group or another member. Reports are kept in the data folder
// for a person to review; only the member of the session token reports, in
// their own name, and every field is checked before it is kept. A member's
// reports are bounded by the day, and no member's push out another's.
#include "RouteKit.h"
#include <QHash>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "AccountRoutes.h"
#include "Clock.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "WholeText.h"

namespace reportroutes {

const QString kReports = QStringLiteral("reports");
constexpr int kMaxContent = 500;
// A person reads every report: a member who sends more than this within a
// day is flooding the list, not telling of what he saw.
constexpr int kPerDay = 50;
constexpr double kDaySeconds = 24 * 3600;
// Kept: each member's newest kPerDay (so all he sent within the day), and
// kMaxKept of all members together; at that total the member holding the most
// gives his oldest, so nobody's reports push out another's while he holds more.
constexpr int kMaxKept = 10000;

// Drops a report to make room for one of `member`'s: his own oldest beyond
// his share, else, with the list full, the oldest of whoever holds the most
// (of members holding alike, the one whose oldest came first).
void makeRoom(QJsonArray &list, const QString &member) {
  QHash<QString, int> held;
  for (const QJsonValue &v : list) ++held[v.toObject().value(QStringLiteral("by")).toString()];
  if (int drop = held.value(member) - (kPerDay - 1); drop > 0) {
    QJsonArray rest;
    for (const QJsonValue &v : std::as_const(list))
      if (drop > 0 && v.toObject().value(QStringLiteral("by")).toString() == member) --drop;
      else rest.append(v);
    list = rest;
    held[member] = kPerDay - 1;
  }
  if (list.size() < kMaxKept) return;
  int most = 0;
  for (const int n : std::as_const(held)) most = std::max(most, n);
  // The newcomer counts with what he brings.
  most = std::max(most, held.value(member) + 1);
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QString by = list.at(i).toObject().value(QStringLiteral("by")).toString();
    if (held.value(by) + (by == member ? 1 : 0) == most) {
      list.removeAt(i);
      return;
    }
  }
}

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

  const double now = Clock::instance().now();
  const QJsonObject report{{"by", member},         {"type", type},
                           {"ztType", itemType},   {"ztID", item},
                           {"content", content},   {"time", qint64(now)}};
  bool tooMany = false;
  const bool kept = standin.store().update(kReports, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("list")).toArray();
    int today = 0;
    for (const QJsonValue &v : std::as_const(list)) {
      const QJsonObject r = v.toObject();
      today += r.value(QStringLiteral("by")).toString() == member && r.value(QStringLiteral("time")).toDouble() > now - kDaySeconds;
    }
    if (today >= kPerDay) {
      tooMany = true;
      return false;
    }
    makeRoom(list, member);
    list.append(report);
    doc.insert(QStringLiteral("list"), list);
    return true;
  });
  if (tooMany) return reply(res, 0, QStringLiteral("今天举报次数已达上限，请明天再试"));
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
