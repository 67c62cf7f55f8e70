#pragma once
// What the comments under one post may take from each member, for status
// posts, circle posts and supply posts alike, so that no crowd of members can
// close a post to its author and his friends: a member keeps at most
// kPerMember comments on a post and writes at most kPerMinute a minute on
// all posts together (every write counts, deleted since or not, so writing
// and deleting over many posts does not pass it), and the comments of members who
// are neither the author nor his friends stop together at kPerPost, which
// bounds a post's memory. The author's friends are held to their own
// kPerMember only, and the author's own comments count against nothing but
// his own kPerPost: neither is ever closed out by others.
#include <QSet>
#include <QString>
#include <QStringList>

class Standin;

namespace commentbounds {

constexpr int kPerPost = 2000;
constexpr int kPerMember = 100;
constexpr int kPerMinute = 20;

// One post's side of the bounds: which post (kind and id, "status/50001"),
// its author and his friends (the messaging host's contacts, as they are now).
struct Post {
  QString key;
  QString author;
  QSet<QString> friends;
};

// The post's key, author and friends as the host has them.
Post postOf(Standin &standin, const QString &kind, const QString &id, const QString &author);

// Why `member` may not add a comment to `post` whose stored comments were
// written by `writers` (one entry a comment), in the host's words; empty when
// he may. Reads the member's writes of the last minute on any post.
QString refusal(Standin &standin, const QStringList &writers, const QString &member, const Post &post);

// Records a comment written now (call once it is stored, under the same lock
// as the refusal that let it through).
void noteWrite(Standin &standin, const QString &member, const Post &post);

// The host's clock now as comments store it ("yyyy-MM-dd HH:mm:ss").
QString stampNow();

}  // namespace commentbounds
