#pragma once
// Why a request failed. A default-constructed error means success.
#include <QString>

class WebError {
 public:
  enum Kind {
    None,       // no error
    Transport,  // no connection, refused, closed mid-reply ...
    Timeout,    // the request's time-out ran out
    Status,     // HTTP status above 299
    Parse,      // a JSON reply that could not be parsed
  };

  WebError() = default;
  WebError(Kind kind, QString description, int statusCode = 0)
      : kind_(kind), description_(std::move(description)), statusCode_(statusCode) {}

  explicit operator bool() const { return kind_ != None; }
  bool isError() const { return kind_ != None; }
  Kind kind() const { return kind_; }
  // Text for the user, like the platform's localized description.
  QString description() const { return description_; }
  int statusCode() const { return statusCode_; }

 private:
  Kind kind_ = None;
  QString description_;
  int statusCode_ = 0;
};
