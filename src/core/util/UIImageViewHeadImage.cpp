#include "UIImageViewHeadImage.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NSStringNow.h"
#include "NetWorkingManager.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include "Value.h"

namespace {

const char *const kHeadImageUsernameProperty = "headImage.username";

// An empty path has no picture: the placeholder shows and nothing is fetched.
QUrl headImagePictureUrl(const QString &path) {
  return path.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + path);
}

bool headImageStillShows(const QPointer<QLabel> &view, const QString &id) {
  return view && UIImageViewHeadImage::usernameOf(view) == id;
}

void headImageMemberAvatar(QLabel *view, const QString &id, const QImage &placeholder) {
  RemoteImage::setImage(view, headImagePictureUrl(NSStringNow::imgURLForCRUID(id)), placeholder);
  QPointer<QLabel> guard(view);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), QVariantMap{{QStringLiteral("cruid"), id}},
      [guard, id, placeholder](const QVariant &reply) {
        if (!headImageStillShows(guard, id)) return;
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        // A refused lookup (no record, no "yl2") keeps what is shown.
        if (!Value::isMap(data) || !data.toMap().contains(QStringLiteral("yl2"))) return;
        const QVariant path = data.toMap().value(QStringLiteral("yl2"));
        if (Value::isNull(path)) {
          RemoteImage::setImage(guard, QUrl(), ui::Image::named(QStringLiteral("moren")));
          return;
        }
        const QString text = Value::str(path);
        if (text == NSStringNow::imgURLForCRUID(id)) return;
        NSStringNow::saveUserImgURL(text, id);
        RemoteImage::setImage(guard, headImagePictureUrl(text), placeholder);
      },
      [](const WebError &) {});
}

void headImageGroupAvatar(QLabel *view, const QString &id) {
  const QImage groupPlaceholder = ui::Image::named(QStringLiteral("morenqun"));
  RemoteImage::setImage(view, headImagePictureUrl(NSStringNow::groupImgURLForCRUID(id)), groupPlaceholder);
  const QVariantMap me = Preferences::standard().dictionaryForKey(QStringLiteral("userInfo"));
  const QVariantMap parameters{{QStringLiteral("qunIDs"), id},
                               {QStringLiteral("suid"), Value::str(me.value(QStringLiteral("SUID")))}};
  QPointer<QLabel> guard(view);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetQunListByIds"), parameters,
      [guard, id, groupPlaceholder](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (error || !headImageStillShows(guard, id)) return;
        const QVariantList groups = reply.toMap().value(QStringLiteral("Data")).toList();
        if (groups.isEmpty()) return;  // no group: keep the cached picture
        const QVariantMap dc = groups.first().toMap().value(QStringLiteral("dc")).toMap();
        if (!dc.contains(QStringLiteral("Img"))) return;
        const QVariant img = dc.value(QStringLiteral("Img"));
        const QString path = Value::isNull(img) ? QString() : Value::str(img);
        if (path == NSStringNow::groupImgURLForCRUID(id)) return;
        NSStringNow::saveGroupImgURL(img, id);
        RemoteImage::setImage(guard, headImagePictureUrl(path), groupPlaceholder);
      });
}

void headImageClearMemberAvatar(QLabel *view, const QString &id, const QImage &placeholder) {
  RemoteImage::setImage(view, headImagePictureUrl(NSStringNow::clearImgURLForCRUID(id)), placeholder);
  QPointer<QLabel> guard(view);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), QVariantMap{{QStringLiteral("cruid"), id}},
      [guard, id, placeholder](const QVariant &reply) {
        if (!headImageStillShows(guard, id)) return;
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        if (!Value::isMap(data)) return;
        const QVariantMap record = data.toMap();
        // A refused lookup (neither path) keeps what is shown.
        if (!record.contains(QStringLiteral("_yl2")) && !record.contains(QStringLiteral("yl2"))) return;
        const QVariant full = record.value(QStringLiteral("_yl2"));
        const QVariant small = record.value(QStringLiteral("yl2"));
        const bool hasFull = record.contains(QStringLiteral("_yl2")) && !Value::isNull(full);
        const bool hasSmall = record.contains(QStringLiteral("yl2")) && !Value::isNull(small);
        if (!hasFull && !hasSmall) {
          RemoteImage::setImage(guard, QUrl(), ui::Image::named(QStringLiteral("moren")));
          return;
        }
        if (!hasFull) {
          RemoteImage::setImage(guard, headImagePictureUrl(Value::str(small)), placeholder);
          return;
        }
        const QString path = Value::str(full);
        if (path == NSStringNow::clearImgURLForCRUID(id)) return;
        NSStringNow::saveUserClearImgURL(path, id);
        RemoteImage::setImage(guard, headImagePictureUrl(path), placeholder);
      },
      [](const WebError &) {});
}

}  // namespace

void UIImageViewHeadImage::clearImageWithUsername(QLabel *imageView, const QVariant &username,
                                                  const QImage &placeholder) {
  if (!imageView) return;
  const QString id = Value::str(username);
  imageView->setProperty(kHeadImageUsernameProperty, id);
  if (isMemberId(id)) {
    headImageClearMemberAvatar(imageView, id, placeholder);
  } else {
    RemoteImage::setImage(imageView, QUrl(NSStringNow::getGroupHeaderUrlWithGroupID(id)),
                          ui::Image::named(QStringLiteral("morenqun")));
  }
}

QString UIImageViewHeadImage::usernameOf(const QLabel *imageView) {
  return imageView ? imageView->property(kHeadImageUsernameProperty).toString() : QString();
}

void UIImageViewHeadImage::imageWithUsername(QLabel *imageView, const QVariant &username, const QImage &placeholder) {
  if (!imageView) return;
  const QString id = Value::str(username);
  imageView->setProperty(kHeadImageUsernameProperty, id);
  if (isMemberId(id)) headImageMemberAvatar(imageView, id, placeholder);
  else headImageGroupAvatar(imageView, id);
}
