#pragma once
// What the comments under one post may take from each member, for status
// posts, circle posts and supply posts alike, so that no one member can close
// a post to its author and his friends: a member keeps at most kPerMember
// comments on a post and writes at most kPerMinute there a minute, and the
// others' comments together stop at kPerPost, which bounds a post's memory.
// The author's own comments count against nothing but his own kPerPost: he
// is never closed out of his post.
#include <QList>
#include <QString>

namespace commentbounds {

constexpr int kPerPost = 2000;
constexpr int kPerMember = 100;
constexpr int kPerMinute = 20;

// A stored comment: who wrote it and when, in seconds since 1970 or as its
// stored "yyyy-MM-dd HH:mm:ss" (read only for the asking member's own).
struct Written {
  QString writer;
  double at = 0;
  QString stamp;
};

// Why `member` may not add a comment to a post of `author` that holds
// `comments`, in the host's words; empty when he may.
QString refusal(const QList<Written> &comments, const QString &member, const QString &author);

// The host's clock now as comments store it ("yyyy-MM-dd HH:mm:ss").
QString stampNow();

}  // namespace commentbounds
