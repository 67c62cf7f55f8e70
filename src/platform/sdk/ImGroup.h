#pragma once
// A messaging group as the host describes it.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QJsonObject;

struct ImGroup {
  QString groupId;
  QString title;
  QStringList memberAccounts;
  QString ownerAccount;
  bool isPublicGroup = false;
  bool pushEnabled = true;  // false: the signed-in member muted it
  bool operator==(const ImGroup &o) const = default;

  // The joined group with this id as last fetched, else a group with only its id.
  static ImGroup withId(const QString &groupId);
  // A group entry of the host; nothing without a text id. Other fields of the
  // wrong type read as empty.
  static std::optional<ImGroup> fromWire(const QJsonObject &entry);
};

using ImGroupList = QList<ImGroup>;

// How a new group is made: the most members it takes (the host allows 500 at
// most) and its kind (0, 1: private, only members see it; 2, 3: public).
struct ImGroupSettings {
  int maxMembers = 500;
  int groupKind = 0;
};
