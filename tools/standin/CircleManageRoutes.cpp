// Running a circle on the stand-in API host: the member list and its role
// changes and removals, inviting, the information page's detail, hiding in a
// circle, who may find it, dissolving or leaving it, and the circle search.
// The session token names the actor: only the creator appoints, dismisses,
// removes and dissolves; the creator and managers set the search permission
// and invite; a "cruid" or "Cruid" that stands for the asker must be the
// session's member (-44 otherwise).
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "HeldPictures.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

// Search results answered at most; more matches are left out.
constexpr int kCircleSearchMax = 50;
// Friends invited in one request at most.
constexpr int kCircleInviteMax = 500;

QString circleManageText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

void circleManageRefuse(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

QString circleManageMember(Standin &standin, const httplib::Request &req) {
  return AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
}

// The token's member when `field` names them; empty (and answered) otherwise.
QString circleManageActingAs(Standin &standin, const httplib::Request &req, httplib::Response &res,
                             const char *field) {
  const QString member = circleManageMember(standin, req);
  if (member.isEmpty() || param(req, field).trimmed() != member) {
    circleManageRefuse(res);
    return {};
  }
  return member;
}

struct CircleManagePerson {
  QString name;
  QString avatar;
};

// Name and avatar path of every member, keyed by member id.
QHash<QString, CircleManagePerson> circleManagePeople(const StandinStore &store) {
  QHash<QString, CircleManagePerson> out;
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    const QString id = circleManageText(record.value(QStringLiteral("cruID")));
    if (id.isEmpty()) continue;
    QString name = circleManageText(record.value(QStringLiteral("sName")));
    if (name.isEmpty()) name = circleManageText(record.value(QStringLiteral("yl3")));
    out.insert(id, {name, circleManageText(record.value(QStringLiteral("yl2")))});
  }
  return out;
}

enum class CircleChange { Missing, Refused, Invalid, Done, Failed };

// Runs change on the stored circle of that id; the document is written only
// when change answers Done.
CircleChange circleManageChange(Standin &standin, const QString &id,
                                const std::function<CircleChange(QJsonObject &circle, bool &gone)> &change) {
  circlekit::ensureSeeded(standin.store());
  CircleChange outcome = CircleChange::Missing;
  if (id.isEmpty()) return outcome;
  const bool stored = standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
      QJsonObject circle = list.at(i).toObject();
      if (circleManageText(circle.value(QStringLiteral("ID"))) != id) continue;
      bool gone = false;
      outcome = change(circle, gone);
      if (outcome != CircleChange::Done) return false;
      if (gone) list.removeAt(i);
      else list.replace(i, circle);
      doc.insert(QStringLiteral("circles"), list);
      return true;
    }
    return false;
  });
  // A change the store did not take is not done: nothing may follow from it.
  if (outcome == CircleChange::Done && !stored) return CircleChange::Failed;
  return outcome;
}

void circleManageAnswer(httplib::Response &res, CircleChange outcome, const QString &done) {
  switch (outcome) {
    case CircleChange::Done: return reply(res, 1, done, QJsonValue::Null);
    case CircleChange::Missing: return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonValue::Null);
    case CircleChange::Refused: return reply(res, 0, QStringLiteral("没有权限"), QJsonValue::Null);
    case CircleChange::Invalid: return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
    case CircleChange::Failed: return reply(res, 0, QStringLiteral("操作失败"), QJsonValue::Null);
  }
}

// Sets the role of one member; removes them when role is 0.
bool circleManageSetRole(QJsonObject &circle, const QString &member, int role) {
  QJsonArray members = circle.value(QStringLiteral("members")).toArray();
  for (qsizetype i = 0; i < members.size(); ++i) {
    QJsonObject m = members.at(i).toObject();
    if (circleManageText(m.value(QStringLiteral("cruid"))) != member) continue;
    if (role == 0) {
      members.removeAt(i);
      QJsonArray hidden = circle.value(QStringLiteral("hidden")).toArray();
      for (qsizetype h = hidden.size() - 1; h >= 0; --h)
        if (circleManageText(hidden.at(h)) == member) hidden.removeAt(h);
      circle.insert(QStringLiteral("hidden"), hidden);
    } else {
      m.insert(QStringLiteral("yl"), role);
      members.replace(i, m);
    }
    circle.insert(QStringLiteral("members"), members);
    return true;
  }
  return false;
}

