#pragma once
// Password changes on the API host ("Account/ChangePasswordAPP"): by an SMS
// code's proof (找回密码), or signed in, with the old password typed.
#include <QtGlobal>

class StandinStore;

namespace recoveryroutes {
// Wrong old passwords of the signed-in change count against the member,
// whatever block they come from: after this many within the window his
// further attempts are answered -45 ("登录尝试过于频繁，请稍后再试"), unchecked,
// the right one too, until the oldest of them has left the window. A right
// one clears the count; a new password starts afresh.
constexpr int kMaxWrongOldPasswords = 5;
constexpr double kWrongOldPasswordSeconds = 10 * 60;
// Old passwords the signed-in change checked since the host started.
qint64 oldPasswordChecks(StandinStore &store);
}  // namespace recoveryroutes
