#include "UIButtonBackGroundImage.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NSStringNow.h"
#include "NetWorkingManager.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {

const char *const kButtonBackgroundUsernameProperty = "backgroundImage.username";

QUrl buttonBackgroundUrl(const QString &path) {
  return path.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + path);
}

bool buttonBackgroundStillShows(const QPointer<QAbstractButton> &button, const QString &id) {
  return button && UIButtonBackGroundImage::usernameOf(button) == id;
}

void buttonBackgroundMember(QAbstractButton *button, const QString &id) {
  const QImage placeholder = ui::Image::named(QStringLiteral("moren"));
  RemoteImage::setButtonBackground(button, buttonBackgroundUrl(NSStringNow::imgURLForCRUID(id)), placeholder);
  QPointer<QAbstractButton> guard(button);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), QVariantMap{{QStringLiteral("cruid"), id}},
      [guard, id, placeholder](const QVariant &reply) {
        if (!buttonBackgroundStillShows(guard, id)) return;
        const QVariantMap envelope = reply.toMap();
        if (Value::intValue(envelope.value(QStringLiteral("Result"))) != 1) return;
        const QVariant data = envelope.value(QStringLiteral("Data"));
        if (!Value::isMap(data) || !data.toMap().contains(QStringLiteral("yl2"))) return;
        const QVariant path = data.toMap().value(QStringLiteral("yl2"));
        if (Value::isNull(path)) {
          RemoteImage::setButtonBackground(guard, QUrl(), placeholder);
          return;
        }
        const QString text = Value::str(path);
        if (text == NSStringNow::imgURLForCRUID(id)) return;
        NSStringNow::saveUserImgURL(text, id);
        RemoteImage::setButtonBackground(guard, buttonBackgroundUrl(text), placeholder);
      },
      [](const WebError &) {});
}

void buttonBackgroundGroup(QAbstractButton *button, const QString &id) {
  const QImage placeholder = ui::Image::named(QStringLiteral("morenqun"));
  RemoteImage::setButtonBackground(button, buttonBackgroundUrl(NSStringNow::groupImgURLForCRUID(id)), placeholder);
  const QVariantMap me = Preferences::standard().dictionaryForKey(QStringLiteral("userInfo"));
  const QVariantMap parameters{{QStringLiteral("qunIDs"), id},
                               {QStringLiteral("suid"), Value::str(me.value(QStringLiteral("SUID")))}};
  QPointer<QAbstractButton> guard(button);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetQunListByIds"), parameters,
      [guard, id, placeholder](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (error || !buttonBackgroundStillShows(guard, id)) return;
        const QVariantList groups = reply.toMap().value(QStringLiteral("Data")).toList();
        if (groups.isEmpty()) return;  // no group: keep the cached picture
        const QVariantMap dc = groups.first().toMap().value(QStringLiteral("dc")).toMap();
        if (!dc.contains(QStringLiteral("Img"))) return;
        const QVariant img = dc.value(QStringLiteral("Img"));
        const QString path = Value::isNull(img) ? QString() : Value::str(img);
        if (path == NSStringNow::groupImgURLForCRUID(id)) return;
        NSStringNow::saveGroupImgURL(img, id);
        RemoteImage::setButtonBackground(guard, buttonBackgroundUrl(path), placeholder);
      });
}

}  // namespace

QString UIButtonBackGroundImage::usernameOf(const QAbstractButton *button) {
  return button ? button->property(kButtonBackgroundUsernameProperty).toString() : QString();
}

void UIButtonBackGroundImage::setBackgroundImageWithCRUID(QAbstractButton *button, const QVariant &cruid,
                                                          int forControlState) {
  (void)forControlState;
  if (!button) return;
  const QString id = Value::str(cruid);
  button->setProperty(kButtonBackgroundUsernameProperty, id);
  if (UIImageViewHeadImage::isMemberId(id)) buttonBackgroundMember(button, id);
  else buttonBackgroundGroup(button, id);
}
