#pragma once
// A messaging group the signed-in account belongs to.
#include <QList>
#include <QString>

struct ImGroup {
  QString groupId;
  QString title;
  bool operator==(const ImGroup &o) const = default;
};

using ImGroupList = QList<ImGroup>;
