/*
 * Lets the member edit his signature and sends it. The field and its counter are made on first use
 * from signString_, and each change of the text rewrites the counter. The done button has
 * MeService check the text and sends it only if it passes, with sending_ tracking the send. On
 * success the updateSignSuccessed_ callback gets the text, and the page closes a second later.
 */
#include "SignViewController.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "BarButtonItem.h"
#include "Dispatch.h"
#include "MeService.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Screen.h"
#include "TabBar.h"
#include "TabBarController.h"

namespace {
// The length is a QString size, counted in UTF-16 units, so an emoji such as a smiley counts as
// two.
QString signCounterText(qsizetype length) { return QStringLiteral("当前%1字，最多34字").arg(length); }
}  // namespace

SignViewController::SignViewController(QObject *parent) : BaseRootViewController(parent) {}

void SignViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  setNavigation();
  view()->installEventFilter(this);
  // Both widgets are made without a parent, and setParent leaves a widget hidden, hence the show
  // calls. raise keeps the counter above the field it overlaps.
  signTV()->setParent(view());
  stringLenghtLabel()->setParent(view());
  signTV()->show();
  stringLenghtLabel()->show();
  stringLenghtLabel()->raise();
}

void SignViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void SignViewController::setNavigation() {
  setTitle(QStringLiteral("设置个性签名"));
  auto *done = new ui::BarButtonItem(QStringLiteral("完成"), ui::BarButtonItem::Style::Done,
                                     [this] { rightItemPressed(); }, this);
  navigationItem()->setRightBarButtonItem(done);
}

QPlainTextEdit *SignViewController::signTV() {
  if (!signTV_) {
    signTV_ = new QPlainTextEdit;
    signTV_->setStyleSheet(QStringLiteral("QPlainTextEdit{border:1px solid rgb(200,200,200);border-radius:3px;}"));
    signTV_->setPlainText(signString_);
    // Connected after the first text is set, so filling the field doesn't count as a change.
    connect(signTV_, &QPlainTextEdit::textChanged, this, [this] { textViewDidChange(); });
  }
  return signTV_;
}

QLabel *SignViewController::stringLenghtLabel() {
  if (!stringLenghtLabel_) {
    stringLenghtLabel_ = new QLabel;
    stringLenghtLabel_->setTextFormat(Qt::PlainText);
    stringLenghtLabel_->setStyleSheet(QStringLiteral("color:gray;background:transparent;"));
    stringLenghtLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stringLenghtLabel_->setText(signCounterText(signString_.size()));
  }
  return stringLenghtLabel_;
}

// From the page's own width: the field across it, the counter in its lower right corner.
void SignViewController::viewDidLayoutSubviews() {
  const double w = view()->width(), s = ui::Screen::scaledFor(w);
  // At a scale of 1 the field runs from 5 to 105 down the page and the counter from 88 to 100,
  // just inside its lower edge.
  signTV()->setGeometry(5, 5, int(w - 10), int(100 * s));
  stringLenghtLabel()->setGeometry(int(w / 2 - 10), int(88 * s), int(w / 2), int(10 * s) + 2);
  QFont font = stringLenghtLabel()->font();
  // Qt takes only pixel sizes above 0, which a tiny scale would miss.
  font.setPixelSize(qMax(1, int(10 * s)));
  stringLenghtLabel()->setFont(font);
}

void SignViewController::textViewDidChange() { stringLenghtLabel()->setText(signCounterText(signTV()->toPlainText().size())); }

void SignViewController::rightItemPressed() {
  signTV()->clearFocus();
  switch (MeService::checkSignature(signTV()->toPlainText())) {
    case MeService::SignatureCheck::TooLong: return showHint(QStringLiteral("个性签名最多34字"));
    case MeService::SignatureCheck::Empty: return showHint(QStringLiteral("个性签名不能为空"));
    case MeService::SignatureCheck::Ok: return requestUpdateSign();
  }
}

void SignViewController::requestUpdateSign() {
  const QString text = signTV()->toPlainText();
  // A false from begin stops this send. Once it has begun, the answer must reach end, which is why
  // end is called before the outcome is looked at.
  if (!sending_.begin(text)) return;
  QPointer<SignViewController> self(this);
  MeService::sendSignature(HTTPRequest(), text, [self, text](const MeService::Outcome &outcome) {
    if (!self) return;
    self->sending_.end(outcome.done);
    if (!outcome.done) return self->showHint(outcome.failure);
    if (self->updateSignSuccessed_) self->updateSignSuccessed_(text);
    // The user may leave by himself during this second, so the page is tested again.
    Dispatch::after(1.0, self, [self] {
      if (self && self->navigationController()) self->navigationController()->popViewController(true);
    });
  });
}

bool SignViewController::eventFilter(QObject *watched, QEvent *event) {
  // A touch on the page outside the field closes the keyboard.
  if (watched == view() && event->type() == QEvent::MouseButtonRelease) signTV()->clearFocus();
  // The release is only noticed, not consumed.
  return BaseRootViewController::eventFilter(watched, event);
}
