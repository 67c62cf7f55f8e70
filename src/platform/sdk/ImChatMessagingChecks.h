// Checks the messaging services share (chat and calls): ids and accounts from
// frames, errors of the connection, and the queue number a frame confirms.
#pragma once

#include "ImError.h"
#include "WholeText.h"

#include <QJsonObject>
#include <QList>
#include <QString>

inline bool imMessagingValidId(const QString &id) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[A-Za-z0-9_\\-]{1,64}"));
  return re.match(id).hasMatch();
}
inline bool imMessagingValidAccount(const QString &a) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[A-Za-z0-9_.\\-]{1,64}"));
  return re.match(a).hasMatch();
}
inline bool imMessagingTransportError(const ImError &e) {
  return e.code() == ImError::ConnectionLost || e.code() == ImError::Timeout ||
         e.code() == ImError::ServerNotReachable;
}
inline QList<qint64> imMessagingQid(const QJsonObject &frame) {
  const QJsonValue q = frame.value(QStringLiteral("qid"));
  return q.isDouble() ? QList<qint64>{q.toInteger()} : QList<qint64>{};
}
