#pragma once
// The action requests on a status post, shared by the feed and the post
// detail. The like, unlike and withdrawal replies are not read: the screens
// show the new state at once.
#include <QString>
#include <QVariant>
#include <functional>

class StatusPostRequests {
 public:
  static const QString kLikePath;         // "/API/AddSincerityRingZan" after the base address
  static const QString kUnlikePath;       // "/API/DeleteSincerityRingZan"
  static const QString kDespisePath;      // "api/ViewData/DespiseAction"
  static const QString kDeletePostPath;   // "API/DeleteSincerityRing"
  static const QString kListPath;         // "api/ViewData/GetSincerityRings_All": the feed's pages, one post by id

  // done runs when the request has completed, whatever its outcome.
  static void like(const QString &postId, std::function<void()> done = {});
  static void unlike(const QString &postId);
  // dislike true: "type" "1"; false: the withdrawal "2". reply is the
  // parsed reply, or invalid on a transport failure.
  static void despise(const QString &postId, bool dislike, std::function<void(const QVariant &reply, bool ok)> done = {});
  static void deletePost(const QString &postId, std::function<void(const QVariant &reply, bool ok)> done);

  static QString ownId();
  static QString ownName();

 private:
  StatusPostRequests() = delete;
};
