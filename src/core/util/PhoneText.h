#pragma once
// A member's phone as another member sees it.
#include <QString>

namespace PhoneText {

// Three characters, "****", the rest from the eighth ("139****5672"). Never
// reads past the text: "12345" is "123****"; an empty phone stays empty. A
// phone already masked comes back as it was.
inline QString masked(const QString &phone) {
  if (phone.isEmpty()) return QString();
  return phone.left(3) + QStringLiteral("****") + (phone.size() > 7 ? phone.mid(7) : QString());
}

}  // namespace PhoneText
