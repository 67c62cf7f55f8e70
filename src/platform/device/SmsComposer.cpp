/*
 * Shows an editable message page and, on sending, appends the message as a line of JSON to the
 * outbox file. Recipients and body may be set before or after the view exists: the setters store
 * them, and loadView copies them into the widgets. Sending and cancelling both end in finish,
 * which reports the result to the delegate.
 */
#include "SmsComposer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "Preferences.h"
#include "PrivateFiles.h"

namespace {
std::optional<bool> gSimulatedCanSend;
}

SmsComposer::SmsComposer(QObject *parent) : ui::ViewController(parent) { setTitle(QStringLiteral("新信息")); }

// True unless a simulated answer is set, which then holds for the whole process.
bool SmsComposer::canSendText() { return gSimulatedCanSend.value_or(true); }

QString SmsComposer::outboxPath() { return QDir(Preferences::dataDirectory()).filePath(QStringLiteral("sms-outbox.jsonl")); }

void SmsComposer::setRecipients(const QStringList &recipients) {
  recipients_ = recipients;
  if (recipientLabel_) recipientLabel_->setText(QStringLiteral("收件人：") + recipients_.join(QStringLiteral(", ")));
}

// While the editor exists its text counts, since typing there does not update body_.
QString SmsComposer::body() const { return bodyEdit_ ? bodyEdit_->toPlainText() : body_; }

void SmsComposer::setBody(const QString &body) {
  body_ = body;
  if (bodyEdit_) bodyEdit_->setPlainText(body);
}

void SmsComposer::loadView() {
  auto *root = new QWidget;
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *layout = new QVBoxLayout(root);
  auto *label = new QLabel(root);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  recipientLabel_ = label;
  auto *edit = new QPlainTextEdit(root);
  bodyEdit_ = edit;
  auto *buttons = new QHBoxLayout;
  auto *cancelButton = new QPushButton(QStringLiteral("取消"), root);
  auto *sendButton = new QPushButton(QStringLiteral("发送"), root);
  sendButton->setStyleSheet(QStringLiteral("QPushButton{background:rgb(12,176,50); color:white; border-radius:5px; padding:6px 18px;}"));
  buttons->addWidget(cancelButton);
  buttons->addStretch();
  buttons->addWidget(sendButton);
  layout->addWidget(label);
  layout->addWidget(edit, 1);
  layout->addLayout(buttons);
  connect(cancelButton, &QPushButton::clicked, this, &SmsComposer::cancel);
  connect(sendButton, &QPushButton::clicked, this, &SmsComposer::send);
  setView(root);
  // Runs the setter again now that the label exists, so that recipients set earlier show up.
  setRecipients(recipients_);
  edit->setPlainText(body_);
}

void SmsComposer::send() {
  if (finished_) return;
  QJsonObject line{{"to", QJsonArray::fromStringList(recipients_)},
                   {"body", body()},
                   {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
  const QString path = outboxPath();
  bool ok = PrivateFiles::ensurePrivateFile(path);
  QFile f(path);
  // Compact JSON escapes line breaks in the body, so a message stays on one line. The flush brings
  // a failed write to light before the result is chosen.
  ok = ok && f.open(QIODevice::Append) &&
       f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n') > 0 && f.flush();
  finish(ok ? Result::Sent : Result::Failed);
}

void SmsComposer::cancel() {
  if (!finished_) finish(Result::Cancelled);
}

void SmsComposer::finish(Result result) {
  // Set before the delegate runs, so a send or cancel from inside the callback, or a later click,
  // does nothing.
  finished_ = true;
  if (delegate_) delegate_->messageComposeViewControllerDidFinishWithResult(this, result);
}

void SmsComposer::simulateCanSendText(bool can) { gSimulatedCanSend = can; }

void SmsComposer::useDeviceAbility() { gSimulatedCanSend.reset(); }
