#pragma once
// Form bodies and queries: "name=value" pairs joined by "&". Texts are
// percent-escaped in UTF-8 so that every character reserved in addresses
// ("+", "&", "=", "/", blank ...) is escaped; numbers go as they are.
// Everything that builds a form body goes through here, so nothing is
// escaped twice and nothing goes out unescaped.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class FormEncoding {
 public:
  // Escapes all but the unreserved characters A-Z a-z 0-9 "-" "." "_" "~".
  static QByteArray escape(const QString &text);
  // One value as it goes into a pair: its "%@" text, escaped (numbers come
  // out as they are).
  static QByteArray encodeValue(const QVariant &value);
  // "a=1&b=x%20y" in the map's order; empty for an empty map.
  static QByteArray encode(const QVariantMap &parameters);
  // Address with the pairs appended after "?" (or "&" when the address
  // already has a query); unchanged when there are no pairs.
  static QString appendQuery(const QString &address, const QVariantMap &parameters);
};
