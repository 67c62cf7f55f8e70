/*
 * Builds group values from the host's JSON entries and looks one up among the chat service's
 * joined groups, handing out copies.
 */
#include "ImGroup.h"
#include "ImChatService.h"
#include "ImClient.h"
#include <QJsonArray>
#include <QJsonObject>

ImGroup ImGroup::withId(const QString &groupId) {
  for (const ImGroup &g : ImClient::shared().chatService().joinedGroups())
    if (g.groupId == groupId) return g;
  // Not joined or not fetched yet: title, owner and members stay empty.
  ImGroup g;
  g.groupId = groupId;
  return g;
}

std::optional<ImGroup> ImGroup::fromWire(const QJsonObject &entry) {
  const QJsonValue id = entry.value(QStringLiteral("groupId"));
  if (!id.isString() || id.toString().isEmpty()) return std::nullopt;
  ImGroup g;
  g.groupId = id.toString();
  g.title = entry.value(QStringLiteral("title")).toString();
  g.ownerAccount = entry.value(QStringLiteral("owner")).toString();
  g.isPublicGroup = entry.value(QStringLiteral("isPublic")).toBool();
  // The wire carries the opposite flag; an entry without "muted" reads as false, so pushes stay
  // enabled.
  g.pushEnabled = !entry.value(QStringLiteral("muted")).toBool();
  for (const QJsonValue &m : entry.value(QStringLiteral("members")).toArray())
    if (m.isString()) g.memberAccounts.append(m.toString());
  return g;
}
