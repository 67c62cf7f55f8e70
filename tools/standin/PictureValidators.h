#pragma once
// Every picture the host serves carries a validator ("ETag", a digest of its
// bytes) and "Cache-Control: no-cache": a kept copy is asked about again
// with "If-None-Match" and answered 304 with no body while it is current.
// A picture drawn in memory gets them from one handler after every route
// (registerPictureValidators); a stored one from storedfiles::serve, which
// reads its file a piece at a time.
#include <QByteArray>
#include <string>
#include <httplib.h>

namespace picturevalidators {
// Whether a GET's 200 reply of this type carries a validator.
bool applies(const httplib::Request &req, const std::string &contentType);
// The validator of bytes whose SHA-1 digest is `sha1`.
std::string validatorOf(const QByteArray &sha1);
// Sets the validator and "Cache-Control"; true when the request's
// "If-None-Match" names it: the reply is then 304, without a body.
bool answer(const httplib::Request &req, httplib::Response &res, const std::string &etag);
}  // namespace picturevalidators
