#include "UILabelPrase.h"

#include <QLabel>
#include <QPointer>

#include "HostConfig.h"
#include "NSStringNow.h"
#include "UIImageViewHeadImage.h"
#include "NetWorkingManager.h"
#include "Value.h"

namespace {
const char *const kLabelUsernameProperty = "prase.username";
}  // namespace

QString UILabelPrase::usernameOf(const QLabel *label) {
  return label ? label->property(kLabelUsernameProperty).toString() : QString();
}

void UILabelPrase::setTextWithUsername(QLabel *label, const QVariant &username) {
  if (!label) return;
  const QString id = Value::str(username);
  label->setProperty(kLabelUsernameProperty, id);
  if (!UIImageViewHeadImage::isMemberId(id)) return;  // group: no subject source yet

  label->setText(NSStringNow::userNameForCRUID(id));
  QPointer<QLabel> guard(label);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), QVariantMap{{QStringLiteral("cruid"), id}},
      [guard, id](const QVariant &reply) {
        // A label reused for another id meanwhile keeps that id's name.
        if (!guard || usernameOf(guard) != id) return;
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        if (!Value::isMap(data)) return;
        const QVariantMap record = data.toMap();
        if (!record.contains(QStringLiteral("yl3"))) return;  // a refused lookup changes nothing
        // Only a name the member has not got yet is replaced: an empty label
        // or one still showing the short id (a guest name).
        const QString suid = Value::str(record.value(QStringLiteral("SUID")));
        const QString shown = guard->text();
        if (!shown.isEmpty() && !(record.contains(QStringLiteral("SUID")) && !suid.isEmpty() && shown.contains(suid)))
          return;
        const QVariant name = record.value(QStringLiteral("yl3"));
        if (Value::isNull(name)) {
          guard->clear();
          return;
        }
        const QString text = Value::str(name);
        if (shown != text) {
          guard->setText(text);
          NSStringNow::saveUserName(text, id);
        }
      },
      [](const WebError &) {});
}
