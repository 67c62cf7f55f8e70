#pragma once
// Alerts with one, two or three buttons, each running the caller's block
// after the alert has closed, presented on a given controller; one that comes
// while the controller shows another alert is shown when that one closes.
#include <QString>
#include <functional>

namespace ui {
class ViewController;
}

class UIAlertControllerShow {
 public:
  using Block = std::function<void()>;

  // "温馨提示": "好的" (cancel) -> doBlock.
  static void showWithMessage(const QString &message, ui::ViewController *target, Block doBlock);
  // The same alert telling the member how an operation ended; `shown` runs
  // once it is on screen (after any alert the target shows now).
  static void showOutcome(const QString &message, ui::ViewController *target, Block doBlock, Block shown);
  // "温馨提示": "好的" (default) -> yes; "不" (cancel) -> no.
  static void showWithMessage(const QString &message, ui::ViewController *target, Block yes, Block no);
  // "请求": "允许" (default) -> yes; "拒绝" (cancel) -> no; "忽略" (default) -> other.
  static void showWithMessage(const QString &message, ui::ViewController *target, Block yes, Block no, Block other);

 private:
  UIAlertControllerShow() = delete;
};
