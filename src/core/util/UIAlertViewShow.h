#pragma once
// One-button alerts: the app's usual way to report a refused input or a
// failed request.
#include <QString>

class UIAlertViewShow {
 public:
  static constexpr const char *kDefaultTitle = "温馨提示";
  static constexpr const char *kOkTitle = "好的";

  // Title "温馨提示", the text, button "好的".
  static void showAlertWithMessage(const QString &message);
  // The given title and message, button "好的".
  static void showAlertWithMessage(const QString &message, const QString &title);
  // Title: the stored member's "sName" as "%@" text; message "欢迎回来".
  static void showWelcome();

 private:
  UIAlertViewShow() = delete;
};
