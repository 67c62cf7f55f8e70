#pragma once
// The app bundle's localized texts, looked up by key. A key without a text
// gives the key itself back, as the phone does.
#include <QString>

class Bundle {
 public:
  static QString localizedString(const QString &key);
};
