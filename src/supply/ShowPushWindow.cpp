#include "ShowPushWindow.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "ImageNamed.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyViewKit.h"

ShowPushWindow::ShowPushWindow(const QRect &frame, QWidget *parent) : ui::PopupWindow(frame, parent) {
  setBackgroundPattern(ui::Image::named(QStringLiteral("window_background")));
  hide();
}

ShowPushWindow *ShowPushWindow::initWithFrame(const QRect &frame, QWidget *parent) {
  return new ShowPushWindow(frame, parent);
}

SupplyAndNeedPaoPaoView *ShowPushWindow::popView1() const {
  return qobject_cast<SupplyAndNeedPaoPaoView *>(popView1_.data());
}

void ShowPushWindow::showWithData(const QVariantMap &post) {
  data_ = post;
  removeCallout();
  auto *callout = new SupplyAndNeedPaoPaoView(post, this);
  callout->setDelegate(this);
  // Without a complete profile the callout takes no touch: any touch closes.
  if (!SupplyViewKit::profileComplete()) callout->setAttribute(Qt::WA_TransparentForMouseEvents);
  callout->show();
  popView1_ = callout;
  showPopup();
  coverHost();
}

void ShowPushWindow::coverHost() {
  // Inside the app window it covers the window as it is now, and again on
  // every resize; on its own it keeps its frame.
  if (QWidget *host = isWindow() ? nullptr : parentWidget()) {
    if (host_ != host) {
      if (host_) host_->removeEventFilter(this);
      host_ = host;
      host->installEventFilter(this);
    }
    setGeometry(host->rect());
  }
  if (popView1_) popView1_->move(rect().center() - QPoint(popView1_->width() / 2, popView1_->height() / 2));
}

bool ShowPushWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == host_ && event->type() == QEvent::Resize && isVisible()) coverHost();
  return ui::PopupWindow::eventFilter(watched, event);
}

QPushButton *ShowPushWindow::buttonTitled(const QString &title) const {
  if (!popView1_) return nullptr;
  for (QPushButton *b : popView1_->findChildren<QPushButton *>())
    if (b->text() == title) return b;
  return nullptr;
}

void ShowPushWindow::removeCallout() {
  if (!popView1_) return;
  // The callout may be in the middle of its own click handler.
  popView1_->hide();
  popView1_->deleteLater();
  popView1_ = nullptr;
}

void ShowPushWindow::closeWindow() {
  removeCallout();
  closePopup();
}

void ShowPushWindow::didClickCallButtonWithData(const QVariantMap &post) {
  // The call sheet shows over the open window.
  if (delegate_) delegate_->didClickCallButtonWithData1(post);
}

void ShowPushWindow::imgButtonPressedWithData(const QVariantMap &post) {
  if (!delegate_) return;
  ShowPushWindowDelegate *d = delegate_;
  closeWindow();
  d->imgButtonPressedWithData1(post);
}

void ShowPushWindow::JBButtonPressed(const QVariantMap &post) {
  if (!delegate_) return;
  ShowPushWindowDelegate *d = delegate_;
  // The report picker comes next: the callout goes and the window hides
  // (which gives the key window back: a hidden window shows nothing put on it).
  removeCallout();
  hide();
  d->JBButtonPressed1(post);
}

void ShowPushWindow::AddressButtonPressed(const QVariantMap &post) {
  if (!delegate_) return;
  ShowPushWindowDelegate *d = delegate_;
  closeWindow();
  d->AddressButtonPressed1(post);
}

void ShowPushWindow::connectWithSomeBodyData(const QVariantMap &post) {
  if (!delegate_) return;
  ShowPushWindowDelegate *d = delegate_;
  closeWindow();
  d->connectWithSomeBodyData(post);
}

void ShowPushWindow::showDetailWithData(const QVariantMap &post) {
  if (!delegate_) return;
  ShowPushWindowDelegate *d = delegate_;
  closeWindow();
  d->showDetailWithData(post);
}

void ShowPushWindow::showImgWithURLArray(const QList<QUrl> &urls, int index) {
  if (!delegate_) return;
  ShowPushWindowDelegate *d = delegate_;
  closeWindow();
  d->showImgWithURLArray(urls, index);
}

void ShowPushWindow::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
  closeWindow();
}
