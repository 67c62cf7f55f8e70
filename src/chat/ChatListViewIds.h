// The id the chat list registers its cells under and takes them back by.
#pragma once

#include <QString>

inline const QString kChatListCellId = QStringLiteral("chatListCell");
