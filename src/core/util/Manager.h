#pragma once
// Validators for texts that members type. Each answers YES or NO; the screens
// show their own alert on NO. Patterns must match the whole text.
#include <QString>

class Manager {
 public:
  // Starts with "1" and is exactly 11 characters long.
  static bool validateMobile(const QString &text);
  // Two to four CJK characters (U+4E00 to U+9FA5).
  static bool validateNickname(const QString &text);
  // Resident identity card number: 18 characters with a correct check
  // character ("X" or "x" for 10), or the older 15-digit form.
  static bool validateIdentityCard(const QString &text);
  static bool validateEmail(const QString &text);
  static bool validateCarNo(const QString &text);
  static bool validateCarType(const QString &text);
  static bool validateUserName(const QString &text);
  static bool validatePassword(const QString &text);
};
