#pragma once
// Secrets (passwords, keys) kept apart from the preferences store: in the
// desktop's keyring (Secret Service, KWallet) where one answers, else in a
// file readable by the owner only (0600) in the app's data folder. A file
// found where a keyring answers is moved into it once. The secrets of a data
// folder are read once, waiting a blink at most for the keyring. Main thread.
#include <QString>

namespace SecureStore {
QString secret(const QString &key);  // "" when absent
bool hasSecret(const QString &key);
bool setSecret(const QString &key, const QString &value);
bool removeSecret(const QString &key);
// True when the data folder's secrets live in the keyring.
bool usesKeyring();
// How long one keyring call may take before the file is used (500 ms).
void setKeyringWait(int milliseconds);
}  // namespace SecureStore
