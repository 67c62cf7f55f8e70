#pragma once
// Every "tel:" and "sms:" address the app opens is built here. The number is
// typed by other members (a post's contact phone, a profile), so only digits
// and one leading "+" go into the address; blanks and "-" are dropped, and a
// number with any other character, or without a digit, gives no address.
#include <QString>
#include <QUrl>

class PhoneAddress {
 public:
  // The dialable form ("+8613800138001"), or an empty text when none.
  static QString dialable(const QString &number);
  // "tel:<dialable>" / "sms:<dialable>"; an empty (invalid) address when the
  // number is not dialable.
  static QUrl tel(const QString &number);
  static QUrl sms(const QString &number);

 private:
  PhoneAddress() = delete;
};
