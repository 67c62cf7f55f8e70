#pragma once
// Sees the answer to every request sent with the member's session (the
// shared client's, through request handles or not, and the one-shot POST's):
// a -44 for the session the app holds now means the host ended it, and the
// listener (the login manager) is told. A -44 for a token that a sign-in has
// replaced since, for a request that carried none, or for the sign-in itself
// (there it means a malformed login) tells nothing.
#include <QString>
#include <QVariant>
#include <functional>

namespace SessionReplyWatch {

constexpr int kSessionEndedResult = -44;

// One listener, called on the main thread for each such answer.
void setListener(std::function<void()> listener);

// A request to `address` that carried `sentToken` ("token" header) was
// answered `reply` (the parsed body).
void noteReply(const QString &address, const QString &sentToken, const QVariant &reply);

}  // namespace SessionReplyWatch
