#pragma once
// Controls of the profile-completion and password-recovery forms, built the
// same way on both: green rounded buttons, rounded text fields, 16-point labels.
#include <QColor>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "SmsCountdown.h"

class QObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class AccountFormKit {
 public:
  static constexpr int kTopBarHeight = 64;
  // How long a form page takes to slide in or out.
  static constexpr double kSlideSeconds = 0.5;
  // The pieces of a full screen's page.
  struct TitledPage {
    QWidget *root = nullptr;
    QWidget *bar = nullptr;
    QLabel *title = nullptr;
    QPushButton *backButton = nullptr;
  };
  static QColor green() { return QColor(12, 176, 50); }
  static QColor lightGrey() { return QColor(170, 170, 170); }
  // A page on `background` with the green top bar: the white title in the
  // middle and "返回" at the left (not yet connected). placeTitledPage lays
  // the bar out for the root's width now (from the page's layout).
  static TitledPage titledPage(const QString &title, const QColor &background);
  static void placeTitledPage(const TitledPage &page);
  // A system button with a white title on a background, corner radius 7.
  static QPushButton *button(QWidget *parent, const QString &title, const QRect &frame);
  static void setButtonBackground(QPushButton *button, const QColor &color);
  static QColor buttonBackground(const QPushButton *button);
  // A rounded-rectangle text field with a placeholder.
  static QLineEdit *field(QWidget *parent, const QString &placeholder, const QRect &frame, bool secure = false);
  // A label in the system font of size 16.
  static QLabel *label(QWidget *parent, const QString &text, const QRect &frame, const QColor &color = Qt::black);
  // The text's size in pixels, for a control whose style sheet sets one or
  // for its font; a page calls it as its width changes.
  static void setFontSize(QWidget *control, double pixels);
  // Ends editing inside `view`: the keyboard goes away.
  static void endEditing(QWidget *view);
  // The countdown of the full screens' SMS-code button: disabled, grey and
  // "%ld秒后点击" while it counts; green, enabled and "获取验证码" when ready.
  // button() may answer null before the layout exists.
  static std::unique_ptr<SmsCountdown> smsButtonCountdown(QObject *owner, std::function<QPushButton *()> button);

 private:
  AccountFormKit() = delete;
};
