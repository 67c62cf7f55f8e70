#pragma once
// Stored files as every route serves them (messaging attachments, uploads,
// circle, post and group pictures, avatars): read a piece at a time as the
// peer takes them, so that a reply holds a piece of its file, never the
// whole, however many peers ask for it and however slowly they read; what it
// holds counts in the host's bounds on bytes not yet taken. A file replaced
// or removed while it is served (stored files are replaced by a rename) cuts
// its reply short: the peer never gets bytes of two files. A picture carries
// its validator (PictureValidators.h), a digest of the file's bytes.
#include <QString>
#include <string>
#include <httplib.h>

namespace storedfiles {
// Answers the request with the file at `path` as `contentType` (a range the
// request asks for as the library serves one); false, and nothing answered,
// when there is no such file.
bool serve(const httplib::Request &req, httplib::Response &res, const QString &path, const std::string &contentType);
}  // namespace storedfiles
