// The API host's circle card and joining: a circle's public details
// ("API/GetMyCircleDetailsByID") and "API/JoinMyCircle", which carries both
// a member's application (tType "1") and the creator's or a manager's
// decision on it (tType "2"). Every request needs a live session; an
// applicant ("cruid") or reviewer ("autoCRUID") who is not the session's
// member is refused (-44), as is a decision by anyone below manager.
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <algorithm>
#include <httplib.h>

#include "AccountRoutes.h"
#include "ImHub.h"
#include "CircleKit.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

// A member may be in at most this many circles; one more application answers 22.
constexpr int kJoinCircleLimit = 10;
constexpr int kJoinMaxReason = 100;
constexpr int kJoinPending = -21;
constexpr int kJoinLimitReached = 22;

QString joinText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

void joinRefuse(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

// Member id -> name, from the members' own records, in one pass.
QHash<QString, QString> joinMemberNames(const StandinStore &store) {
  QHash<QString, QString> names;
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    QString name = joinText(record.value(QStringLiteral("sName")));
    if (name.isEmpty()) name = joinText(record.value(QStringLiteral("yl3")));
    names.insert(joinText(record.value(QStringLiteral("cruID"))), name);
  }
  return names;
}

// The card's record: the list fields, the members as JSON text in "yl4"
// (each with "cruid" and its name in "yl4"), the creator's name in "yl6"
// and the number of hidden members in "yl7".
void handleCircleDetails(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString asker = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (asker.isEmpty()) return joinRefuse(res);
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "id").trimmed());
  if (circle.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonValue::Null);
  const QHash<QString, QString> names = joinMemberNames(standin.store());
  QJsonArray members;
  int hidden = 0;
  // The hide setting keeps the hiding members' ids in the circle's "hidden".
  QSet<QString> hiding;
  for (const QJsonValue &v : circle.value(QStringLiteral("hidden")).toArray()) hiding.insert(joinText(v));
  for (const QJsonValue &v : circle.value(QStringLiteral("members")).toArray()) {
    const QJsonObject m = v.toObject();
    const QString id = joinText(m.value(QStringLiteral("cruid")));
    // A hiding member is counted, and listed to himself only.
    if (m.value(QStringLiteral("hidden")).toBool() || hiding.contains(id)) {
      ++hidden;
      if (id != asker) continue;
    }
    members.append(QJsonObject{{"cruid", id}, {"yl4", names.value(id)}, {"yl", m.value(QStringLiteral("yl"))}});
  }
  QJsonObject record = circlekit::listRecord(circle);
  record.insert(QStringLiteral("yl4"), QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact)));
  record.insert(QStringLiteral("yl6"), names.value(joinText(circle.value(QStringLiteral("cruid")))));
  record.insert(QStringLiteral("yl7"), hidden);
  record.insert(QStringLiteral("Tags"), circlekit::tagsOf(circle));
  reply(res, 1, QString(), record);
}

void handleApplication(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res) {
  if (param(req, "cruid").trimmed() != member) return joinRefuse(res);
  const QString circleId = param(req, "QZ_id").trimmed();
  const QString name = joinMemberNames(standin.store()).value(member);
  // The app sends no reason; one that comes is kept whole or refused.
  if (param(req, "WhyJoin").size() > kJoinMaxReason)
    return reply(res, 0, QStringLiteral("申请理由不能超过100字"), QJsonValue::Null);
  circlekit::ensureSeeded(standin.store());
  int result = 0;
  QString message;
  QStringList reviewers;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    int joined = 0;
    qsizetype index = -1;
    for (qsizetype c = 0; c < list.size(); ++c) {
      const QJsonObject circle = list.at(c).toObject();
      if (circlekit::roleOf(circle, member) > 0) ++joined;
      if (joinText(circle.value(QStringLiteral("ID"))) == circleId) index = c;
    }
    if (index < 0) {
      message = QStringLiteral("该圈子不存在或已解散");
      return false;
    }
    QJsonObject circle = list.at(index).toObject();
    if (circlekit::roleOf(circle, member) > 0) {
      message = QStringLiteral("您已是该圈子成员");
      return false;
    }
    QJsonArray requests = circle.value(QStringLiteral("joinRequests")).toArray();
    for (const QJsonValue &r : requests) {
      const QJsonObject request = r.toObject();
      if (joinText(request.value(QStringLiteral("cruid"))) == member &&
          joinText(request.value(QStringLiteral("State"))) == QStringLiteral("1")) {
        result = kJoinPending;
        message = QStringLiteral("正在审核中");
        return false;
      }
    }
    if (joined >= kJoinCircleLimit) {
      result = kJoinLimitReached;
      message = QStringLiteral("最多只能加入10个圈子");
      return false;
    }
    const qint64 id = std::max<qint64>(doc.value(QStringLiteral("nextJoinRequestId")).toInteger(), 1000);
    doc.insert(QStringLiteral("nextJoinRequestId"), id + 1);
    requests.append(QJsonObject{{"ID", id},
                                {"cruid", member},
                                {"cruidName", name},
                                {"WhyJoin", param(req, "WhyJoin")},
                                {"State", "1"},
                                {"tType", "1"}});
    circle.insert(QStringLiteral("joinRequests"), requests);
    list.replace(index, circle);
    doc.insert(QStringLiteral("circles"), list);
    reviewers = circlekit::managersOf(circle);
    result = 1;
    return true;
  });
  // Those who review it see it without leaving their pages.
  if (result == 1) standin.hub().sendCommand(member, reviewers, ImHub::kCircleJoinChanged, {{"circleID", circleId}});
  reply(res, result, message, QJsonValue::Null);
}

