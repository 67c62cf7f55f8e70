// The API host's circle lists and feed actions: the member's created and
// joined circles and the pending requests to join them, a circle's pinned
// posts, deleting a post, and the circles' pictures. Every route acts for
// the member of the session token: a "cruid" naming anyone else is refused
// (-44), and a post goes only at the hands of its author or of the circle's
// creator or managers.
#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

QString circleRoutesText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

void circleRoutesRefuse(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

// The token's member when "cruid" names them; empty (and answered) otherwise.
QString circleRoutesActing(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "cruid").trimmed() != member) {
    circleRoutesRefuse(res);
    return {};
  }
  return member;
}

// role 3: created by the member; roles 1 and 2: joined.
void handleCircleList(Standin &standin, const httplib::Request &req, httplib::Response &res, bool created) {
  const QString member = circleRoutesActing(standin, req, res);
  if (member.isEmpty()) return;
  QJsonArray list;
  for (const QJsonValue &v : circlekit::circles(standin.store())) {
    const int role = circlekit::roleOf(v.toObject(), member);
    if (created ? role == 3 : (role == 1 || role == 2)) list.append(circlekit::listRecord(v.toObject()));
  }
  reply(res, 1, QString(), list);
}

// Requests still waiting on the circles the member creates or manages.
void handleJoinRequests(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = circleRoutesActing(standin, req, res);
  if (member.isEmpty()) return;
  QJsonArray list;
  for (const QJsonValue &v : circlekit::circles(standin.store())) {
    const QJsonObject circle = v.toObject();
    if (circlekit::roleOf(circle, member) < 2) continue;
    for (const QJsonValue &r : circle.value(QStringLiteral("joinRequests")).toArray()) {
      QJsonObject request = r.toObject();
      if (circleRoutesText(request.value(QStringLiteral("State"))) != QStringLiteral("1")) continue;
      request.insert(QStringLiteral("QZ_id"), circle.value(QStringLiteral("ID")));
      request.insert(QStringLiteral("QZ_Name"), circle.value(QStringLiteral("qName")));
      request.insert(QStringLiteral("QunID"), circle.value(QStringLiteral("groupId")));
      list.append(request);
    }
  }
  reply(res, 1, QString(), list);
}

void handlePinnedPosts(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  if (circleRoutesActing(standin, req, res).isEmpty()) return;
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "mcid").trimmed());
  if (circle.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonValue::Null);
  QJsonArray pinned;
  for (const QJsonValue &v : circle.value(QStringLiteral("posts")).toArray())
    if (v.toObject().value(QStringLiteral("pinned")).toBool()) pinned.append(circlekit::answeredPost(v.toObject()));
  reply(res, 1, QString(), pinned);
}

void handleDeletePost(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return circleRoutesRefuse(res);
  const QString postId = param(req, "ID").trimmed();
  if (postId.isEmpty()) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  circlekit::ensureSeeded(standin.store());
  enum class Outcome { Missing, Refused, Deleted } outcome = Outcome::Missing;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject circle = list.at(c).toObject();
      QJsonArray posts = circle.value(QStringLiteral("posts")).toArray();
      for (qsizetype p = 0; p < posts.size(); ++p) {
        if (circleRoutesText(posts.at(p).toObject().value(QStringLiteral("ID"))) != postId) continue;
        const bool author = circleRoutesText(posts.at(p).toObject().value(QStringLiteral("fbz_ID"))) == member;
        if (!author && circlekit::roleOf(circle, member) < 2) {
          outcome = Outcome::Refused;
          return false;
        }
        posts.removeAt(p);
        circle.insert(QStringLiteral("posts"), posts);
        list.replace(c, circle);
        doc.insert(QStringLiteral("circles"), list);
        outcome = Outcome::Deleted;
        return true;
      }
    }
    return false;
  });
  // Status posts share the route.
  if (outcome == Outcome::Missing) {
    const int status = deleteStatusPost(standin, member, postId);
    if (status == 1) outcome = Outcome::Deleted;
    if (status == 0) outcome = Outcome::Refused;
  }
  if (outcome == Outcome::Deleted) return reply(res, 1, QStringLiteral("删除成功"), QJsonValue::Null);
  if (outcome == Outcome::Refused) return reply(res, 0, QStringLiteral("无权删除该帖子"), QJsonValue::Null);
  reply(res, 0, QStringLiteral("帖子不存在或已删除"), QJsonValue::Null);
}

// A plain square in a colour of the circle's own, for the circles whose
// avatar names this picture.
void handleCirclePicture(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString id = QString::fromStdString(req.matches[1].str());
  const QJsonObject circle = circlekit::circleById(standin.store(), id);
  if (circle.value(QStringLiteral("HeaderImg")).toString() != QStringLiteral("Upload/Circle/%1.jpg").arg(id)) {
    res.status = 404;
    return;
  }
  const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1);
  QImage img(120, 120, QImage::Format_RGB32);
  img.fill(QColor(quint8(digest[0]) / 3 + 40, quint8(digest[1]) / 3 + 110, quint8(digest[2]) / 3 + 150));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 90);
  res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
}

}  // namespace

void registerCircleRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  httplib::Server &http = standin.http();
  http.Post(prefix + "API/GetMyCircle", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleCircleList(standin, req, res, true);
  });
  http.Post(prefix + "API/GetMyAddsCircle", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleCircleList(standin, req, res, false);
  });
  http.Post(prefix + "API/GetJoinMyCircle", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleJoinRequests(standin, req, res);
  });
  http.Post(prefix + "API/GetMyCircleTopDataByID", [&standin](const httplib::Request &req, httplib::Response &res) {
    handlePinnedPosts(standin, req, res);
  });
  http.Post(prefix + "API/DeleteSincerityRing", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleDeletePost(standin, req, res);
  });
  http.Get(prefix + R"(Upload/Circle/([0-9]{1,12})\.jpg)",
           [&standin](const httplib::Request &req, httplib::Response &res) { handleCirclePicture(standin, req, res); });
}
