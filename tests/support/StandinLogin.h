#pragma once
// A login coded as the app codes it: the key is cut from the phone and the
// random "cct" text, the vector is the key reversed.
#include <QString>
#include <optional>

#include "SecurityUtil.h"

namespace standinlogin {

const QString kCct = QStringLiteral("-5278394017612345678");

inline QString reversedText(const QString &s) {
  QString out;
  for (auto it = s.crbegin(); it != s.crend(); ++it) out.append(*it);
  return out;
}

// The client's key rule: phone[4,4) + random[start,8) + phone[7,4).
inline QString clientKey(const QString &phone, const QString &random, int start) {
  return phone.mid(4, 4) + random.mid(start, 8) + phone.mid(7, 4);
}

// The "Password" field: phone and password coded with the key cut at bt.
inline std::optional<QString> codedPassword(const QString &phone, const QString &password, int bt) {
  const QString key = clientKey(phone, kCct, bt);
  return SecurityUtil::encryptAESData(phone + password, key, reversedText(key));
}

}  // namespace standinlogin
