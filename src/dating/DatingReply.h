#pragma once
// The dating host's requests and its reply envelope {"success", "data",
// "message"}. Each request has its own success rule; an absent "success" is
// 0. Values of the wrong type read as empty, so no screen fails on them.
#include <QString>
#include <QStringList>
#include <QVariant>

#include "WebRequest.h"

class DatingReply {
 public:
  static constexpr const char *kSearchTopPath = "api/Marriage/SearchTop";
  static constexpr const char *kSearchByIdPath = "api/Marriage/SearchById";
  static constexpr const char *kAttentionPath = "api/Marriage/Attention";

  // "success" as an integer equals 1.
  static bool listSucceeded(const QVariant &reply);
  // "success" as an integer is 1 or more.
  static bool detailSucceeded(const QVariant &reply);
  // "success" as a boolean (any non-zero number, true).
  static bool attentionSucceeded(const QVariant &reply);

  // "data" when it is an object, else empty.
  static QVariantMap data(const QVariant &reply);
  // "data"."items" as a list of profiles; entries that are no object are left out.
  static QVariantList items(const QVariant &reply);
  // "message" as the member reads it ("" when missing or null).
  static QString message(const QVariant &reply);

  // The dating host's base address followed by the path as written.
  static QString url(const char *path);

  // GET "api/Marriage/SearchTop" with the parameters as the query.
  static WebRequest *searchTop(const QVariantMap &parameters, WebRequest::Completion completion);
  // GET "api/Marriage/SearchById" for profile id, asked by member cruid.
  static WebRequest *searchById(const QString &cruid, const QString &id, WebRequest::Completion completion);
  // POST "api/Marriage/Attention": type "0" follows, "2" stops following.
  static WebRequest *attention(const QString &cruid, const QString &id, const QString &type,
                               WebRequest::Completion completion);
};

// Keys of a dating profile that the pictures come from.
class DatingProfile {
 public:
  // The API host's base address followed by "HeadPortrait"; "" without one.
  static QString avatarUrl(const QVariantMap &profile);
  // "Img" split at "," with empty pieces left out.
  static QStringList photoPaths(const QVariantMap &profile);
  // The image host's base address followed by a photo path.
  static QString photoUrl(const QString &path);
};
