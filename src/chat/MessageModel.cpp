/*
 * Reads the send state and id through the model's message, giving Pending and a null id without
 * one, and decodes thumbnail files on demand.
 */
#include "MessageModel.h"

ImSendState MessageModel::status() const { return message ? message->sendPhase() : ImSendState::Pending; }

QString MessageModel::messageId() const { return message ? message->msgId() : QString(); }

QImage MessageModel::thumbnailFromFile() const {
  const auto kind = ImBodyType(type);
  if (kind != ImBodyType::Image && kind != ImBodyType::Video) return {};
  return messageBody.thumbnailFile.isEmpty() ? QImage() : QImage(messageBody.thumbnailFile);
}
