#pragma once
// Following members: the follow request "API/ActioncloselyUser" {cruid,
// b_cruid, type "1" follow / "2" unfollow} on the shared client, and the
// follow list "ATTENTIONDATA" of the ids the member followed from this phone
// (texts, no duplicates, in the order added). The followers tab and the feed
// cell send the request and change the list through these, nowhere else.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class FollowedIdList {
 public:
  static inline const QString kKey = QStringLiteral("ATTENTIONDATA");

  // The stored ids; a missing entry is an empty list.
  static QStringList ids();
  // Appended only when not there yet.
  static void add(const QString &id);
  // Removed when present.
  static void remove(const QString &id);
  // Empties the whole stored list (the followers tab after its last unfollow).
  static void clear();
  static bool contains(const QString &id);
  // A post's follow button shows followed when the list holds the author, or
  // the post's relation field ("yl14" in feed rows, "yl4" in the detail) is
  // not null and is 2 or 3.
  static bool isFollowed(const QString &authorId, const QVariant &relation);

  // ok: "Result" of 1 or more. On success the list gains (follow) or loses
  // (unfollow) the id before the completion runs; a failure changes nothing.
  using Completion = std::function<void(bool ok)>;
  static void sendFollow(const QString &otherId, bool follow, Completion completion);
};
