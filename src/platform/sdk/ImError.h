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
    Unauthorized,      // no live session of the member the account belongs to
    TooManyAttempts,   // too many wrong sign-ins of the account lately
    SensitiveWords,    // errorNumber 1014
    NotGroupMember,
    StoreFailed,       // the local chat store could not write
    TransferFailed,    // an attachment upload or download
    TooLarge,
    InCall,            // a call is going on already
    CallNotFound,      // no such call (ended, or never this device's)
    GroupNotFound,     // unknown group, or a private one of others
    NotGroupOwner,     // only the owner renames, removes members or dissolves
    GroupFull,         // more members than the group was made for
    OwnerCannotLeave,  // the owner dissolves the group instead
    WrongThread,       // a blocking call made on the service's own thread
    MessageDeleted,    // deleted by the member before its frame went
    OverQuota,         // the member stored more than the host keeps for him for now
    TooManyGroups,     // the member owns as many groups as the host lets one own
    HostBusy,          // the host holds all the links it can; a sign-in may pass later
  };
  // Number of a sensitive-word refusal; screens compare errorNumber with it.
  static constexpr int kSensitiveWordsNumber = 1014;

  ImError() = default;
  static ImError make(Code code);
  // Maps an error code of the messaging host ("exists", "badPassword" ...).
  static ImError fromServerCode(const QString &serverCode);

  bool isError() const { return code_ != None; }
  Code code() const { return code_; }
  int errorNumber() const { return code_ == SensitiveWords ? kSensitiveWordsNumber : int(code_); }
  QString description() const { return description_; }

 private:
  Code code_ = None;
  QString description_;
};