// "State" "2" allows (the applicant becomes a member), "3" rejects.
void handleDecision(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res) {
  if (param(req, "autoCRUID").trimmed() != member) return joinRefuse(res);
  const QString circleId = param(req, "QZ_id").trimmed();
  const QString requestId = param(req, "ID").trimmed();
  const QString state = param(req, "State").trimmed();
  if (state != QStringLiteral("2") && state != QStringLiteral("3"))
    return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  circlekit::ensureSeeded(standin.store());
  int result = 0;
  bool refused = false;
  QString message;
  QStringList told;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject circle = list.at(c).toObject();
      if (joinText(circle.value(QStringLiteral("ID"))) != circleId) continue;
      if (circlekit::roleOf(circle, member) < 2) {
        refused = true;
        return false;
      }
      QJsonArray requests = circle.value(QStringLiteral("joinRequests")).toArray();
      for (qsizetype r = 0; r < requests.size(); ++r) {
        QJsonObject request = requests.at(r).toObject();
        if (joinText(request.value(QStringLiteral("ID"))) != requestId) continue;
        if (joinText(request.value(QStringLiteral("State"))) != QStringLiteral("1")) {
          result = kJoinPending;
          message = QStringLiteral("该申请已处理");
          return false;
        }
        request.insert(QStringLiteral("State"), state);
        request.insert(QStringLiteral("autoCRUID"), member);
        requests.replace(r, request);
        circle.insert(QStringLiteral("joinRequests"), requests);
        // The stored applicant joins, whatever the decision names.
        const QString applicant = joinText(request.value(QStringLiteral("cruid")));
        if (state == QStringLiteral("2") && circlekit::roleOf(circle, applicant) == 0) {
          QJsonArray members = circle.value(QStringLiteral("members")).toArray();
          members.append(QJsonObject{{"cruid", applicant}, {"yl", 1}});
          circle.insert(QStringLiteral("members"), members);
        }
        list.replace(c, circle);
        doc.insert(QStringLiteral("circles"), list);
        // The applicant and the other reviewers.
        told = circlekit::managersOf(circle);
        told.prepend(applicant);
        result = 1;
        return true;
      }
      message = QStringLiteral("该申请不存在");
      return false;
    }
    message = QStringLiteral("该圈子不存在或已解散");
    return false;
  });
  if (refused) return joinRefuse(res);
  if (result == 1) standin.hub().sendCommand(member, told, ImHub::kCircleJoinChanged, {{"circleID", circleId}});
  reply(res, result, message, QJsonValue::Null);
}

void handleJoin(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return joinRefuse(res);
  const QString type = param(req, "tType").trimmed();
  if (type == QStringLiteral("1")) return handleApplication(standin, member, req, res);
  if (type == QStringLiteral("2")) return handleDecision(standin, member, req, res);
  reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
}

}  // namespace

void registerCircleNoticeRoutes(Standin &standin);
void registerCircleAlbumRoutes(Standin &standin);

// The card and joining, and the circle's shared pages (notices, album, statistics).
void registerCircleJoinRoutes(Standin &standin) {
  registerCircleNoticeRoutes(standin);
  registerCircleAlbumRoutes(standin);
  const std::string prefix = Standin::apiPrefix();
  auto &http = standin.http();
  postBothSpellings(http, prefix, "API/GetMyCircleDetailsByID", joinRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleCircleDetails(standin, req, res); });
  postBothSpellings(http, prefix, "API/JoinMyCircle", joinRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleJoin(standin, req, res); });
}
