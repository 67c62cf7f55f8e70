#pragma once
// A notification the app schedules for itself: when it fires, the desktop's
// notification area shows it (where there is one) and the application keeps
// a record of it.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

namespace ui {

struct LocalNotification {
  // The sound name that asks for the system's own sound; empty is silent.
  static inline const QString kDefaultSoundName = QStringLiteral("default");

  QDateTime fireDate;  // invalid: now
  QTimeZone timeZone;
  QString alertBody;
  QString alertAction;
  QString soundName;
  QVariantMap userInfo;
};

// One notification as it was shown.
struct DeliveredLocalNotification {
  LocalNotification notification;
  double firedAt = 0;            // the clock's seconds
  bool shownOnDesktop = false;   // false where no notification area exists
};

}  // namespace ui
