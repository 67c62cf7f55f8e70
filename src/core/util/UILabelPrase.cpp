#include "UILabelPrase.h"

#include <QLabel>
#include <QPointer>

#include "AvatarLookup.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "NSStringNow.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {
const char *const kLabelUsernameProperty = "prase.username";

bool labelPraseStillShows(const QPointer<QLabel> &label, const QString &id) {
  return label && UILabelPrase::usernameOf(label) == id;
}

// Guest names ("游客_" and the short id) show only the short id in chats.
QString labelPraseChatName(const QString &name) {
  return name.contains(QStringLiteral("游客")) ? name.mid(3) : name;
}

void labelPraseGroupName(QLabel *label, const QString &id) {
  QPointer<QLabel> guard(label);
  ImClient::shared().chatService().fetchGroupInfoAsync(id, [guard, id](const ImGroup &group, const ImError &error) {
    if (!labelPraseStillShows(guard, id)) return;
    if (error.isError() || group.groupId.isEmpty()) {
      guard->clear();
      return;
    }
    guard->setText(group.title);
    NSStringNow::saveUserName(group.title, id);
  });
}

void labelPraseMemberName(QLabel *label, const QString &id, bool chat) {
  const QString cached = NSStringNow::userNameForCRUID(id);
  label->setText(chat ? labelPraseChatName(cached) : cached);
  QPointer<QLabel> guard(label);
  AvatarLookup::memberRecord(id, [guard, id, chat, cached](const QVariant &reply) {
        // A label reused for another id meanwhile keeps that id's name.
        if (!labelPraseStillShows(guard, id)) return;
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        if (!Value::isMap(data)) return;
        const QVariantMap record = data.toMap();
        if (!record.contains(QStringLiteral("yl3"))) return;  // a refused lookup changes nothing
        // Only a name the member has not got yet is replaced: an empty label,
        // one showing the id itself, or one still showing the short id (a
        // guest name).
        const QString suid = Value::text(record.value(QStringLiteral("SUID")));
        const QString shown = guard->text();
        if (!shown.isEmpty() && shown != id &&
            !(record.contains(QStringLiteral("SUID")) && !suid.isEmpty() && shown.contains(suid)))
          return;
        const QVariant name = record.value(QStringLiteral("yl3"));
        if (Value::isNull(name)) {
          guard->clear();
          return;
        }
        const QString text = Value::str(name);
        if (chat) {
          // Compared with what this label was given: another label of the id
          // may have saved the same answer already.
          if (cached == text) return;
          guard->setText(labelPraseChatName(text));
        } else {
          if (shown == text) return;
          guard->setText(text);
        }
        if (NSStringNow::userNameForCRUID(id) != text) NSStringNow::saveUserName(text, id);
  });
}

void labelPraseShow(QLabel *label, const QVariant &username, bool chat) {
  if (!label) return;
  const QString id = Value::text(username);
  label->setProperty(kLabelUsernameProperty, id);
  if (UIImageViewHeadImage::isMemberId(id)) labelPraseMemberName(label, id, chat);
  else labelPraseGroupName(label, id);
}

}  // namespace

QString UILabelPrase::usernameOf(const QLabel *label) {
  return label ? label->property(kLabelUsernameProperty).toString() : QString();
}

void UILabelPrase::setGivenName(QLabel *label, const QString &name) {
  if (!label) return;
  label->setProperty(kLabelUsernameProperty, QString());
  label->setText(name);
}

void UILabelPrase::setTextWithUsername(QLabel *label, const QVariant &username) {
  labelPraseShow(label, username, false);
}

void UILabelPrase::setChatTextWithUsername(QLabel *label, const QVariant &username) {
  labelPraseShow(label, username, true);
}
