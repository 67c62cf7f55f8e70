#pragma once
// The view model of one chat row, built from one message when the row is
// built (MessageModelManager::modelWithMessage). The send state and the id are
// read from the message on every call; the play flags of a voice clip are the
// only fields changed from outside.
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "ImMessage.h"

class MessageModel {
 public:
  qint64 type = 0;  // ImBodyType of the first body
  ImSendState status() const;
  bool isSender = false;
  bool isRead = false;
  qint64 messageType = 0;  // ImChatType
  QString messageId() const;
  QUrl headImageURL;
  QString nickName;
  QString username;  // the group sender in group chats, else the sender
  QString content;   // text with emoticon codes shown as emoji
  QSizeF size;
  QSizeF thumbnailSize;
  QUrl imageRemoteURL;
  QUrl thumbnailRemoteURL;
  // Pictures given to the model; those of a message stay in its thumbnail
  // file until a row shows them (thumbnailFromFile), so thousands of picture
  // rows hold no pixels.
  QImage image;
  QImage thumbnailImage;
  QImage thumbnailFromFile() const;  // pictures and videos; decoded on each call
  QString localPath;
  QString remotePath;
  qint64 time = 0;  // voice: seconds
  ImVoiceContent chatVoice;
  bool isPlaying = false;
  bool isPlayed = false;
  QString address;
  double latitude = 0;
  double longitude = 0;
  ImMessageBody messageBody;  // the first body as the model was built
  QVariantMap messageExtras;  // the message's extras as the model was built
  ImMessagePtr message;

  // The bubble showing the model now; not kept alive by the model.
  QWidget *bubbleView() const { return bubbleView_; }
  void setBubbleView(QWidget *bubble) { bubbleView_ = bubble; }

 private:
  QPointer<QWidget> bubbleView_;
};

using MessageModelPtr = std::shared_ptr<MessageModel>;
