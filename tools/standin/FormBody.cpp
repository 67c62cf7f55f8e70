#include "FormBody.h"
#include <QByteArray>

namespace FormBody {

std::optional<std::string> read(const httplib::ContentReader &reader, size_t maxBytes) {
  std::string body;
  bool tooBig = false;
  reader([&](const char *data, size_t len) {
    if (body.size() + len > maxBytes) {
      tooBig = true;
      return false;
    }
    body.append(data, len);
    return true;
  });
  if (tooBig) return std::nullopt;
  return body;
}

QHash<QString, QString> fields(const std::string &body) {
  QByteArray raw = QByteArray::fromStdString(body);
  raw.replace('+', ' ');
  QHash<QString, QString> out;
  for (const QByteArray &pair : raw.split('&')) {
    if (pair.isEmpty()) continue;
    const int eq = pair.indexOf('=');
    out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? pair : pair.left(eq))),
               QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1))));
  }
  return out;
}

}  // namespace FormBody
