#include "FormEncoding.h"
#include "Value.h"

namespace {

bool formUnreserved(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'.' || c == u'_' || c == u'~';
}

// Appends the text as toPercentEncoding() of its UTF-8 would, in one pass
// for ASCII: a post's pictures are megabytes of Base64 escaped on the main
// thread as the request starts, without the UTF-8 and escaped copies.
void appendEscaped(QByteArray &out, const QString &text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  qsizetype length = 0;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c >= 0x80) {
      out.append(text.toUtf8().toPercentEncoding());
      return;
    }
    length += formUnreserved(c) ? 1 : 3;
  }
  const qsizetype at = out.size();
  out.resize(at + length);
  char *p = out.data() + at;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (formUnreserved(c)) {
      *p++ = char(c);
    } else {
      *p++ = '%';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 15];
    }
  }
}

}  // namespace

QByteArray FormEncoding::escape(const QString &text) {
  QByteArray out;
  appendEscaped(out, text);
  return out;
}

QByteArray FormEncoding::encodeValue(const QVariant &value) {
  // A number's text is unreserved characters only, so escaping leaves it as
  // it is; an exponent's "+" still gets escaped rather than read as a blank.
  return escape(Value::str(value));
}

QByteArray FormEncoding::encode(const QVariantMap &parameters) {
  QByteArray out;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    if (!out.isEmpty()) out.append('&');
    appendEscaped(out, it.key());
    out.append('=');
    appendEscaped(out, Value::str(it.value()));
  }
  return out;
}

QString FormEncoding::appendQuery(const QString &address, const QVariantMap &parameters) {
  const QByteArray pairs = encode(parameters);
  if (pairs.isEmpty()) return address;
  return address + (address.contains(u'?') ? u'&' : u'?') + QString::fromLatin1(pairs);
}
