#include "FormEncoding.h"
#include "Value.h"

QByteArray FormEncoding::escape(const QString &text) { return text.toUtf8().toPercentEncoding(); }

QByteArray FormEncoding::encodeValue(const QVariant &value) {
  // A number's text is unreserved characters only, so escaping leaves it as
  // it is; an exponent's "+" still gets escaped rather than read as a blank.
  return escape(Value::str(value));
}

QByteArray FormEncoding::encode(const QVariantMap &parameters) {
  QByteArray out;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    if (!out.isEmpty()) out.append('&');
    out.append(escape(it.key())).append('=').append(encodeValue(it.value()));
  }
  return out;
}

QString FormEncoding::appendQuery(const QString &address, const QVariantMap &parameters) {
  const QByteArray pairs = encode(parameters);
  if (pairs.isEmpty()) return address;
  return address + (address.contains(u'?') ? u'&' : u'?') + QString::fromLatin1(pairs);
}
