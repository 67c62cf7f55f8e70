/*
 * Builds one-button alerts; each public call ends in showOneButton, which creates the alert with
 * the shared "好的" button and shows it.
 */
#include "UIAlertViewShow.h"

#include "AlertView.h"
#include "Preferences.h"
#include "Value.h"

namespace {
void showOneButton(const QString &title, const QString &message) {
  // Released by the platform once the member closes it.
  auto *alert = new ui::AlertView(title, message, nullptr, QString::fromUtf8(UIAlertViewShow::kOkTitle));
  alert->show();
}
}  // namespace

void UIAlertViewShow::showAlertWithMessage(const QString &message) {
  showOneButton(QString::fromUtf8(kDefaultTitle), message);
}

void UIAlertViewShow::showAlertWithMessage(const QString &message, const QString &title) {
  showOneButton(title, message);
}

void UIAlertViewShow::showWelcome() {
  // The name becomes the title and the greeting the message, so the two arguments are in the
  // intended order.
  const QVariantMap record = Preferences::standard().dictionaryForKey(QStringLiteral("userInfo"));
  showOneButton(Value::text(record.value(QStringLiteral("sName"))), QStringLiteral("欢迎回来"));
}
