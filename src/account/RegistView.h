#pragma once
// Registration as a view laid over the overlay login view: phone, password
// twice and the image captcha, checked here against the decoded captcha
// before the same registration request as the full screen. Success opens
// the overlay profile completion over it.
#include <QPointer>
#include <QWidget>

#include "WebView.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;

class RegistView : public QWidget, public ui::WebViewDelegate {
  Q_OBJECT
 public:
  explicit RegistView(const QRect &frame, QWidget *parent = nullptr);
  ~RegistView() override;

  QPushButton *protocolButton() const { return protocolButton_; }
  QPushButton *selectButton() const { return selectButton_; }
  QTextEdit *protocolText() const { return protocolText_; }
  QWidget *protocolBackGround() const { return protocolBackGround_; }
  QLineEdit *phoneNumber() const { return phoneNumber_; }
  QLineEdit *password() const { return password_; }
  QLineEdit *repassword() const { return repassword_; }
  QLineEdit *YZM() const { return YZM_; }
  QPushButton *YZMButton() const { return YZMButton_; }
  QPushButton *registButton() const { return registButton_; }
  QPushButton *backButton() const { return backButton_; }
  ui::WebView *protocolWebView();
  QPushButton *protocolBackButton() const { return protocolBackButton_; }
  QPushButton *protocolRfreshButton() const { return protocolRfreshButton_; }
  QString yzmCode() const { return yzmCode_; }
  QString yzmBase64() const { return yzmBase64_; }

  void changeYZM();
  void regist();
  void protocolButtonPressed();
  void selectButtonPressed();
  void refresh_();
  void back();
  void exittologin();
  bool textFieldShouldReturn(QLineEdit *field);
  void textFieldDidBeginEditing(QLineEdit *field);
  void textFieldDidEndEditing(QLineEdit *field);

  void webViewDidFinishLoad(ui::WebView *webView) override;
  void didFailLoadWithError(ui::WebView *webView, const ui::WebViewError &error) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void layoutParts();
  void awakeFromNib();
  void initializeInterface();
  QString refusal() const;
  void setFormTakesInput(bool enabled);
  void onRegistReply(qint64 result);
  void moveBy(int dy);

  QWidget *contentView_ = nullptr;
  QScrollArea *formScroller_ = nullptr;
  QPushButton *protocolButton_ = nullptr, *selectButton_ = nullptr, *YZMButton_ = nullptr;
  QPushButton *registButton_ = nullptr, *backButton_ = nullptr;
  QTextEdit *protocolText_ = nullptr;
  QWidget *protocolBackGround_ = nullptr;
  QLineEdit *phoneNumber_ = nullptr, *password_ = nullptr, *repassword_ = nullptr, *YZM_ = nullptr;
  // The captcha field as an identity only, never used to reach it: being
  // destroyed, it still gets events when it is no line edit any more.
  const QObject *YZMId_ = nullptr;
  QPointer<ui::WebView> protocolWebView_;
  QPushButton *protocolBackButton_ = nullptr, *protocolRfreshButton_ = nullptr;
  QString yzmCode_;
  QString yzmBase64_;
  quint64 slide_ = 0;
  // The rules fill the view (or are sliding there).
  bool rulesShown_ = false;
  int keyboardShift_ = 0;
  int restTop_ = 0;
};
