// `type` "3" of the supply list route: one post for its detail page, with
// its likers, dislikes and comments and the asking member's own flags.
#include <QJsonArray>
#include <QJsonObject>
#include <httplib.h>

#include "RouteKit.h"
#include "Standin.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "SupplyPostState.h"

namespace supplykit {

void answerPostDetail(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res) {
  StandinStore &store = standin.store();
  const QString postId = param(req, "sdID").trimmed();
  const QJsonObject stored = storedPost(store, postId);
  if (stored.isEmpty()) return reply(res, 0, QStringLiteral("该信息不存在或已删除"));

  const QJsonObject state = supplypoststate::stateOf(store, postId);
  QJsonObject post = answeredPost(stored, posterAvatars(store));
  // The detail's "sex": 0 is a woman; the list's "Sex": 0 is a man.
  post.insert(QStringLiteral("sex"), stored.value(QStringLiteral("Sex")).toInt() == 0 ? 1 : 0);
  post.insert(QStringLiteral("ZanList"), state.value(QStringLiteral("likes")).toArray());
  post.insert(QStringLiteral("DespiseList"), state.value(QStringLiteral("dislikes")).toArray());
  QJsonArray comments;
  for (const QJsonValue &v : state.value(QStringLiteral("comments")).toArray()) {
    QJsonObject c = v.toObject();
    c.remove(QStringLiteral("createdAt"));
    comments.append(c);
  }
  post.insert(QStringLiteral("DiscussList"), comments);
  post.insert(QStringLiteral("IsLike"), supplypoststate::hasLiked(state, member) ? 1 : 0);
  post.insert(QStringLiteral("IsDespise"), supplypoststate::hasDisliked(state, member) ? 1 : 0);
  post.insert(QStringLiteral("IsCollect"), isCollected(store, member, postId) ? 1 : 0);
  replyJson(res, QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", post}});
}

}  // namespace supplykit
