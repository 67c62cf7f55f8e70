// The API host's circle notices: a page of a circle's notices
// ("API/GetMyCircleNotices") and their deletion by the circle's creator or
// managers ("/API/MyCircleNoticeDelete"). Notices live in each circle's
// "notices" list of the "circles" document, newest first:
//   {"ID", "Title", "Content", "yl1", "tType", "PublisherName", "PublisherTime",
//    "PublisherCRUID", "cID"}
// The circles are seeded with those of fixtures/circle-notices.json ({circle id: [notices]}).
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "RouteKit.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

// Notices a page of "API/GetMyCircleNotices" holds.
constexpr int kNoticePageSize = 10;

// An ID may be stored as a JSON number or as a string; both come out as the same text, so 7 and
// "7" compare equal. A missing value gives an empty string.
QString noticeText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

void noticeRefuse(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

// The checks run from session to circle to reading right to page number, so a caller who may not
// read the circle learns nothing about its page count. Every refusal after the session check
// carries an empty array, the same shape as a page.
void handleNoticePage(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return noticeRefuse(res);
  // Seeding comes before the lookup, otherwise a fixture circle could be reported as dissolved.
  circlekit::ensureSeeded(standin.store());
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "id").trimmed());
  if (circle.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonArray());
  if (!circlekit::mayRead(circle, member)) return reply(res, 0, circlekit::kNotAMember, QJsonArray());
  const std::optional<qint64> page = pageIndexOf(param(req, "pageIndex"));
  if (!page) return reply(res, 0, QStringLiteral("参数错误"), QJsonArray());
  const QJsonArray notices = circle.value(QStringLiteral("notices")).toArray();
  QJsonArray data;
  // Pages count from 1: page 2 covers indexes 10 to 19, so 13 notices give it three entries. A
  // page past the end skips the loop and answers success with an empty list.
  for (qint64 i = (*page - 1) * kNoticePageSize; i < notices.size() && i < *page * kNoticePageSize; ++i)
    data.append(notices.at(int(i)));
  reply(res, 1, QString(), data);
}

// The request names only the notice, so every circle is searched and the role is judged in the
// circle that holds it.
void handleNoticeDelete(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return noticeRefuse(res);
  const QString id = param(req, "id").trimmed();
  // An entry without an "ID" reads as empty text, so an empty id could match it.
  if (id.isEmpty()) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  circlekit::ensureSeeded(standin.store());
  enum class Outcome { Missing, Refused, Deleted } outcome = Outcome::Missing;
  // Filled inside the update, because the notice is gone when its picture's room is released. It
  // may differ from the member who deletes.
  QString publisher;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject circle = list.at(c).toObject();
      QJsonArray notices = circle.value(QStringLiteral("notices")).toArray();
      for (qsizetype n = 0; n < notices.size(); ++n) {
        if (noticeText(notices.at(n).toObject().value(QStringLiteral("ID"))) != id) continue;
        // Roles 2 (manager) and 3 (creator) pass; 1 (plain member) and 0 (not in the circle) are
        // refused.
        if (circlekit::roleOf(circle, member) < 2) {
          outcome = Outcome::Refused;
          return false;
        }
        // Read before the removal, which shifts the next notice into index n.
        publisher = noticeText(notices.at(n).toObject().value(QStringLiteral("PublisherCRUID")));
        notices.removeAt(n);
        // The Qt JSON values here are copies, so the change must be put back level by level:
        // notices into circle, circle into list, list into document.
        circle.insert(QStringLiteral("notices"), notices);
        list.replace(c, circle);
        doc.insert(QStringLiteral("circles"), list);
        outcome = Outcome::Deleted;
        return true;
      }
    }
    return false;
  });
  if (outcome == Outcome::Refused) return noticeRefuse(res);
  if (outcome == Outcome::Missing) return reply(res, 0, QStringLiteral("该公告不存在"), QJsonValue::Null);
  // Its picture's room goes back to whoever published it.
  standin.hub().hubStore().release(publisher, 1, circlekit::removePictures(standin.store(), QStringLiteral("n") + id));
  reply(res, 1, QString(), QJsonValue::Null);
}

}  // namespace

// The handlers keep a reference to standin, which must outlive the HTTP server's use of them.
void registerCircleNoticeRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  auto &http = standin.http();
  postBothSpellings(http, prefix, "API/GetMyCircleNotices", noticeRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleNoticePage(standin, req, res); });
  postBothSpellings(http, prefix, "API/MyCircleNoticeDelete", noticeRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleNoticeDelete(standin, req, res); });
}
