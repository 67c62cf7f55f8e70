/*
 * Puts the avatar of an id on a button. The id is written to the button as a dynamic property,
 * then AvatarLookup gets two callbacks: one tests whether the button still carries that id, the
 * other sets the picture. Both hold the button through a QPointer, so a call made after its
 * deletion does nothing.
 */
#include "UIButtonBackGroundImage.h"

#include <QAbstractButton>
#include <QPointer>

#include "AvatarLookup.h"
#include "ImageNamed.h"
#include "RemoteImage.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {

const char *const kButtonBackgroundUsernameProperty = "backgroundImage.username";

// Sets the button's background while it still shows `id`.
AvatarLookup::Show buttonBackgroundShow(QAbstractButton *button) {
  QPointer<QAbstractButton> guard(button);
  return [guard](const QUrl &url, const QImage &placeholder) {
    if (guard) RemoteImage::setButtonBackground(guard, url, placeholder);
  };
}
AvatarLookup::StillShows buttonBackgroundStillShows(QAbstractButton *button, const QString &id) {
  QPointer<QAbstractButton> guard(button);
  return [guard, id] { return guard && UIButtonBackGroundImage::usernameOf(guard) == id; };
}

}  // namespace

// A null button, or one never given an id, yields an empty string.
QString UIButtonBackGroundImage::usernameOf(const QAbstractButton *button) {
  return button ? button->property(kButtonBackgroundUsernameProperty).toString() : QString();
}

void UIButtonBackGroundImage::setBackgroundImageWithCRUID(QAbstractButton *button, const QVariant &cruid,
                                                          int forControlState) {
  (void)forControlState;
  if (!button) return;
  const QString id = Value::text(cruid);
  // The id must be stored before the lookup starts, because the still-shows callback compares
  // against this property and would otherwise see the previous id.
  button->setProperty(kButtonBackgroundUsernameProperty, id);
  // Only the button's member lookup counts on "Result".
  if (UIImageViewHeadImage::isMemberId(id))
    AvatarLookup::member(id, ui::Image::named(QStringLiteral("moren")), true, buttonBackgroundStillShows(button, id),
                         buttonBackgroundShow(button));
  else
    AvatarLookup::group(id, ui::Image::named(QStringLiteral("morenqun")), buttonBackgroundStillShows(button, id),
                        buttonBackgroundShow(button));
}
