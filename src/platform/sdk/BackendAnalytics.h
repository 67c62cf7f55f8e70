#pragma once
// Usage events of the backend service, recorded on the device.
#include <QVariantMap>

class BackendAnalytics {
 public:
  static void trackAppOpened(const QVariantMap &launchOptions);
};
