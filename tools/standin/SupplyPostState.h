#pragma once
// What members did to each supply post, kept in its own document:
//   {"seeded": true, "nextCommentId": n,
//    "posts": {post id: {"likes":    [{"CRUID", "CRUName"}, …]  latest first,
//                        "dislikes": [{"CRUID", "CRUName"}, …]  latest first,
//                        "comments": [{"ID", "DiscussCRUID", "DiscussCRUName",
//                                      "byDiscussCRUID", "byDiscussCRUName",
//                                      "discussContent", "createdAt"}, …] oldest first}}}
// The detail answer reads it; the like, dislike and comment codes write it
// through the helpers below. The host's start fills it with the seed
// members' likes, dislikes, comments and replies on the fixture's own posts.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Standin;
class StandinStore;

namespace supplypoststate {

extern const QString kDocument;  // "supply-post-state"

struct Member {
  QString id;
  QString name;
};

// Fills the document once from the posts of the "supply" document.
void ensureSeeded(StandinStore &store);

// {"likes", "dislikes", "comments"} of one post; empty lists when none.
QJsonObject stateOf(StandinStore &store, const QString &postId);

bool hasLiked(const QJsonObject &state, const QString &member);
bool hasDisliked(const QJsonObject &state, const QString &member);

// False when nothing changed (already in the asked state).
bool setLiked(StandinStore &store, const QString &postId, const Member &member, bool liked);
bool setDisliked(StandinStore &store, const QString &postId, const Member &member, bool disliked);
// A comment on the post (empty `to`) or a reply to `to`; answers the new
// comment's id, or -1 when nothing was stored. A comment beyond the bounds of
// CommentBounds.h is refused, its reason in `refusal`.
qint64 addComment(Standin &standin, const QString &postId, const Member &writer, const Member &to,
                  const QString &text, QString *refusal = nullptr);
// Only the writer removes a comment; false when it is not theirs or gone.
bool removeComment(StandinStore &store, const QString &postId, const QString &commentId, const QString &member);

}  // namespace supplypoststate
