#pragma once
// Small accessors the account tests share.
#include <QVariant>
#include "ImClient.h"
#include "Preferences.h"

inline ImChatService &chat() { return ImClient::shared().chatService(); }
inline QVariant stored(const QString &key) { return Preferences::standard().objectForKey(key); }
