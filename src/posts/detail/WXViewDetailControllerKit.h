#pragma once
// What the post detail page's parts share: telling other pages a post's likes or comments changed.

#include <QString>

#include "NotificationCenter.h"

namespace WXViewDetailControllerKit {
inline const QString kActionChanged = QStringLiteral("shuoShuoActionChanged");

inline void postNotification(const QString &name) { NotificationCenter::defaultCenter().postNotificationName(name); }
}  // namespace WXViewDetailControllerKit
