#pragma once
// The phone's message composer, as a page presented over the current one:
// the recipients, a body the member may still change, "取消" and "发送".
// This desktop has no modem: a sent message goes into the outbox file of the
// app's data folder ("sms-outbox.jsonl", one JSON line a message), which a
// write failure reports as Failed.
#include <QPointer>
#include <QStringList>

#include "ViewController.h"

#include <QLabel>
#include <QPlainTextEdit>
class SmsComposer;

class SmsComposerDelegate {
 public:
  virtual ~SmsComposerDelegate() = default;
  enum class Result { Cancelled, Sent, Failed };
  // The composer stays up: the delegate dismisses it.
  virtual void messageComposeViewControllerDidFinishWithResult(SmsComposer *composer, Result result) {}
};

class SmsComposer : public ui::ViewController {
  Q_OBJECT
 public:
  using Result = SmsComposerDelegate::Result;

  explicit SmsComposer(QObject *parent = nullptr);

  static bool canSendText();
  static QString outboxPath();

  QStringList recipients() const { return recipients_; }
  void setRecipients(const QStringList &recipients);
  QString body() const;
  void setBody(const QString &body);
  SmsComposerDelegate *messageComposeDelegate() const { return delegate_; }
  void setMessageComposeDelegate(SmsComposerDelegate *delegate) { delegate_ = delegate; }

  // The two buttons.
  void send();
  void cancel();

  // ---- the simulated device (tests) ----
  static void simulateCanSendText(bool can);
  static void useDeviceAbility();

 protected:
  void loadView() override;

 private:
  void finish(Result result);
  QStringList recipients_;
  QString body_;
  SmsComposerDelegate *delegate_ = nullptr;
  QPointer<QLabel> recipientLabel_;
  QPointer<QPlainTextEdit> bodyEdit_;
  bool finished_ = false;
};
