#pragma once
// The member's own record on the stand-in, by member id, for the routes of
// the "me" tab and its settings.
#include <QJsonObject>
#include <QString>
#include <functional>

class Standin;
class StandinStore;

class MeRoutes {
 public:
  static inline const QString kServiceAccount = QStringLiteral("6209");
  // The phone a member signs in with; "" when no member has that id.
  static QString phoneOf(const StandinStore &store, const QString &cruID);
  static QJsonObject recordOf(const StandinStore &store, const QString &cruID);
  // Changes the member's record in one write; false when there is none.
  static bool updateRecord(StandinStore &store, const QString &cruID, const std::function<void(QJsonObject &)> &change);
};

void registerMeRoutes(Standin &standin);
