#include "MessageModel.h"

ImSendState MessageModel::status() const { return message ? message->sendPhase() : ImSendState::Pending; }

QString MessageModel::messageId() const { return message ? message->msgId() : QString(); }
