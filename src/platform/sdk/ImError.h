#pragma once
// Error of the messaging SDK: a code and the description callers show or compare.
#include <QString>

class ImError {
 public:
  enum Code {
    None = 0,
    ServerNotReachable,
    Timeout,
    ConnectionLost,
    NotStarted,
    InvalidArgument,
    Busy,
    AlreadyLoggedIn,
    NotLoggedIn,
    AccountExists,
    AccountNotFound,
    WrongPassword,
    Refused,
    BadReply,
  };

  ImError() = default;
  static ImError make(Code code);
  // Maps an error code of the messaging host ("exists", "badPassword" ...).
  static ImError fromServerCode(const QString &serverCode);

  bool isError() const { return code_ != None; }
  Code code() const { return code_; }
  QString description() const { return description_; }

 private:
  Code code_ = None;
  QString description_;
};
