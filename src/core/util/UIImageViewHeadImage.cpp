/*
 * Shows avatars on labels, recording the requested id on the view so that late replies can be
 * matched to it. The ordinary avatar goes through AvatarLookup with callbacks; the full-size
 * member avatar is handled here, showing the cached path first and then acting on the member
 * record. QPointer guards cover views deleted while a lookup runs.
 */
#include "UIImageViewHeadImage.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>

#include "AvatarLookup.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NSStringNow.h"
#include "NetWorkingManager.h"
#include "RemoteImage.h"
#include "Value.h"

namespace {

const char *const kHeadImageUsernameProperty = "headImage.username";

AvatarLookup::Show headImageShow(QLabel *view) {
  QPointer<QLabel> guard(view);
  return [guard](const QUrl &url, const QImage &placeholder) {
    if (guard) RemoteImage::setImage(guard, url, placeholder);
  };
}
AvatarLookup::StillShows headImageStillShowsId(QLabel *view, const QString &id) {
  QPointer<QLabel> guard(view);
  return [guard, id] { return guard && UIImageViewHeadImage::usernameOf(guard) == id; };
}
bool headImageStillShows(const QPointer<QLabel> &view, const QString &id) {
  return view && UIImageViewHeadImage::usernameOf(view) == id;
}

void headImageClearMemberAvatar(QLabel *view, const QString &id, const QImage &placeholder) {
  // Kept for the reply, which compares the server's path with the one this call displayed.
  const QString shown = NSStringNow::clearImgURLForCRUID(id);
  RemoteImage::setImage(view, AvatarLookup::pictureUrl(shown), placeholder);
  QPointer<QLabel> guard(view);
  AvatarLookup::memberRecord(id, [guard, id, shown, placeholder](const QVariant &reply) {
        // Must come first: the view may be gone or reused for another id, and the code below uses
        // the guard unchecked.
        if (!headImageStillShows(guard, id)) return;
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        if (!Value::isMap(data)) return;
        const QVariantMap record = data.toMap();
        // A refused lookup (neither path) keeps what is shown.
        if (!record.contains(QStringLiteral("_yl2")) && !record.contains(QStringLiteral("yl2"))) return;
        const QVariant full = record.value(QStringLiteral("_yl2"));
        const QVariant small = record.value(QStringLiteral("yl2"));
        // A key present with a null value differs from an absent key: both absent leaves the view
        // alone, while a present key with no usable path leads to "moren".
        const bool hasFull = record.contains(QStringLiteral("_yl2")) && !Value::isNull(full);
        const bool hasSmall = record.contains(QStringLiteral("yl2")) && !Value::isNull(small);
        if (!hasFull && !hasSmall) {
          RemoteImage::setImage(guard, QUrl(), ui::Image::named(QStringLiteral("moren")));
          return;
        }
        // The small picture stands in on screen but is not saved, so the full-size cache holds no
        // "yl2" path from here.
        if (!hasFull) {
          RemoteImage::setImage(guard, AvatarLookup::pictureUrl(Value::str(small)), placeholder);
          return;
        }
        const QString path = Value::str(full);
        if (path == shown) return;
        // The cache is read again because it may have changed since the request began; an equal
        // path needs no second write.
        if (path != NSStringNow::clearImgURLForCRUID(id)) NSStringNow::saveUserClearImgURL(path, id);
        RemoteImage::setImage(guard, AvatarLookup::pictureUrl(path), placeholder);
  });
}

}  // namespace

void UIImageViewHeadImage::clearImageWithUsername(QLabel *imageView, const QVariant &username,
                                                  const QImage &placeholder) {
  if (!imageView) return;
  const QString id = Value::text(username);
  imageView->setProperty(kHeadImageUsernameProperty, id);
  // The length alone decides: 9 characters make a member, 10 a group, and an empty id counts as a
  // member.
  if (isMemberId(id)) {
    headImageClearMemberAvatar(imageView, id, placeholder);
  } else {
    // A group's address is built straight from its id, so no record is fetched and the caller's
    // placeholder goes unused.
    RemoteImage::setImage(imageView, QUrl(NSStringNow::getGroupHeaderUrlWithGroupID(id)),
                          ui::Image::named(QStringLiteral("morenqun")));
  }
}

QString UIImageViewHeadImage::usernameOf(const QLabel *imageView) {
  return imageView ? imageView->property(kHeadImageUsernameProperty).toString() : QString();
}

void UIImageViewHeadImage::placeholderOnly(QLabel *imageView, const QImage &placeholder) {
  if (!imageView) return;
  // Clearing the id makes a pending reply for an earlier non-empty id fail its comparison, so it
  // cannot replace the placeholder.
  imageView->setProperty(kHeadImageUsernameProperty, QString());
  RemoteImage::setImage(imageView, QUrl(), placeholder);
}

void UIImageViewHeadImage::imageWithUsername(QLabel *imageView, const QVariant &username, const QImage &placeholder) {
  if (!imageView) return;
  const QString id = Value::text(username);
  // Stored before the lookup, since the callback checks replies against it.
  imageView->setProperty(kHeadImageUsernameProperty, id);
  if (isMemberId(id))
    AvatarLookup::member(id, placeholder, false, headImageStillShowsId(imageView, id), headImageShow(imageView));
  else
    AvatarLookup::group(id, ui::Image::named(QStringLiteral("morenqun")), headImageStillShowsId(imageView, id),
                        headImageShow(imageView));
}
