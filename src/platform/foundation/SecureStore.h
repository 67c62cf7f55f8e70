#pragma once
// Secrets (passwords, keys) kept apart from the preferences store: a file
// readable by the owner only (0600) in the app's data folder. A keyring
// backend can take its place behind the same calls.
#include <QString>

namespace SecureStore {
QString secret(const QString &key);  // "" when absent
bool hasSecret(const QString &key);
bool setSecret(const QString &key, const QString &value);
bool removeSecret(const QString &key);
}  // namespace SecureStore
