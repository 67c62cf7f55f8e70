#pragma once
// JSON text to app values and back. Objects become QVariantMap, arrays
// QVariantList, JSON null Value::null(), integral numbers qint64 (exact in the
// 64-bit range), other numbers double. Bare values ("1", "\"x\"") are allowed.
#include <QByteArray>
#include <QString>
#include <QVariant>

class JsonText {
 public:
  // Parses UTF-8 bytes; bytes that are not valid UTF-8 are read as single-byte
  // text instead. Returns an invalid QVariant and fills `error` on failure.
  static QVariant parseText(const QByteArray &bytes, QString *error = nullptr);
  static QVariant parseText(const QString &text, QString *error = nullptr);
  // Compact JSON of a value; a missing value and Value::null() write null.
  static QByteArray toJson(const QVariant &value);
};
