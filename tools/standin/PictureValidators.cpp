// Every picture the host serves carries a validator ("ETag", a digest of its
// bytes) and "Cache-Control: no-cache": a kept copy is asked about again
// with "If-None-Match" and answered 304 with no body while it is current.
// Pictures keep their address when their owner changes them (a group's,
// a member's, a circle's head picture), so this is how a change reaches
// every member.
#include <QByteArray>
#include <QCryptographicHash>
#include <httplib.h>

#include "Standin.h"

namespace {

bool pictureValidatorsApply(const httplib::Request &req, const httplib::Response &res) {
  return req.method == "GET" && res.status == 200 && !res.body.empty() &&
         res.get_header_value("Content-Type").rfind("image/", 0) == 0;
}

std::string pictureValidatorOf(const std::string &body) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromRawData(body.data(), qsizetype(body.size())), QCryptographicHash::Sha1);
  return "\"" + digest.toHex().left(32).toStdString() + "\"";
}

// "If-None-Match" holds one validator, a list of them or "*".
bool pictureValidatorMatches(const std::string &header, const std::string &etag) {
  if (header.empty()) return false;
  const QList<QByteArray> asked = QByteArray::fromStdString(header).split(',');
  for (const QByteArray &one : asked) {
    QByteArray v = one.trimmed();
    if (v.startsWith("W/")) v = v.mid(2);
    if (v == "*" || v.toStdString() == etag) return true;
  }
  return false;
}

}  // namespace

void registerPictureValidators(Standin &standin) {
  standin.http().set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
    if (!pictureValidatorsApply(req, res)) return;
    const std::string etag = pictureValidatorOf(res.body);
    res.set_header("ETag", etag);
    res.set_header("Cache-Control", "no-cache");
    if (!pictureValidatorMatches(req.get_header_value("If-None-Match"), etag)) return;
    res.status = 304;
    res.body.clear();
    // Set already for the body that is not sent; a 304 has none.
    res.headers.erase("Content-Length");
    res.headers.erase("Content-Type");
  });
}
