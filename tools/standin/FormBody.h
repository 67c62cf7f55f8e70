#pragma once
// Form bodies that may be larger than the HTTP library's own form limit:
// read through a ContentReader with a cap, in either form encoding
// (x-www-form-urlencoded or multipart/form-data), then split into fields.
// Values stay bytes until a route asks for a text, so a large picture field
// is not copied into a wider string. Every field is UTF-8, a multipart part
// with a file name or a binary type too: the routes read each field as text
// (pictures arrive as Base64 texts).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <string>
#include <httplib.h>

namespace FormBody {

struct Form {
  QHash<QString, QByteArray> values;
  // False when a field's name or value is not UTF-8.
  bool utf8 = true;
  QByteArray bytes(const QString &name) const { return values.value(name); }
  QString text(const QString &name) const { return QString::fromUtf8(values.value(name)); }
};

enum class Outcome {
  Ok,
  TooLarge,   // longer than the cap
  Malformed,  // a multipart body without boundary or with broken parts, a field that is not UTF-8, or
              // more than a thousand fields
  Busy,       // too many large bodies are being read; try again later
};

// Reads the body of req through reader into *out, for `member` (the
// request's signed-in member; "" on a route that needs no session, whose
// bodies are held by the address block they came from). At most a few large
// bodies are read at the same time, one a holder and a bounded share of them
// by holders without a session; the others wait their turn for a while, and
// a freed turn goes to the holder whose last turn is oldest.
Outcome read(const httplib::Request &req, const httplib::ContentReader &reader, size_t maxBytes, Form *out,
             const QString &member);

// Whether the bytes are well-formed UTF-8: no stray or cut sequence, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool isUtf8(const char *data, size_t size);
// Whether every name and value of the request's fields (query, form body,
// every part of a multipart body) is UTF-8.
bool fieldsAreUtf8(const httplib::Request &req);

// Fields of an x-www-form-urlencoded body ("+" is a blank there); a later
// field of the same name wins.
Form parseUrlEncoded(const std::string &body);
// The same fields as texts.
QHash<QString, QString> fields(const std::string &body);

// The status and plain body for a failed read (no exception or inner detail).
void answerFailure(httplib::Response &res, Outcome outcome);

}  // namespace FormBody
