#pragma once
// One status post as the API host sends it (a record keyed by the host's
// names), and what the feed reads from it: the item model of a row and the
// counter line. Ids are compared as texts: "007" is not "7".
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "WFMessageBody.h"

class StatusPostItem {
 public:
  // The picture paths of "Imgs": every non-empty piece between the commas,
  // so a text without its closing comma keeps its last picture.
  static QStringList pictures(const QVariant &imgs);
  // A JSON-text list field ("yl0", "yl9", "yl13"); null, missing or a text
  // that does not parse as a list is empty.
  static QVariantList jsonList(const QVariant &field);
  // True when an entry of the list names the member by "CRUID".
  static bool listHasMember(const QVariantList &list, const QString &memberId);
  // The feed's item model of a record, for the member `ownId`.
  static WFMessageBodyPtr messageBody(const QVariantMap &record, const QString &ownId, const QString &apiHost);
  // Dislikes of a record: "Despise" as an integer, null 0.
  static qint64 despise(const QVariantMap &record);

 private:
  StatusPostItem() = delete;
};
