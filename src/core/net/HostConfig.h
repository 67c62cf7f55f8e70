#pragma once
// Base addresses of the hosts the app talks to. They come from the build
// settings; tests point them at a local test host.
#include <QString>

class HostConfig {
 public:
  static QString apiHost();       // ends with "/"
  static QString imageHost();     // ends with "/"
  static QString datingHost();    // ends with "/"
  static QString downloadHost();

  static void setApiHost(const QString &address);
  static void setImageHost(const QString &address);
  static void setDatingHost(const QString &address);
  static void setDownloadHost(const QString &address);
  // Back to the build settings.
  static void reset();
};
