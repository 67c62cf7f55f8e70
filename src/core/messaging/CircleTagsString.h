#pragma once
// The "Tags" text of a circle's feed reply: manager ids joined by ",", a
// "#", then the member count, the post count, the circle's avatar path and,
// last, the group id of the circle's chat. Every reader of it goes through
// here, so a malformed text is read the same way everywhere and never out of
// range.
#include <QString>
#include <QStringList>
#include <QUrl>

class CircleTagsString {
 public:
  // The header row's reading: empty texts when the part after "#" is missing
  // or holds fewer than three elements.
  struct Header {
    bool valid = false;
    QString memberCount;
    QString postCount;
    QString avatarPath;
  };

  // The elements up to and including the first one holding "#", as they are.
  static QStringList managers(const QString &tags);
  // True when memberId is one of the managers. Only the elements before the
  // counts take part, the one holding "#" read up to its "#"; ids compare as
  // texts, so a member whose id equals the post count gains nothing.
  static bool isManager(const QString &tags, const QString &memberId);
  // The last element: the circle chat's group id ("" for an empty text).
  static QString groupId(const QString &tags);
  static Header header(const QString &tags);
  // "成员 %@" / "贴数 %@" of the counts; empty for an unreadable text.
  static QString memberText(const QString &tags);
  static QString postText(const QString &tags);
  // The API host followed by the avatar path; empty for an unreadable text.
  static QUrl avatarUrl(const QString &tags);

 private:
  CircleTagsString() = delete;
};
