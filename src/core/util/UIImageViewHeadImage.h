#pragma once
// An image view showing the avatar of a member or group id: the cached
// picture at once, then the server's when it differs.
#include <QImage>
#include <QVariant>

class QLabel;

class UIImageViewHeadImage {
 public:
  // An id (as its "%@" text) shorter than 10 characters is a member, shown
  // with `placeholder`; a group is shown with "morenqun" whatever is given.
  static void imageWithUsername(QLabel *imageView, const QVariant &username, const QImage &placeholder);
  // The full-size avatar: "_yl2" before "yl2" for a member ("moren" when the
  // member has neither), the group's header picture for a group.
  static void clearImageWithUsername(QLabel *imageView, const QVariant &username, const QImage &placeholder);
  // Shows the placeholder alone, for an account with no record to look up
  // (a robot); a lookup still on its way for the view's earlier id is dropped.
  static void placeholderOnly(QLabel *imageView, const QImage &placeholder);
  // The id a view was last asked to show (replies for an older id are dropped).
  static QString usernameOf(const QLabel *imageView);
  // The avatar and name helpers' rule: an id shorter than 10 characters is a member.
  static bool isMemberId(const QString &id) { return id.length() < 10; }

 private:
  UIImageViewHeadImage() = delete;
};
