#pragma once
// The member's circle posts as last opened, under "baseCircleData_<member
// id>" in the preferences store: one entry per post id (matched by integer
// value), oldest touched first, nulls stored as "". It lights the feed's red
// points: a post has news when the feed brings a higher comment or like
// count than the member saw or caused. Main thread only.
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class SeenPostCache {
 public:
  // "baseCircleData_%@" of the signed-in member.
  static QString key();
  // The stored list; empty when none.
  static QVariantList entries();

  // The member opened the post: its entry is replaced and moves to the end.
  static void recordVisit(const QVariantMap &post);
  // Yes for every post while the list is empty; otherwise yes when an entry
  // of the post's id holds a lower "pl" or "zan" than the post.
  static bool hasNews(const QVariantMap &post);
  // The member's own like (or unlike) was accepted.
  static void foldOwnLike(const QString &postId, bool liked);
  // The member's own comment was accepted.
  static void foldOwnComment(const QString &postId);

 private:
  SeenPostCache() = delete;
};
