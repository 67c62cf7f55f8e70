#pragma once
// The requests of the "me" tab and its settings, in one place: the input
// checks, the request and how its reply reads. The pages keep only their
// hints, alerts and what they open. No password or header value is logged.
#include <QString>
#include <QVariantMap>
#include <functional>

class ApiRequestHandle;
class WebError;

class MeService {
 public:
  // What a send came to: done for "Result" 1; otherwise the text the member
  // sees: the host's own "Message" for a refusal (`refusedText` when it gave
  // none), "数据请求失败,请重试" when no usable answer came.
  struct Outcome {
    bool done = false;
    QString failure;
  };
  static Outcome readOutcome(const QVariant &reply, bool success, const QString &refusedText);
  static const QString kNetworkFailure;

  // ---- signature ("qm") ----
  static constexpr int kSignatureLimit = 34;
  enum class SignatureCheck { Ok, TooLong, Empty };
  // Lengths count UTF-16 units; blanks count as text.
  static SignatureCheck checkSignature(const QString &text);
  // "/API/UpdateUser_qm" {"cruid", "qm"} with the completion text "修改成功".
  static void sendSignature(ApiRequestHandle *handle, const QString &text, std::function<void(const Outcome &)> done);

  // ---- feedback ----
  static constexpr int kFeedbackLimit = 500;
  // The first 500 units, one fewer when the 500th would split a pair.
  static QString cutFeedback(const QString &text);
  // "/api/ViewData/Feedback_collection" {"content", "cruid", "name"} with
  // "请稍后..." and "提交成功".
  static void sendFeedback(ApiRequestHandle *handle, const QString &text, std::function<void(const Outcome &)> done);

  // ---- privacy switches ----
  // "%@API/UpdateUserSecurity" on the shared client with every switch and
  // "c_r_u_name" the stored login phone; done for "Result" 1 or more, else
  // the host's own words ("设置失败" when it gave none) or the network text.
  static const QString kSwitchRefused;
  static void sendPrivacySwitches(std::function<void(const Outcome &)> done);

  // ---- password change ----
  static constexpr int kMinimumPasswordLength = 6;
  // The first failed check's alert text, or a null text when all pass:
  // the three lengths in order, then the confirmation, then old == new.
  static QString checkPasswords(const QString &oldPassword, const QString &newPassword, const QString &confirmation);
  // Leaves "phone" and "cuser" on the shared client (later requests carry
  // them, as the host expects) and posts the three texts as typed to
  // "%@Account/ChangePasswordAPP"; done only for "Result" 1. A refusal
  // carries the host's own words (a wrong old password says so), anything
  // else "修改失败".
  static void sendPasswordChange(const QString &oldPassword, const QString &newPassword, const QString &confirmation,
                                 std::function<void(const Outcome &)> done);

 private:
  MeService() = delete;
};
