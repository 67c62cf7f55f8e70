#include "FormBody.h"

#include "StandinAddress.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace FormBody {
namespace {
// Large bodies read at once; each may hold its cap and the pictures decoded
// from it, so the memory of the host stays bounded under many uploads. One
// holder reads one at a time, and those without a session share one, so
// members always have the others. A turn that frees goes to the holder
// waiting whose last turn is oldest (one that had none first): a block that
// sends form after form waits behind every other block waiting, so another
// block's face search is read next, not after the flood's forms.
constexpr size_t kLargeBodySlots = 3;
constexpr size_t kSlotsWithoutSession = 1;
constexpr std::chrono::seconds kLargeBodyWait{20};
// No form of the app has more than a few dozen fields. One of millions of
// empty fields (15 MB) held a turn for seconds while it was split, and its
// table of fields grew with it; counted first, it gives the turn back at once.
constexpr size_t kMostFields = 1000;

class LargeBodySlots {
 public:
  bool take(const std::string &holder, bool member) {
    std::unique_lock<std::mutex> lock(mutex_);
    Waiter self{holder, member};
    const auto place = waiting_.insert(waiting_.end(), &self);
    ++holders_[holder].waiting;
    grant();
    if (freed_.wait_for(lock, kLargeBodyWait, [&] { return self.granted; })) return true;
    waiting_.erase(place);
    --holders_[holder].waiting;
    forget(holder);
    return false;
  }
  void give(const std::string &holder, bool member) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      holders_[holder].reading = false;
      --reading_;
      if (!member) --readingWithoutSession_;
      forget(holder);
      grant();
    }
  }

 private:
  struct Waiter {
    std::string holder;
    bool member = false;
    bool granted = false;
  };
  struct Holder {
    uint64_t lastTurn = 0;  // 0: none yet
    size_t waiting = 0;
    bool reading = false;
  };

  // Gives the free turns out and wakes those granted.
  void grant() {
    while (reading_ < kLargeBodySlots) {
      auto next = waiting_.end();
      uint64_t nextTurn = 0;
      for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const Holder &h = holders_.at((*it)->holder);
        if (h.reading || (!(*it)->member && readingWithoutSession_ >= kSlotsWithoutSession)) continue;
        // Of equal ones, the first to come: the list is in the order they came.
        if (next == waiting_.end() || h.lastTurn < nextTurn) {
          next = it;
          nextTurn = h.lastTurn;
        }
      }
      if (next == waiting_.end()) return;
      Waiter &w = **next;
      Holder &h = holders_.at(w.holder);
      w.granted = true;
      h.reading = true;
      --h.waiting;
      h.lastTurn = ++turns_;
      ++reading_;
      if (!w.member) ++readingWithoutSession_;
      waiting_.erase(next);
      freed_.notify_all();
    }
  }
  // A holder neither reading nor waiting is kept no longer.
  void forget(const std::string &holder) {
    auto it = holders_.find(holder);
    if (it != holders_.end() && !it->second.reading && it->second.waiting == 0) holders_.erase(it);
  }

  std::mutex mutex_;
  std::condition_variable freed_;
  std::list<Waiter *> waiting_;  // in the order they came; at most one a worker
  std::unordered_map<std::string, Holder> holders_;
  uint64_t turns_ = 0;
  size_t reading_ = 0;
  size_t readingWithoutSession_ = 0;
};

LargeBodySlots &largeBodySlots() {
  static LargeBodySlots shared;
  return shared;
}

class LargeBodySlot {
 public:
  LargeBodySlot(const httplib::Request &req, const QString &member)
      : member_(!member.isEmpty()),
        holder_(member_ ? "member " + member.toStdString() : "block " + StandinAddress::block(req.remote_addr)),
        held_(largeBodySlots().take(holder_, member_)) {}
  ~LargeBodySlot() {
    if (held_) largeBodySlots().give(holder_, member_);
  }
  LargeBodySlot(const LargeBodySlot &) = delete;
  LargeBodySlot &operator=(const LargeBodySlot &) = delete;
  bool held() const { return held_; }

 private:
  const bool member_;
  const std::string holder_;
  const bool held_;
};

QByteArray formDecoded(QByteArray raw) {
  raw.replace('+', ' ');
  return QByteArray::fromPercentEncoding(raw);
}

bool formIsUtf8(const QByteArray &bytes) { return isUtf8(bytes.constData(), size_t(bytes.size())); }

Outcome readMultipart(const httplib::ContentReader &reader, size_t maxBytes, Form *out) {
  size_t total = 0;
  bool tooLarge = false;
  QString current;
  QHash<QString, QByteArray> values;
  bool utf8 = true;
  size_t parts = 0;
  const bool ok = reader(
      [&](const httplib::MultipartFormData &part) {
        if (++parts > kMostFields) return false;
        utf8 = utf8 && isUtf8(part.name.data(), part.name.size());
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
  // Every field is read as text (pictures come as Base64 texts), whatever its
  // part says: a file name or a type other than text excuses nothing.
  for (const QByteArray &value : std::as_const(values)) utf8 = utf8 && formIsUtf8(value);
  out->values = std::move(values);
  out->utf8 = utf8;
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
  if (!ok || size_t(std::count(body.begin(), body.end(), '&')) >= kMostFields) return Outcome::Malformed;
  *out = parseUrlEncoded(body);
  return Outcome::Ok;
}
}  // namespace

Outcome read(const httplib::Request &req, const httplib::ContentReader &reader, size_t maxBytes, Form *out,
             const QString &member) {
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
  const LargeBodySlot slot(req, member);
  if (!slot.held()) return Outcome::Busy;
  // The plain reader cannot take a multipart body; each needs its own way in.
  const Outcome outcome =
      req.is_multipart_form_data() ? readMultipart(reader, maxBytes, out) : readUrlEncoded(reader, maxBytes, out);
  // A field that is no text is refused, never stored with its bytes replaced.
  if (outcome == Outcome::Ok && (!out->utf8 || !fieldsAreUtf8(req))) return Outcome::Malformed;
  return outcome;
}

bool isUtf8(const char *data, size_t size) {
  const auto *p = reinterpret_cast<const unsigned char *>(data);
  size_t i = 0;
  while (i < size) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t more;
    unsigned lowest;  // the smallest code point of this length: below it is overlong
    unsigned code;
    if ((c & 0xE0) == 0xC0) more = 1, lowest = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) more = 2, lowest = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) more = 3, lowest = 0x10000, code = c & 0x07;
    else return false;
    if (size - i <= more) return false;
    for (size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

bool fieldsAreUtf8(const httplib::Request &req) {
  for (const auto &[name, value] : req.params)
    if (!isUtf8(name.data(), name.size()) || !isUtf8(value.data(), value.size())) return false;
  for (const auto &[name, part] : req.files)
    if (!isUtf8(name.data(), name.size()) || !isUtf8(part.content.data(), part.content.size())) return false;
  return true;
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
      const QByteArray value = eq < end ? formDecoded(raw.mid(eq + 1, end - eq - 1)) : QByteArray();
      form.utf8 = form.utf8 && formIsUtf8(name) && formIsUtf8(value);
      form.values.insert(QString::fromUtf8(name), value);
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