bool circleManageIsHidden(const QJsonObject &circle, const QString &member) {
  for (const QJsonValue &v : circle.value(QStringLiteral("hidden")).toArray())
    if (circleManageText(v) == member) return true;
  return false;
}

// "API/MyCirclesAction": type 5 lists the members for the asker ("cruid");
// 1 appoints, 2 dismisses and 3 removes the member "cruid" at the creator's hands.
void handleMembersAction(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString type = param(req, "type").trimmed();
  const QString mcid = param(req, "mcid").trimmed();
  if (type == QStringLiteral("5")) {
    const QString member = circleManageActingAs(standin, req, res, "cruid");
    if (member.isEmpty()) return;
    const QJsonObject circle = circlekit::circleById(standin.store(), mcid);
    if (circle.isEmpty()) return circleManageAnswer(res, CircleChange::Missing, {});
    if (circlekit::roleOf(circle, member) == 0) return circleManageAnswer(res, CircleChange::Refused, {});
    const QHash<QString, CircleManagePerson> people = circleManagePeople(standin.store());
    QJsonArray list;
    for (const QJsonValue &v : circle.value(QStringLiteral("members")).toArray()) {
      const QJsonObject m = v.toObject();
      const QString id = circleManageText(m.value(QStringLiteral("cruid")));
      list.append(QJsonObject{{"cruid", id}, {"yl", m.value(QStringLiteral("yl")).toInt()}, {"yl3", people.value(id).name}});
    }
    return reply(res, 1, QString(), list);
  }
  const QString actor = circleManageMember(standin, req);
  if (actor.isEmpty()) return circleManageRefuse(res);
  const QString target = param(req, "cruid").trimmed();
  if (type != QStringLiteral("1") && type != QStringLiteral("2") && type != QStringLiteral("3"))
    return circleManageAnswer(res, CircleChange::Invalid, {});
  const CircleChange outcome = circleManageChange(standin, mcid, [&](QJsonObject &circle, bool &) {
    if (circlekit::roleOf(circle, actor) != 3) return CircleChange::Refused;
    const int role = circlekit::roleOf(circle, target);
    // The creator is never appointed, dismissed or removed.
    if (role == 0 || role == 3) return CircleChange::Invalid;
    if (type == QStringLiteral("1") && role != 1) return CircleChange::Invalid;
    if (type == QStringLiteral("2") && role != 2) return CircleChange::Invalid;
    circleManageSetRole(circle, target, type == QStringLiteral("1") ? 2 : type == QStringLiteral("2") ? 1 : 0);
    return CircleChange::Done;
  });
  circleManageAnswer(res, outcome, QStringLiteral("操作成功"));
}

// "API/MyCirclesAddPersons": the creator or a manager adds members ("cruids",
// joined by ","); members already in the circle and unknown ids are skipped.
void handleAddPersons(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString actor = circleManageMember(standin, req);
  if (actor.isEmpty()) return circleManageRefuse(res);
  const QStringList ids = param(req, "cruids").split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (ids.isEmpty() || ids.size() > kCircleInviteMax) return circleManageAnswer(res, CircleChange::Invalid, {});
  const QHash<QString, CircleManagePerson> people = circleManagePeople(standin.store());
  bool stranger = false;
  const CircleChange outcome = circleManageChange(standin, param(req, "mcid").trimmed(), [&](QJsonObject &circle, bool &) {
    if (circlekit::roleOf(circle, actor) < 2) return CircleChange::Refused;
    QJsonArray members = circle.value(QStringLiteral("members")).toArray();
    // Only the inviter's own friends are invited.
    for (const QString &raw : ids) {
      const QString id = raw.trimmed();
      if (people.contains(id) && circlekit::roleOf(circle, id) == 0 && !standin.hub().hubStore().areContacts(actor, id)) {
        stranger = true;
        return CircleChange::Refused;
      }
    }
    for (const QString &raw : ids) {
      const QString id = raw.trimmed();
      if (!people.contains(id) || circlekit::roleOf(circle, id) != 0) continue;
      members.append(QJsonObject{{"cruid", id}, {"yl", 1}});
      circle.insert(QStringLiteral("members"), members);
    }
    return CircleChange::Done;
  });
  if (stranger) return reply(res, 0, QStringLiteral("只能添加自己的好友"), QJsonValue::Null);
  circleManageAnswer(res, outcome, QStringLiteral("邀请成功"));
}

