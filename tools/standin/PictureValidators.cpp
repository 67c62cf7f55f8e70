// Pictures keep their address when their owner changes them (a group's, a
// member's, a circle's head picture), so their validators are how a change
// reaches every member (PictureValidators.h).
#include "PictureValidators.h"

#include <QCryptographicHash>
#include <QList>

#include "Standin.h"

namespace {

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

bool picturevalidators::applies(const httplib::Request &req, const std::string &contentType) {
  return req.method == "GET" && contentType.rfind("image/", 0) == 0;
}

std::string picturevalidators::validatorOf(const QByteArray &sha1) {
  return "\"" + sha1.toHex().left(32).toStdString() + "\"";
}

bool picturevalidators::answer(const httplib::Request &req, httplib::Response &res, const std::string &etag) {
  res.set_header("ETag", etag);
  res.set_header("Cache-Control", "no-cache");
  if (!pictureValidatorMatches(req.get_header_value("If-None-Match"), etag)) return false;
  res.status = 304;
  res.body.clear();
  return true;
}

void registerPictureValidators(Standin &standin) {
  standin.http().set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
    if (res.status == 200 && !res.body.empty() && picturevalidators::applies(req, res.get_header_value("Content-Type"))) {
      const QByteArray digest = QCryptographicHash::hash(
          QByteArray::fromRawData(res.body.data(), qsizetype(res.body.size())), QCryptographicHash::Sha1);
      picturevalidators::answer(req, res, picturevalidators::validatorOf(digest));
    }
    // Set already for a body that is not sent (or by the library for none);
    // a 304 has none.
    if (res.status == 304) {
      res.headers.erase("Content-Length");
      res.headers.erase("Content-Type");
    }
  });
}
