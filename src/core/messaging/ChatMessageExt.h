#pragma once
// The extras every copy of the app writes into and reads from its messages:
// a wire format between installations, so keys, value types and texts stay
// exactly as they are.
#include <QString>
#include <QVariantMap>

#include "ImMessage.h"

namespace ChatMessageExt {
// Burn after reading: the text "1"; only the key's presence counts.
inline const QString kIsYHJF = QStringLiteral("isYHJF");
inline const QString kBurnValue = QStringLiteral("1");
// On the command "delete all messages": the sender's own member id.
inline const QString kDeleteID = QStringLiteral("deleteID");
// On a circle post announcement: the post's and the circle's server ids.
inline const QString kTID = QStringLiteral("TID");
inline const QString kCircleID = QStringLiteral("CircleID");
// A voice clip played at least once (a boolean; kept on this device only).
inline const QString kIsPlayed = QStringLiteral("isPlayed");
// Robot messages (RobotMenuExt).
inline const QString kRobotMessage = QStringLiteral("em_robot_message");
inline const QString kMsgType = QStringLiteral("msgtype");

// {"isYHJF": "1"} with burn-after-reading on, else no extras.
inline QVariantMap sendExtras(bool burnAfterReading) {
  return burnAfterReading ? QVariantMap{{kIsYHJF, kBurnValue}} : QVariantMap();
}
inline bool isBurnAfterReading(const QVariantMap &ext) { return ext.contains(kIsYHJF); }
inline bool isBurnAfterReading(const ImMessage &m) { return isBurnAfterReading(m.customFields()); }
inline bool isBurnAfterReading(const ImMessagePtr &m) { return m && isBurnAfterReading(*m); }
}  // namespace ChatMessageExt

// The one control message: asks the peer's app to delete the whole
// conversation with the sender.
namespace ChatCommandMessage {
inline const QString kDeleteAllMessages = QStringLiteral("delete all messages");
// A one-to-one command message to the peer with {"deleteID": own member id}.
ImMessagePtr deleteAllMessages(const QString &peer, const QString &ownMemberId);
// The command text of the message's last body is exactly "delete all messages".
bool isDeleteAllMessages(const ImMessage &m);
// One this member may act on: that command, one-to-one, addressed to
// `ownAccount`, and sent by the member its "deleteID" names. Anyone can write
// any "deleteID"; only the sender as the host stamped it tells who sent it.
bool isTrustedDeleteAllMessages(const ImMessage &m, const QString &ownAccount);
}  // namespace ChatCommandMessage

// The group text that announces a new circle post.
namespace CirclePostLinkExt {
QString announcementText(const QString &postTitle);
// Exactly {"TID": post id as text, "CircleID": circle id}.
QVariantMap extras(const QVariant &postId, const QVariant &circleId);
// A group text message to the circle's group with the announcement and extras.
ImMessagePtr announcement(const QString &groupId, const QString &postTitle, const QVariant &postId,
                          const QVariant &circleId);
bool isPostLink(const QVariantMap &ext);
}  // namespace CirclePostLinkExt