// "/api/ViewData/GetMyCircleDetailsByID": the circle for one of its members,
// with "yl4" the JSON text of the members and "yl7" the asker's hidden flag.
void handleCircleDetail(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = circleManageActingAs(standin, req, res, "cruid");
  if (member.isEmpty()) return;
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "mcid").trimmed());
  if (circle.isEmpty()) return circleManageAnswer(res, CircleChange::Missing, {});
  if (circlekit::roleOf(circle, member) == 0) return circleManageAnswer(res, CircleChange::Refused, {});
  const QHash<QString, CircleManagePerson> people = circleManagePeople(standin.store());
  QJsonObject data = circlekit::listRecord(circle);
  data.insert(QStringLiteral("isSearchName"), circle.value(QStringLiteral("isSearchName")).toInt(1));
  const QString creator = circleManageText(circle.value(QStringLiteral("cruid")));
  data.insert(QStringLiteral("yl6"), people.value(creator).name);
  QJsonArray members;
  for (const QJsonValue &v : circle.value(QStringLiteral("members")).toArray()) {
    const QJsonObject m = v.toObject();
    const QString id = circleManageText(m.value(QStringLiteral("cruid")));
    // A hidden member shows only to themself.
    if (id != member && circleManageIsHidden(circle, id)) continue;
    const CircleManagePerson p = people.value(id);
    members.append(QJsonObject{{"cruid", id}, {"yl", m.value(QStringLiteral("yl")).toInt()}, {"yl4", p.name}, {"yl5", p.avatar}});
  }
  data.insert(QStringLiteral("yl4"), QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact)));
  data.insert(QStringLiteral("yl7"), circleManageIsHidden(circle, member) ? 1 : 0);
  reply(res, 1, QString(), data);
}

// "/api/ViewData/UpdateMyCircleConfig": a member hides ("value" 1) or stops hiding (2).
void handleHiding(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = circleManageActingAs(standin, req, res, "cruid");
  if (member.isEmpty()) return;
  const QString value = param(req, "value").trimmed();
  if (param(req, "type").trimmed() != QStringLiteral("1") || (value != QStringLiteral("1") && value != QStringLiteral("2")))
    return circleManageAnswer(res, CircleChange::Invalid, {});
  const CircleChange outcome = circleManageChange(standin, param(req, "mcid").trimmed(), [&](QJsonObject &circle, bool &) {
    if (circlekit::roleOf(circle, member) == 0) return CircleChange::Refused;
    QJsonArray hidden = circle.value(QStringLiteral("hidden")).toArray();
    for (qsizetype h = hidden.size() - 1; h >= 0; --h)
      if (circleManageText(hidden.at(h)) == member) hidden.removeAt(h);
    if (value == QStringLiteral("1")) hidden.append(member);
    circle.insert(QStringLiteral("hidden"), hidden);
    return CircleChange::Done;
  });
  circleManageAnswer(res, outcome, QStringLiteral("设置成功"));
}

// "/API/UpdateMyCircleConfig": the creator or a manager sets who may find the circle.
void handleSearchSetting(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString actor = circleManageMember(standin, req);
  if (actor.isEmpty()) return circleManageRefuse(res);
  const QString type = param(req, "type").trimmed();
  if (type != QStringLiteral("1") && type != QStringLiteral("2") && type != QStringLiteral("3"))
    return circleManageAnswer(res, CircleChange::Invalid, {});
  const CircleChange outcome = circleManageChange(standin, param(req, "mcid").trimmed(), [&](QJsonObject &circle, bool &) {
    if (circlekit::roleOf(circle, actor) < 2) return CircleChange::Refused;
    circle.insert(QStringLiteral("isSearchName"), type.toInt());
    return CircleChange::Done;
  });
  circleManageAnswer(res, outcome, QStringLiteral("操作成功"));
}

