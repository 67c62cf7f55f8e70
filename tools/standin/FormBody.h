#pragma once
// Form bodies that may be larger than the HTTP library's own form limit:
// read through a ContentReader with a cap, then split into fields.
#include <QHash>
#include <QString>
#include <optional>
#include <string>
#include <httplib.h>

namespace FormBody {
// The whole body, or nothing when it is longer than maxBytes.
std::optional<std::string> read(const httplib::ContentReader &reader, size_t maxBytes);
// Fields of an x-www-form-urlencoded body ("+" is a blank there).
QHash<QString, QString> fields(const std::string &body);
}  // namespace FormBody
