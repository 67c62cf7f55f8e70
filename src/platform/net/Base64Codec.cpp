/*
 * Wraps Qt's Base64 conversion with optional line wrapping and a stricter decoder. Both decoding
 * calls end in the same strict check, which returns empty bytes on failure.
 */
#include "Base64Codec.h"

QString Base64Codec::encode(const QByteArray &data) { return QString::fromLatin1(data.toBase64()); }

QString Base64Codec::encode(const QByteArray &data, int lineLength) {
  const QByteArray flat = data.toBase64();
  if (lineLength <= 0 || flat.size() <= lineLength) return QString::fromLatin1(flat);
  QByteArray out;
  out.reserve(flat.size() + flat.size() / lineLength * 2);
  for (qsizetype i = 0; i < flat.size(); i += lineLength) {
    // The break goes before each line but the first, so 100 characters at 64 give lines of 64 and
    // 36 with no trailing break.
    if (i) out.append("\r\n");
    out.append(flat.mid(i, lineLength));
  }
  return QString::fromLatin1(out);
}

QByteArray Base64Codec::decode(const QString &text, bool *ok) {
  bool good = true;
  for (QChar c : text) {
    if (c.unicode() > 0x7f) good = false;
  }
  QByteArray out;
  if (good) {
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    good = bool(r);
    if (good) out = std::move(r.decoded);
  }
  // Qt accepts input without padding; standard Base64 needs whole quads.
  if (good && text.size() % 4 != 0) good = false;
  if (!good) out.clear();
  if (ok) *ok = good;
  return out;
}

QByteArray Base64Codec::decodeIgnoringLineBreaks(const QString &text, bool *ok) {
  QString compact;
  compact.reserve(text.size());
  for (QChar c : text) {
    if (c == u'\r' || c == u'\n' || c == u' ' || c == u'\t') continue;
    compact.append(c);
  }
  // Blanks are gone by now, so they don't count towards the whole quads.
  return decode(compact, ok);
}
