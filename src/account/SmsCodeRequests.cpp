/*
 * Ties the SMS code requests to the countdown and alerts of a form. Both request methods start the
 * count before sending, so the form shows it while the reply is awaited, and both ignore a reply
 * that comes after the form has gone.
 */
#include "SmsCodeRequests.h"

#include <QLineEdit>
#include <QPointer>

#include "PasswordRecoveryService.h"
#include "SmsCodeService.h"
#include "SmsCountdown.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"

// yzmBase64 and yzmCode are written when the reply comes, long after this returns, so they must
// live as long as form does; locals of the caller would not do.
void SmsCodeRequests::requestProfileCode(QObject *form, SmsCountdown *countdown, const QString &mobile,
                                         QString *yzmBase64, QString *yzmCode) {
  countdown->start();
  QPointer<QObject> alive(form);
  SmsCodeService::requestCode(mobile, QString::fromLatin1(SmsCodeService::kProfileKind),
                              [alive, yzmBase64, yzmCode](const SmsCodeService::CodeReply &reply) {
                                // The texts belong to the form.
                                if (!alive) return;
                                *yzmBase64 = reply.yzmBase64;
                                if (reply.headerPresent) *yzmCode = reply.yzmCode;
                                // Either fault is enough: a reply with the header but the body "0"
                                // keeps its code and still brings up the alert.
                                if (!reply.headerPresent || reply.value < 1)
                                  UIAlertViewShow::showAlertWithMessage(QStringLiteral("获取失败，请重试"));
                              });
}

void SmsCodeRequests::requestRecoveryCode(QObject *form, PasswordRecoveryService &service, SmsCountdown *countdown,
                                          const QString &phone, QLineEdit *codeField) {
  countdown->start();
  QPointer<QObject> alive(form);
  QPointer<QLineEdit> field(codeField);
  // A code that was sent needs nothing more, and the count goes on.
  service.requestCode(phone, [alive, countdown, field](PasswordRecoveryService::CodeOutcome outcome) {
    // The count belongs to the form.
    if (!alive || outcome == PasswordRecoveryService::CodeOutcome::Sent) return;
    countdown->setSecond(0);
    UIAlertViewShow::showAlertWithMessage(outcome == PasswordRecoveryService::CodeOutcome::Unregistered
                                              ? QStringLiteral("该帐户未注册")
                                              : QStringLiteral("获取失败，请重试"));
    if (field) field->clearFocus();
  });
}

bool SmsCodeRequests::acceptRecoveryCode(const PasswordRecoveryService &service, const QString &typed) {
  // Refused before codeMatches is asked, so a blank field gets its own message.
  if (typed.isEmpty()) {
    UIAlertViewShow::showAlertWithMessage(QStringLiteral("请输入短信验证码"));
    return false;
  }
  if (!service.codeMatches(typed)) {
    UIAlertViewShow::showAlertWithMessage(QStringLiteral("验证码错误"));
    return false;
  }
  // Nothing here takes the HUD down again; that falls to the caller.
  ui::StatusHud::showBusyText(QStringLiteral("验证中，请稍后..."));
  return true;
}