// "API/JieSanCircles": the creator dissolves the circle, anyone else in it leaves.
// A dissolution is told to its members and waiting applicants, as a change of
// members: their open circle pages reload and find it gone.
void handleDissolveOrLeave(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = circleManageActingAs(standin, req, res, "Cruid");
  if (member.isEmpty()) return;
  const QString circleId = param(req, "mcid").trimmed();
  QStringList told;
  QList<QPair<QString, QString>> pictures;  // stem, author
  QString head;
  const CircleChange outcome = circleManageChange(standin, circleId, [&](QJsonObject &circle, bool &gone) {
    const int role = circlekit::roleOf(circle, member);
    if (role == 0) return CircleChange::Refused;
    if (role != 3) {
      circleManageSetRole(circle, member, 0);
      return CircleChange::Done;
    }
    gone = true;
    pictures = circlekit::pictureStems(circle);
    head = circle.value(QStringLiteral("HeaderImg")).toString();
    for (const QJsonValue &v : circle.value(QStringLiteral("members")).toArray())
      told << circleManageText(v.toObject().value(QStringLiteral("cruid")));
    for (const QJsonValue &v : circle.value(QStringLiteral("joinRequests")).toArray())
      if (circleManageText(v.toObject().value(QStringLiteral("State"))) == QStringLiteral("1"))
        told << circleManageText(v.toObject().value(QStringLiteral("cruid")));
    return CircleChange::Done;
  });
  // The posts' and notices' pictures and its head picture go with the circle.
  if (outcome == CircleChange::Done) {
    // Each author gets his pictures' room back.
    for (const auto &[stem, author] : pictures)
      standin.hub().hubStore().release(author, 1, circlekit::removePictures(standin.store(), stem));
    circlekit::dropHeadPicture(standin.store(), head);
    heldpictures::gone(standin, head);
  }
  // Its dissolution is a change of members: the host tells them, and those
  // waiting to join, as it tells join changes.
  if (outcome == CircleChange::Done && !told.isEmpty()) {
    told.removeDuplicates();
    standin.hub().sendCommand(member, told, ImHub::kCircleJoinChanged, {{"circleID", circleId}});
  }
  circleManageAnswer(res, outcome, QStringLiteral("操作成功"));
}

bool circleManageFindable(const QJsonObject &circle, const QString &msg, const QString &number) {
  const int setting = circle.value(QStringLiteral("isSearchName")).toInt(1);
  const QString qzID = circleManageText(circle.value(QStringLiteral("qzID")));
  if (!number.isNull()) return (setting == 1 || setting == 2 || setting == 4) && qzID == number;
  if (setting != 1 && setting != 4) return false;
  if (qzID == msg) return true;
  if (circleManageText(circle.value(QStringLiteral("qName"))).contains(msg, Qt::CaseInsensitive)) return true;
  for (const QString &tag : circleManageText(circle.value(QStringLiteral("bq"))).split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (tag.contains(msg, Qt::CaseInsensitive)) return true;
  return false;
}

// "/API/SearchCircles1": by name, tags or number ("msg") or by number only
// ("qzID"), honouring each circle's search permission.
void handleSearch(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  if (circleManageActingAs(standin, req, res, "cruid").isEmpty()) return;
  const QString number = req.has_param("qzID") ? param(req, "qzID").trimmed() : QString();
  const QString msg = param(req, "msg").trimmed();
  QJsonArray list;
  if (number.isNull() ? !msg.isEmpty() : !number.isEmpty()) {
    for (const QJsonValue &v : circlekit::circles(standin.store())) {
      if (list.size() >= kCircleSearchMax) break;
      if (circleManageFindable(v.toObject(), msg, number)) list.append(circlekit::listRecord(v.toObject()));
    }
  }
  reply(res, 1, QString(), list);
}

}  // namespace

void registerCircleManageRoutes(Standin &standin) {
  auto &http = standin.http();
  const std::string prefix = Standin::apiPrefix();
  using Handler = void (*)(Standin &, const httplib::Request &, httplib::Response &);
  const std::pair<const char *, Handler> routes[] = {
      {"API/MyCirclesAction", handleMembersAction},
      {"API/MyCirclesAddPersons", handleAddPersons},
      {"api/ViewData/GetMyCircleDetailsByID", handleCircleDetail},
      {"api/ViewData/UpdateMyCircleConfig", handleHiding},
      {"API/UpdateMyCircleConfig", handleSearchSetting},
      {"API/JieSanCircles", handleDissolveOrLeave},
      {"API/SearchCircles1", handleSearch},
  };
  for (const auto &route : routes) {
    const Handler handler = route.second;  // a copy: lambdas take no structured binding
    postBothSpellings(http, prefix, route.first, circleManageRefuse,
                      [&standin, handler](const httplib::Request &req, httplib::Response &res) { handler(standin, req, res); });
  }
}
