#pragma once
// Hands an address ("tel:", "sms:", "http:" ...) to the system, as the app
// object's open call does on the phone. Here the desktop's handler for the
// scheme opens it; where the desktop has none, nothing opens, as on a device
// that cannot call. Every address asked for is recorded, so tests see what
// would have opened; a test switches the desktop off with setOpensNothing.
#include <QList>
#include <QUrl>

class AddressOpener {
 public:
  // True when a handler took the address.
  static bool openURL(const QUrl &address);
  // Whether a handler for the address's scheme exists.
  static bool canOpenURL(const QUrl &address);

  // Addresses asked for since the last clear, oldest first.
  static QList<QUrl> requested();
  static void clearRequested();
  // While on, nothing reaches the desktop (openURL answers false).
  static void setOpensNothing(bool on);

 private:
  AddressOpener() = delete;
};
