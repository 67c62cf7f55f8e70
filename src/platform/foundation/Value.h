#pragma once
// Value rules shared by the whole app: records are QVariantMaps keyed by the
// server's names, and parameters are texts formatted the way the server expects.
#include <QVariant>
#include <QString>

namespace Value {

// JSON null, kept apart from a missing value (an invalid QVariant).
QVariant null();
bool isNull(const QVariant &v);     // JSON null only
bool isMissing(const QVariant &v);  // no value at all

// "%@" formatting: a missing value is "(null)", JSON null is "<null>",
// numbers print as their shortest decimal text, flags as 1/0.
QString str(const QVariant &v);
// A name or id read from a record for a text the member sees or for a
// request: JSON null and a missing value read as "", anything else as str.
QString text(const QVariant &v);

// Leading-integer parse of a text ("12ab" -> 12, "  -3" -> -3, "x" -> 0),
// numbers truncated toward zero, flags 1/0; 64-bit range, saturating.
qint64 longLongValue(const QVariant &v);
int intValue(const QVariant &v);
double doubleValue(const QVariant &v);
// Texts: true when the first non-blank character after an optional sign is
// 1-9, or it starts with Y/y/T/t. Numbers: non-zero.
bool boolValue(const QVariant &v);

bool isMap(const QVariant &v);
bool isList(const QVariant &v);
bool isString(const QVariant &v);
bool isNumber(const QVariant &v);

// Record with JSON nulls replaced by empty texts (nested maps and lists too).
QVariant nullsToEmpty(const QVariant &v);

}  // namespace Value
