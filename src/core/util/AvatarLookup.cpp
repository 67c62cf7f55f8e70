#include "AvatarLookup.h"

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NSStringNow.h"
#include "NetWorkingManager.h"
#include "Preferences.h"
#include "Value.h"

QUrl AvatarLookup::pictureUrl(const QString &path) {
  return path.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + path);
}

void AvatarLookup::member(const QString &id, const QImage &placeholder, bool needsResult,
                          const StillShows &stillShows, const Show &show) {
  show(pictureUrl(NSStringNow::imgURLForCRUID(id)), placeholder);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), QVariantMap{{QStringLiteral("cruid"), id}},
      [id, placeholder, needsResult, stillShows, show](const QVariant &reply) {
        if (!stillShows()) return;
        const QVariantMap envelope = reply.toMap();
        if (needsResult && Value::intValue(envelope.value(QStringLiteral("Result"))) != 1) return;
        const QVariant data = envelope.value(QStringLiteral("Data"));
        // A refused lookup (no record, no "yl2") keeps what is shown.
        if (!Value::isMap(data) || !data.toMap().contains(QStringLiteral("yl2"))) return;
        const QVariant path = data.toMap().value(QStringLiteral("yl2"));
        if (Value::isNull(path)) {
          show(QUrl(), ui::Image::named(QStringLiteral("moren")));
          return;
        }
        const QString text = Value::str(path);
        if (text == NSStringNow::imgURLForCRUID(id)) return;
        NSStringNow::saveUserImgURL(text, id);
        show(pictureUrl(text), placeholder);
      },
      [](const WebError &) {});
}

void AvatarLookup::group(const QString &id, const QImage &placeholder, const StillShows &stillShows,
                         const Show &show) {
  show(pictureUrl(NSStringNow::groupImgURLForCRUID(id)), placeholder);
  const QVariantMap me = Preferences::standard().dictionaryForKey(QStringLiteral("userInfo"));
  const QVariantMap parameters{{QStringLiteral("qunIDs"), id},
                               {QStringLiteral("suid"), Value::text(me.value(QStringLiteral("SUID")))}};
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetQunListByIds"), parameters,
      [id, placeholder, stillShows, show](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (error || !stillShows()) return;
        const QVariantList groups = reply.toMap().value(QStringLiteral("Data")).toList();
        if (groups.isEmpty()) return;  // no group: keep the cached picture
        const QVariantMap dc = groups.first().toMap().value(QStringLiteral("dc")).toMap();
        if (!dc.contains(QStringLiteral("Img"))) return;
        const QVariant img = dc.value(QStringLiteral("Img"));
        const QString path = Value::isNull(img) ? QString() : Value::str(img);
        if (path == NSStringNow::groupImgURLForCRUID(id)) return;
        NSStringNow::saveGroupImgURL(img, id);
        show(pictureUrl(path), placeholder);
      });
}
