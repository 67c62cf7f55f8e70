#pragma once
// Salted PBKDF2-SHA256 password records, so the state files never hold a password.
#include <QJsonObject>
#include <QString>

class PasswordHash {
 public:
  static QJsonObject make(const QString &password);
  static bool verify(const QJsonObject &record, const QString &password);
};
