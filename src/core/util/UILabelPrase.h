#pragma once
// A label showing the display name of a member or group id: the cached name
// at once, then the server's name when it answers. Group names come from the
// messaging service.
#include <QVariant>

class QLabel;

class UILabelPrase {
 public:
  // An id (as its "%@" text) shorter than 10 characters is a member.
  static void setTextWithUsername(QLabel *label, const QVariant &username);
  // The same for a chat bubble: a guest name ("游客_" and the short id) shows
  // without its first three characters.
  static void setChatTextWithUsername(QLabel *label, const QVariant &username);
  // Shows a name that needs no lookup (a robot's, a group's title); a
  // lookup still on its way for the label's earlier id is dropped.
  static void setGivenName(QLabel *label, const QString &name);
  // The id a label was last asked to show (replies for an older id are dropped).
  static QString usernameOf(const QLabel *label);

 private:
  UILabelPrase() = delete;
};
