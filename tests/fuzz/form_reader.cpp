// The stand-in's form reader: bodies in either encoding, handed over in
// pieces of any size, are read whole when within the cap and refused
// otherwise (or when a field is not UTF-8), never with a crash or an exception.
#include "FormBody.h"
#include "FuzzInput.h"

#include <httplib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  const size_t chunk = 1 + in.byte();
  const size_t cap = 64 + size_t(in.byte()) * 16;
  const bool multipart = in.byte() & 1;
  const QByteArray body = in.pieces(1).first();

  // The urlencoded parser on its own.
  const FormBody::Form parsed = FormBody::parseUrlEncoded(body.toStdString());
  FUZZ_CHECK(parsed.values.size() <= body.count('&') + 1);
  (void)FormBody::fields(body.toStdString());

  // The reader, fed as the HTTP library would: parts for a multipart body
  // (cut at each 0x01 byte, the name up to the first 0x02), pieces otherwise.
  httplib::Request req;
  req.set_header("Content-Type", multipart ? "multipart/form-data; boundary=x" : "application/x-www-form-urlencoded");
  auto feed = [&](const QByteArray &bytes, const httplib::ContentReceiver &receiver) {
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(chunk))
      if (!receiver(bytes.constData() + at, size_t(qMin<qsizetype>(qsizetype(chunk), bytes.size() - at)))) return false;
    return true;
  };
  httplib::ContentReader reader(
      [&](httplib::ContentReceiver receiver) { return feed(body, receiver); },
      [&](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
        for (const QByteArray &part : body.split('\x01')) {
          httplib::MultipartFormData file;
          file.name = part.left(qMax<qsizetype>(0, part.indexOf('\x02'))).toStdString();
          if (!header(file) || !feed(part.mid(part.indexOf('\x02') + 1), receiver)) return false;
        }
        return true;
      });
  FormBody::Form form;
  const FormBody::Outcome outcome = FormBody::read(req, reader, cap, &form, QString());
  // A field that is not UTF-8 is the one malformed form a whole read gives.
  FUZZ_CHECK(outcome == FormBody::Outcome::Ok || outcome == FormBody::Outcome::TooLarge ||
             (outcome == FormBody::Outcome::Malformed && !form.utf8));
  if (outcome == FormBody::Outcome::Ok)
    for (auto it = form.values.cbegin(); it != form.values.cend(); ++it)
      FUZZ_CHECK(FormBody::isUtf8(it.value().constData(), size_t(it.value().size())));
  qsizetype kept = 0;
  for (const QByteArray &v : std::as_const(form.values)) kept += v.size();
  FUZZ_CHECK(size_t(kept) <= cap);
  FUZZ_CHECK((outcome == FormBody::Outcome::TooLarge) == (!multipart && size_t(body.size()) > cap) ||
             multipart);
  return 0;
}
