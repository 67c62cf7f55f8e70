#include "UIAlertControllerShow.h"

#include <initializer_list>

#include "AlertController.h"

namespace {
using Style = ui::AlertAction::Style;

void present(const QString &title, const QString &message, ui::ViewController *target,
             std::initializer_list<ui::AlertAction> actions) {
  // Without a target there is nowhere to show the alert.
  if (!target) return;
  auto *alert = new ui::AlertController(title, message);
  for (const auto &a : actions) alert->addAction(a);
  target->presentViewController(alert, true);
  // Refused (the target already presents something): do not leak it.
  if (!alert->presentingViewController()) delete alert;
}
}  // namespace

void UIAlertControllerShow::showWithMessage(const QString &message, ui::ViewController *target, Block doBlock) {
  present(QStringLiteral("温馨提示"), message, target, {ui::AlertAction(QStringLiteral("好的"), Style::Cancel, doBlock)});
}

void UIAlertControllerShow::showWithMessage(const QString &message, ui::ViewController *target, Block yes, Block no) {
  present(QStringLiteral("温馨提示"), message, target,
          {ui::AlertAction(QStringLiteral("好的"), Style::Default, yes),
           ui::AlertAction(QStringLiteral("不"), Style::Cancel, no)});
}

void UIAlertControllerShow::showWithMessage(const QString &message, ui::ViewController *target, Block yes, Block no,
                                            Block other) {
  present(QStringLiteral("请求"), message, target,
          {ui::AlertAction(QStringLiteral("允许"), Style::Default, yes),
           ui::AlertAction(QStringLiteral("拒绝"), Style::Cancel, no),
           ui::AlertAction(QStringLiteral("忽略"), Style::Default, other)});
}
