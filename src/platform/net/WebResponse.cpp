/*
 * Looks up fields of a received HTTP response by scanning the list in order; the first match wins.
 */
#include "WebResponse.h"

WebResponse::WebResponse(const QUrl &url, int statusCode, QList<Field> fields)
    : url_(url), statusCode_(statusCode), fields_(std::move(fields)) {}

bool WebResponse::hasHeader(const QByteArray &name) const {
  for (const Field &f : fields_) {
    if (f.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString WebResponse::header(const QByteArray &name) const {
  for (const Field &f : fields_) {
    if (f.first.compare(name, Qt::CaseInsensitive) == 0) {
      QString v = QString::fromUtf8(f.second);
      // A field present but empty must not look absent, which a null QString stands for.
      return v.isNull() ? QStringLiteral("") : v;
    }
  }
  return QString();
}

QString WebResponse::mimeType() const {
  const QString ct = header("Content-Type");
  // "Application/JSON; charset=utf-8" gives "application/json"; without the field the result is
  // empty.
  return ct.section(u';', 0, 0).trimmed().toLower();
}
