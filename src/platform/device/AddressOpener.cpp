/*
 * Asks the desktop whether a scheme has a handler and, if so, passes the address on. openURL goes
 * through canOpenURL, where the test switch takes effect for both. The record and the switch are
 * shared by the whole process.
 */
#include "AddressOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include "WholeText.h"

namespace {
struct AddressOpenerState {
  QList<QUrl> requested;
  bool opensNothing = false;
};
AddressOpenerState &addressOpenerState() {
  static AddressOpenerState state;
  return state;
}
}  // namespace

bool AddressOpener::canOpenURL(const QUrl &address) {
  if (!address.isValid() || addressOpenerState().opensNothing) return false;
  const QString scheme = address.scheme().toLower();
  static const QRegularExpression plain = wholeTextPattern(QStringLiteral("[a-z][a-z0-9+.-]{0,31}"));
  // The scheme becomes part of the handler name given to xdg-mime, so it has to match this narrow
  // pattern first.
  if (!plain.match(scheme).hasMatch()) return false;
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return true;
  // The desktop names a handler for a scheme through its MIME database.
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdgMime.isEmpty()) return false;
  QProcess query;
  query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
  // The caller is blocked meanwhile, for about 2.5 seconds at worst; a query that does not finish
  // counts as no handler.
  if (!query.waitForFinished(2000)) {
    query.kill();
    query.waitForFinished(500);
    return false;
  }
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool AddressOpener::openURL(const QUrl &address) {
  // Noted before the check, so refused addresses are in the list too.
  addressOpenerState().requested.append(address);
  if (!canOpenURL(address)) return false;
  return QDesktopServices::openUrl(address);
}

QList<QUrl> AddressOpener::requested() { return addressOpenerState().requested; }

void AddressOpener::clearRequested() { addressOpenerState().requested.clear(); }

void AddressOpener::setOpensNothing(bool on) { addressOpenerState().opensNothing = on; }
