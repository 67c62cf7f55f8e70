/*
 * Converts between JSON text and QVariant trees by way of Qt's QJsonValue. parseText() settles the
 * encoding, lets Qt parse, then fromJson() and its two container helpers recurse through the
 * result; toJson() runs the other way through toJsonValue(). The top level needs care in both
 * directions, because a QJsonDocument holds just an object or an array: a bare value travels
 * inside a one-element array. No state is kept between calls.
 */
#include "JsonText.h"
#include "Value.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <cmath>
#include <limits>

namespace {

// Declared ahead because it and the container helpers call each other.
QVariant fromJson(const QJsonValue &v);

QVariant fromJsonObject(const QJsonObject &o) {
  QVariantMap m;
  for (auto it = o.begin(); it != o.end(); ++it) m.insert(it.key(), fromJson(it.value()));
  return m;
}

QVariant fromJsonArray(const QJsonArray &a) {
  QVariantList l;
  l.reserve(a.size());
  for (const QJsonValue &e : a) l.append(fromJson(e));
  return l;
}

QVariant fromJson(const QJsonValue &v) {
  switch (v.type()) {
    case QJsonValue::Null: return Value::null();
    case QJsonValue::Bool: return v.toBool();
    case QJsonValue::String: return v.toString();
    case QJsonValue::Array: return fromJsonArray(v.toArray());
    case QJsonValue::Object: return fromJsonObject(v.toObject());
    case QJsonValue::Double: {
      // Qt keeps integers that fit 64 bits as integers: take those exactly.
      const QVariant exact = v.toVariant();
      // Going through double first would round integers above 2^53, such as 9007199254740993.
      if (exact.metaType().id() == QMetaType::LongLong) return exact;
      const double d = v.toDouble();
      // Whole doubles become qint64 too, so 1e3 gives 1000. The upper bound is exclusive because
      // 2^63 itself doesn't fit qint64 and the cast would be undefined; infinities fail the range
      // test and stay double.
      if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return qint64(d);
      return d;
    }
    case QJsonValue::Undefined: break;
  }
  return {};
}

QJsonValue toJsonValue(const QVariant &v);

QJsonValue toJsonValue(const QVariant &v) {
  if (!v.isValid() || Value::isNull(v)) return QJsonValue(QJsonValue::Null);
  switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
      QJsonObject o;
      const QVariantMap m = v.toMap();
      for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), toJsonValue(it.value()));
      return o;
    }
    // QJsonObject keeps its keys sorted, so the hash's own order doesn't show in the text.
    case QMetaType::QVariantHash: {
      QJsonObject o;
      const QVariantHash m = v.toHash();
      for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), toJsonValue(it.value()));
      return o;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      QJsonArray a;
      for (const QVariant &e : v.toList()) a.append(toJsonValue(e));
      return a;
    }
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QJsonValue(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong u = v.toULongLong();
      // Above 2^63 - 1 the number goes as a double, which rounds: 18446744073709551615 becomes
      // 2^64.
      if (u <= qulonglong(std::numeric_limits<qint64>::max())) return QJsonValue(qint64(u));
      return QJsonValue(double(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // JSON has no NaN or infinity, so both are written as null.
      return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}

bool isValidUtf8(const QByteArray &bytes) {
  // The decoder works lazily: converting its result to QString is what runs it, so hasError() must
  // be asked after that.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(dec(bytes));
  return !dec.hasError();
}

}  // namespace

QVariant JsonText::parseText(const QByteArray &bytes, QString *error) {
  QByteArray text = bytes;
  // Each byte becomes the character of the same number, re-encoded as UTF-8 for Qt's parser: byte
  // E9 turns into C3 A9.
  if (!isValidUtf8(bytes)) text = QString::fromLatin1(bytes).toUtf8();

  // Qt's parser only takes objects and arrays at the top: a bare value is
  // parsed as the single element of an array around it.
  qsizetype first = 0;
  while (first < text.size() && QChar::isSpace(uchar(text.at(first)))) ++first;
  const bool container = first < text.size() && (text.at(first) == '{' || text.at(first) == '[');
  QJsonParseError pe;
  if (container) {
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error == QJsonParseError::NoError) {
      if (error) error->clear();
      return doc.isObject() ? fromJsonObject(doc.object()) : fromJsonArray(doc.array());
    }
  } else {
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &pe);
    // The size test catches input that parses once wrapped but isn't one value: empty text becomes
    // [] with 0 elements, "1,2" becomes [1,2] with 2. Qt reports no error for these, so the fixed
    // message below is used.
    if (pe.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1) {
      if (error) error->clear();
      return fromJson(doc.array().at(0));
    }
  }
  if (error) *error = pe.error == QJsonParseError::NoError ? QStringLiteral("not a single JSON value") : pe.errorString();
  return {};
}

QVariant JsonText::parseText(const QString &text, QString *error) { return parseText(text.toUtf8(), error); }

QByteArray JsonText::toJson(const QVariant &value) {
  const QJsonValue v = toJsonValue(value);
  if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  // A bare value: write it inside an array and strip the brackets.
  QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  // [12] is 4 bytes, so mid(1, 2) leaves 12.
  return a.mid(1, a.size() - 2);
}
