#pragma once
// A button showing the avatar of a member or group id as its background: the
// cached picture at once, then the server's when it differs.
#include <QVariant>

class QAbstractButton;

class UIButtonBackGroundImage {
 public:
  // The control state the background is for; these buttons have one picture.
  enum ControlState { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

  // An id (as its "%@" text) shorter than 10 characters is a member ("moren"
  // placeholder), a longer one a group ("morenqun"). Only a member reply
  // whose "Result" is 1 changes the picture.
  static void setBackgroundImageWithCRUID(QAbstractButton *button, const QVariant &cruid, int forControlState);
  // The id a button was last asked to show (replies for an older id are dropped).
  static QString usernameOf(const QAbstractButton *button);

 private:
  UIButtonBackGroundImage() = delete;
};
