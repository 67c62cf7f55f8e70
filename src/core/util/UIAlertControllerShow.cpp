/*
 * Builds alerts with fixed titles and button captions and presents them on a target controller.
 * The number of blocks picks the form, with one, two or three buttons, and all of them go through
 * present().
 */
#include "UIAlertControllerShow.h"

#include <initializer_list>

#include "AlertController.h"

namespace {
using Style = ui::AlertAction::Style;

// Buttons are added in the order listed. With a null target neither `shown` nor a button's block
// ever runs, so a caller must not count on them to go on.
void present(const QString &title, const QString &message, ui::ViewController *target,
             std::initializer_list<ui::AlertAction> actions, std::function<void()> shown = {}) {
  // Without a target there is nowhere to show the alert.
  if (!target) return;
  auto *alert = new ui::AlertController(title, message);
  for (const auto &a : actions) alert->addAction(a);
  // While the target shows another alert this one waits its turn; refused, it is not leaked.
  if (!target->presentViewController(alert, true, std::move(shown))) delete alert;
}
}  // namespace

void UIAlertControllerShow::showWithMessage(const QString &message, ui::ViewController *target, Block doBlock) {
  present(QStringLiteral("温馨提示"), message, target, {ui::AlertAction(QStringLiteral("好的"), Style::Cancel, doBlock)});
}

// It has its own name because a showWithMessage with two blocks is already the yes and no form.
void UIAlertControllerShow::showOutcome(const QString &message, ui::ViewController *target, Block doBlock,
                                        Block shown) {
  present(QStringLiteral("温馨提示"), message, target, {ui::AlertAction(QStringLiteral("好的"), Style::Cancel, doBlock)},
          std::move(shown));
}

void UIAlertControllerShow::showWithMessage(const QString &message, ui::ViewController *target, Block yes, Block no) {
  present(QStringLiteral("温馨提示"), message, target,
          {ui::AlertAction(QStringLiteral("好的"), Style::Default, yes),
           ui::AlertAction(QStringLiteral("不"), Style::Cancel, no)});
}

// Ignoring is kept apart from refusing: it runs its own block, and only the refusal has the Cancel
// style.
void UIAlertControllerShow::showWithMessage(const QString &message, ui::ViewController *target, Block yes, Block no,
                                            Block other) {
  present(QStringLiteral("请求"), message, target,
          {ui::AlertAction(QStringLiteral("允许"), Style::Default, yes),
           ui::AlertAction(QStringLiteral("拒绝"), Style::Cancel, no),
           ui::AlertAction(QStringLiteral("忽略"), Style::Default, other)});
}
