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
QUrl pictureUrl(const QString &path) {
  return path.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + path);
}

bool stillShows(const QPointer<QLabel> &view, const QString &id) {
  return view && UIImageViewHeadImage::usernameOf(view) == id;
}

void memberAvatar(QLabel *view, const QString &id, const QImage &placeholder) {
  RemoteImage::setImage(view, pictureUrl(NSStringNow::imgURLForCRUID(id)), placeholder);
  QPointer<QLabel> guard(view);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), QVariantMap{{QStringLiteral("cruid"), id}},
      [guard, id, placeholder](const QVariant &reply) {
        if (!stillShows(guard, id)) return;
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
        RemoteImage::setImage(guard, pictureUrl(text), placeholder);
      },
      [](const WebError &) {});
}

void groupAvatar(QLabel *view, const QString &id) {
  const QImage groupPlaceholder = ui::Image::named(QStringLiteral("morenqun"));
  RemoteImage::setImage(view, pictureUrl(NSStringNow::groupImgURLForCRUID(id)), groupPlaceholder);
  const QVariantMap me = Preferences::standard().dictionaryForKey(QStringLiteral("userInfo"));
  const QVariantMap parameters{{QStringLiteral("qunIDs"), id},
                               {QStringLiteral("suid"), Value::str(me.value(QStringLiteral("SUID")))}};
  QPointer<QLabel> guard(view);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetQunListByIds"), parameters,
      [guard, id, groupPlaceholder](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (error || !stillShows(guard, id)) return;
        const QVariantList groups = reply.toMap().value(QStringLiteral("Data")).toList();
        if (groups.isEmpty()) return;  // no group: keep the cached picture
        const QVariantMap dc = groups.first().toMap().value(QStringLiteral("dc")).toMap();
        if (!dc.contains(QStringLiteral("Img"))) return;
        const QVariant img = dc.value(QStringLiteral("Img"));
        const QString path = Value::isNull(img) ? QString() : Value::str(img);
        if (path == NSStringNow::groupImgURLForCRUID(id)) return;
        NSStringNow::saveGroupImgURL(img, id);
        RemoteImage::setImage(guard, pictureUrl(path), groupPlaceholder);
      });
}

}  // namespace

QString UIImageViewHeadImage::usernameOf(const QLabel *imageView) {
  return imageView ? imageView->property(kHeadImageUsernameProperty).toString() : QString();
}

void UIImageViewHeadImage::imageWithUsername(QLabel *imageView, const QVariant &username, const QImage &placeholder) {
  if (!imageView) return;
  const QString id = Value::str(username);
  imageView->setProperty(kHeadImageUsernameProperty, id);
  if (isMemberId(id)) memberAvatar(imageView, id, placeholder);
  else groupAvatar(imageView, id);
}
