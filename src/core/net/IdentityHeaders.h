#pragma once
// The identity header fields of an API request, computed from the stored
// session state at the moment the request is made, in the order they are set:
// "cu", "bt", "at", "lt", "pl", "pu", "ct", "token", ("key", "Cuiv" on the
// one-shot POST only), "cct".
//
// A field with a missing (invalid) value means "remove it": the stored value
// is absent. Fields the state leaves untouched are not in the list at all
// (with a stored member record that has no keys, "cu", "bt", "at" and "lt").
#include <QList>
#include <QString>
#include <QVariant>

class IdentityHeaders {
 public:
  enum class Way {
    Handle,   // set on the shared client by the request handle
    OneShot,  // on the one-shot POST's own request, with "key" and "Cuiv"
  };
  struct Field {
    QString name;
    QVariant value;  // a text, or invalid for "remove"
  };

  // `now` is seconds since 1970, written with six decimals as "ct".
  static QList<Field> compute(Way way, double now);
  // Same, at the app clock's current time.
  static QList<Field> compute(Way way);
};
