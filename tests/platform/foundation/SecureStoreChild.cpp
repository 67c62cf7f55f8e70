// Runs one secure store call in a process of its own (in a keyring's bus
// session): "DATA get KEY", "DATA set KEY VALUE" or "DATA remove KEY". Prints
// where the secrets live ("keyring" or "file") and, for get, the value.
#include <QCoreApplication>
#include <cstdio>
#include "Preferences.h"
#include "SecureStore.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) return 2;
  Preferences::setDataDirectory(args[1]);
  // A loaded test machine may answer slowly; the app's own wait is shorter.
  SecureStore::setKeyringWait(qEnvironmentVariableIntValue("SECURE_STORE_WAIT_MS") ?: 10000);
  const QString op = args[2], key = args[3];
  bool ok = true;
  QString value;
  if (op == QLatin1String("get")) value = SecureStore::secret(key);
  else if (op == QLatin1String("set") && args.size() > 4) ok = SecureStore::setSecret(key, args[4]);
  else if (op == QLatin1String("remove")) ok = SecureStore::removeSecret(key);
  else return 2;
  std::printf("%s %s\n", SecureStore::usesKeyring() ? "keyring" : "file", qPrintable(value));
  return ok ? 0 : 1;
}
