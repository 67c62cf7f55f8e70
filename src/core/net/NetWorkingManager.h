#pragma once
// One-shot POST outside the shared client: a fresh request carrying all the
// identity headers (with "key" and "Cuiv"), a form body that starts with "&",
// and the parsed reply handed to the success callback. The HTTP status is
// not looked at: a body that is not JSON gives an empty map. Only a
// transport failure or the time-out reaches the failure callback. Exactly
// one of the two callbacks runs, on the main thread.
#include "WebError.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class WebResponse;

class NetWorkingManager : public QObject {
  Q_OBJECT
 public:
  using SuccessBlock = std::function<void(const QVariant &reply)>;
  using FailedBlock = std::function<void(const WebError &error)>;
  // The URL loading system's own time-out, on the app clock.
  static constexpr double kTimeoutSeconds = 60;

  // What a body that is not JSON gives: an empty map to the success
  // callback (the one-shot POST's own rule), or a Parse error to the failure
  // callback, for callers that must not take it for an answer.
  enum class NotJson { EmptyMap, Failure };
  static void postWithURLString(const QString &address, const QVariantMap &dictionary, SuccessBlock success,
                                FailedBlock failed, NotJson notJson = NotJson::EmptyMap);
  // "&name=value" for every entry in the map's order, escaped like every
  // form body (FormEncoding); empty for an empty map.
  static QByteArray dataForDictionary(const QVariantMap &dictionary);

  // Shared reply handling of the one-shot requests: keeps a non-empty
  // "Token", then parses the body or reports the failure.
  static void handleReply(const QByteArray &body, const WebResponse &response, const WebError &error,
                          const SuccessBlock &success, const FailedBlock &failed, NotJson notJson = NotJson::EmptyMap);
};
