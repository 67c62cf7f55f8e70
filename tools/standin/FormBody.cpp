#include "FormBody.h"

#include <chrono>
#include <semaphore>

namespace FormBody {
namespace {
// Large bodies read at once; each may hold its cap and the pictures decoded
// from it, so the memory of the host stays bounded under many uploads.
constexpr std::ptrdiff_t kLargeBodySlots = 2;
constexpr std::chrono::seconds kLargeBodyWait{20};

std::counting_semaphore<kLargeBodySlots> &largeBodySlots() {
  static std::counting_semaphore<kLargeBodySlots> openSlots(kLargeBodySlots);
  return openSlots;
}

class LargeBodySlot {
 public:
  LargeBodySlot() : held_(largeBodySlots().try_acquire_for(kLargeBodyWait)) {}
  ~LargeBodySlot() {
    if (held_) largeBodySlots().release();
  }
  LargeBodySlot(const LargeBodySlot &) = delete;
  LargeBodySlot &operator=(const LargeBodySlot &) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

QByteArray formDecoded(QByteArray raw) {
  raw.replace('+', ' ');
  return QByteArray::fromPercentEncoding(raw);
}

Outcome readMultipart(const httplib::ContentReader &reader, size_t maxBytes, Form *out) {
  size_t total = 0;
  bool tooLarge = false;
  QString current;
  QHash<QString, QByteArray> values;
  const bool ok = reader(
      [&](const httplib::MultipartFormData &part) {
        current = QString::fromUtf8(part.name.data(), qsizetype(part.name.size()));
        values.insert(current, QByteArray());
        return true;
      },
      [&](const char *data, size_t len) {
        if (len > maxBytes - total) {
          tooLarge = true;
          return false;
        }
        total += len;
        values[current].append(data, qsizetype(len));
        return true;
      });
  if (tooLarge) return Outcome::TooLarge;
  if (!ok) return Outcome::Malformed;
  out->values = std::move(values);
  return Outcome::Ok;
}

Outcome readUrlEncoded(const httplib::ContentReader &reader, size_t maxBytes, Form *out) {
  std::string body;
  bool tooLarge = false;
  const bool ok = reader([&](const char *data, size_t len) {
    if (len > maxBytes - body.size()) {
      tooLarge = true;
      return false;
    }
    body.append(data, len);
    return true;
  });
  if (tooLarge) return Outcome::TooLarge;
  if (!ok) return Outcome::Malformed;
  *out = parseUrlEncoded(body);
  return Outcome::Ok;
}
}  // namespace

Outcome read(const httplib::Request &req, const httplib::ContentReader &reader, size_t maxBytes, Form *out) {
  out->values.clear();
  if (req.has_header("Content-Length")) {
    // Refused before a byte is read; the reader checks the real length too.
    const std::string declared = req.get_header_value("Content-Length");
    unsigned long long length = 0;
    for (char c : declared) {
      if (c < '0' || c > '9' || length > maxBytes) break;
      length = length * 10 + unsigned(c - '0');
    }
    if (length > maxBytes) return Outcome::TooLarge;
  }
  const LargeBodySlot slot;
  if (!slot.held()) return Outcome::Busy;
  // The plain reader cannot take a multipart body; each needs its own way in.
  return req.is_multipart_form_data() ? readMultipart(reader, maxBytes, out) : readUrlEncoded(reader, maxBytes, out);
}

Form parseUrlEncoded(const std::string &body) {
  Form form;
  // A view on the body; only each decoded field is copied out of it.
  const QByteArray raw = QByteArray::fromRawData(body.data(), qsizetype(body.size()));
  qsizetype start = 0;
  while (start < raw.size()) {
    qsizetype end = raw.indexOf('&', start);
    if (end < 0) end = raw.size();
    if (end > start) {
      qsizetype eq = raw.indexOf('=', start);
      if (eq < 0 || eq > end) eq = end;
      const QByteArray name = formDecoded(raw.mid(start, eq - start));
      form.values.insert(QString::fromUtf8(name), eq < end ? formDecoded(raw.mid(eq + 1, end - eq - 1)) : QByteArray());
    }
    start = end + 1;
  }
  return form;
}

QHash<QString, QString> fields(const std::string &body) {
  QHash<QString, QString> out;
  const Form form = parseUrlEncoded(body);
  for (auto it = form.values.cbegin(); it != form.values.cend(); ++it) out.insert(it.key(), QString::fromUtf8(it.value()));
  return out;
}

void answerFailure(httplib::Response &res, Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok: return;
    case Outcome::TooLarge:
      res.status = 413;
      res.set_content("body too large", "text/plain");
      return;
    case Outcome::Malformed:
      res.status = 400;
      res.set_content("malformed form body", "text/plain");
      return;
    case Outcome::Busy:
      res.status = 503;
      res.set_header("Retry-After", "5");
      res.set_content("busy", "text/plain");
      return;
  }
}

}  // namespace FormBody
