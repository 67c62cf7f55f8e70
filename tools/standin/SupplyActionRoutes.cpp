// "api/ViewData/SupplyDemand_ActionData": what a member does on a post's
// detail page, by "_requestType": "1" dislike, "2" undo it, "3" comment or
// reply, "4" delete one's own comment ("sdID" is then the comment's id), "5"
// like, "6" undo it, "7" favourite, "8" undo it. Only the member of the
// session token acts, in their own name; one member's like and dislike
// exclude each other.
#include <QJsonArray>
#include <QJsonObject>
#include <httplib.h>

#include "AccountRoutes.h"
#include "RouteKit.h"
#include "Standin.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "SupplyPostState.h"

namespace supplyactionroutes {

constexpr qsizetype kMaxCommentChars = 2000;

// The member's display name from their own record, never from the form.
QString actionMemberName(const StandinStore &store, const QString &member) {
  const QJsonObject members = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    if (record.value(QStringLiteral("cruID")).toVariant().toString() == member)
      return record.value(QStringLiteral("yl3")).toString();
  }
  return {};
}

// The post holding a comment, by the comment's id; empty when none does.
QString actionPostOfComment(StandinStore &store, const QString &commentId) {
  supplypoststate::ensureSeeded(store);
  const QJsonObject posts = store.document(supplypoststate::kDocument).value(QStringLiteral("posts")).toObject();
  for (auto it = posts.begin(); it != posts.end(); ++it)
    for (const QJsonValue &c : it.value().toObject().value(QStringLiteral("comments")).toArray())
      if (c.toObject().value(QStringLiteral("ID")).toVariant().toString() == commentId) return it.key();
  return {};
}

// The comment of a post with this id; empty when it is gone.
QJsonObject actionCommentOf(StandinStore &store, const QString &postId, const QString &commentId) {
  const QJsonObject state = supplypoststate::stateOf(store, postId);
  for (const QJsonValue &c : state.value(QStringLiteral("comments")).toArray())
    if (c.toObject().value(QStringLiteral("ID")).toVariant().toString() == commentId) return c.toObject();
  return {};
}

void answerComment(Standin &standin, const QString &postId, const supplypoststate::Member &me,
                   const httplib::Request &req, httplib::Response &res) {
  const QString text = param(req, "DiscussContent");
  if (text.trimmed().isEmpty()) return reply(res, 0, QStringLiteral("评论内容不能为空"));
  if (text.size() > kMaxCommentChars) return reply(res, 0, QStringLiteral("评论不能超过2000字"));
  supplypoststate::Member to;
  const QString type = param(req, "DiscussType");
  if (type == "2") {
    // The answered member is the stored comment's writer, not what the form says.
    const QJsonObject answered = actionCommentOf(standin.store(), postId, param(req, "psdsrID").trimmed());
    if (answered.isEmpty()) return reply(res, 0, QStringLiteral("该评论不存在或已删除"));
    to.id = answered.value(QStringLiteral("DiscussCRUID")).toVariant().toString();
    to.name = answered.value(QStringLiteral("DiscussCRUName")).toString();
  } else if (type != "1") {
    return reply(res, 0, QStringLiteral("评论类型无效"));
  }
  QString bound;
  const qint64 id = supplypoststate::addComment(standin, postId, me, to, text, &bound);
  if (id < 0) return reply(res, 0, bound.isEmpty() ? QStringLiteral("评论失败") : bound);
  replyJson(res, QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", ""}, {"Tag", id}});
}

void handleAction(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  StandinStore &store = standin.store();
  const QString member = AccountRoutes::memberForToken(store, header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "CRUID") != member)
    return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  const supplypoststate::Member me{member, actionMemberName(store, member)};
  const QString code = param(req, "_requestType");
  const QString id = param(req, "sdID").trimmed();

  if (code == "4") {
    const QString postId = actionPostOfComment(store, id);
    if (postId.isEmpty()) return reply(res, 0, QStringLiteral("该评论不存在或已删除"));
    if (!supplypoststate::removeComment(store, postId, id, member))
      return reply(res, 0, QStringLiteral("只能删除自己的评论"));
    return reply(res, 1, QString());
  }

  if (supplykit::storedPost(store, id).isEmpty()) return reply(res, 0, QStringLiteral("该信息不存在或已删除"));
  if (code == "1") {
    supplypoststate::setDisliked(store, id, me, true);
    supplypoststate::setLiked(store, id, me, false);
  } else if (code == "2") {
    supplypoststate::setDisliked(store, id, me, false);
  } else if (code == "3") {
    return answerComment(standin, id, me, req, res);
  } else if (code == "5") {
    supplypoststate::setLiked(store, id, me, true);
    supplypoststate::setDisliked(store, id, me, false);
  } else if (code == "6") {
    supplypoststate::setLiked(store, id, me, false);
  } else if (code == "7" || code == "8") {
    supplykit::setCollected(store, member, id, code == "7");
  } else {
    return reply(res, 0, QStringLiteral("操作类型无效"));
  }
  reply(res, 1, QString());
}

}  // namespace supplyactionroutes

void registerSupplyActionRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  auto action = [&standin](const httplib::Request &req, httplib::Response &res) {
    supplyactionroutes::handleAction(standin, req, res);
  };
  postBothSpellings(standin.http(), prefix, "api/ViewData/SupplyDemand_ActionData", sessionExpired, action);
}
