// "API/GetMyCircleTitles": a page of a circle's feed, newest first, with the
// circle's "Tags": its managers (the creator first), then "#" and the member
// count, post count, avatar path and chat group id. Pages hold
// circlekit::kFeedPageSize posts; a page past the end is an empty list.
// Any live session may read a circle's feed (the chat's circle links ask it
// for members and others alike).
#include <QJsonArray>
#include <QJsonObject>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"

namespace {

bool circleTitlesIsPageIndex(const QString &text) {
  bool ok = false;
  const int page = text.toInt(&ok);
  return ok && page >= 1 && page <= 100000 && text == QString::number(page);
}

void handleCircleTitles(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty())
    return reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
  if (!circleTitlesIsPageIndex(param(req, "pageIndex")))
    return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "id").trimmed());
  if (circle.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonValue::Null);

  const QJsonArray posts = circle.value(QStringLiteral("posts")).toArray();
  const qsizetype first = qsizetype(param(req, "pageIndex").toInt() - 1) * circlekit::kFeedPageSize;
  QJsonArray page;
  for (qsizetype i = first; i < posts.size() && i < first + circlekit::kFeedPageSize; ++i)
    page.append(circlekit::answeredPost(posts.at(i).toObject()));
  replyJson(res, QJsonObject{{"Result", 1}, {"Message", QString()}, {"Tags", circlekit::tagsOf(circle)}, {"Data", page}});
}

}  // namespace

void registerCircleTitlesRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "API/GetMyCircleTitles", sessionExpiredNull,
                      [&standin](const httplib::Request &req, httplib::Response &res) {
                        handleCircleTitles(standin, req, res);
                      });
}
