#include "ShowPushWindow.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "ImageNamed.h"
#include "Screen.h"
#include "SupplyDemandPost.h"
#include "Util.h"

ShowPushWindow::ShowPushWindow(const QRect &frame, QWidget *parent) : ui::PopupWindow(frame, parent) {
  setBackgroundPattern(ui::Image::named(QStringLiteral("window_background")));
  hide();
}

ShowPushWindow *ShowPushWindow::initWithFrame(const QRect &frame, QWidget *parent) {
  return new ShowPushWindow(frame, parent);
}

void ShowPushWindow::showWithData(const QVariantMap &post) {
  data_ = post;
  buildPanel();
  showPopup();
}

QPushButton *ShowPushWindow::buttonTitled(const QString &title) const {
  if (!popView1_) return nullptr;
  for (QPushButton *b : popView1_->findChildren<QPushButton *>())
    if (b->text() == title) return b;
  return nullptr;
}

void ShowPushWindow::removePanel() {
  if (popView1_) popView1_->deleteLater();
  popView1_ = nullptr;
}

void ShowPushWindow::closeWindow() {
  removePanel();
  closePopup();
}

void ShowPushWindow::buildPanel() {
  removePanel();
  const double W = ui::Screen::width();
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("popView1"));
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel->setPalette(pal);
  auto *layout = new QVBoxLayout(panel);
  const bool supply = SupplyDemandPost::isSupply(data_);
  auto addLabel = [&](const QString &text, bool bold) {
    auto *l = new QLabel(text, panel);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    layout->addWidget(l);
  };
  addLabel(SupplyDemandPost::text(data_, QStringLiteral("yl3")), true);
  addLabel(SupplyDemandPost::text(data_, QStringLiteral("Title")), true);
  addLabel((supply ? QStringLiteral("供应内容:\n%1") : QStringLiteral("需求内容:\n%1"))
               .arg(SupplyDemandPost::text(data_, QStringLiteral("Content"))),
           false);

  // Each button forwards the post; most close the window first.
  struct Action {
    QString title;
    std::function<void()> run;
  };
  QPointer<ShowPushWindow> self(this);
  const QVariantMap post = data_;
  auto forward = [self, post](bool close, void (ShowPushWindowDelegate::*call)(const QVariantMap &)) {
    return [self, post, close, call] {
      if (!self || !self->delegate_) return;
      ShowPushWindowDelegate *d = self->delegate_;
      if (close) self->closeWindow();
      (d->*call)(post);
    };
  };
  QList<Action> actions{
      {QStringLiteral("更多>>"), forward(true, &ShowPushWindowDelegate::showDetailWithData)},
      {QStringLiteral("在线联系"), forward(true, &ShowPushWindowDelegate::connectWithSomeBodyData)},
      {QStringLiteral("头像"), forward(true, &ShowPushWindowDelegate::imgButtonPressedWithData1)},
      {QStringLiteral("位置"), forward(true, &ShowPushWindowDelegate::AddressButtonPressed1)},
      {QStringLiteral("举报"),
       [self, post] {
         if (!self || !self->delegate_) return;
         // The report picker comes next: the panel goes, the window stays key.
         ShowPushWindowDelegate *d = self->delegate_;
         self->removePanel();
         self->hide();
         d->JBButtonPressed1(post);
       }},
  };
  // Only a post that names a phone offers the call.
  if (!SupplyDemandPost::isNullOrMissing(data_, QStringLiteral("yl2")))
    actions.append({QStringLiteral("立即致电"), forward(false, &ShowPushWindowDelegate::didClickCallButtonWithData1)});
  const QList<QUrl> urls = Util::getSupplyImageUrl(data_.value(QStringLiteral("Img")));
  for (int i = 0; i < urls.size() && i < 4; ++i) {
    actions.append({QStringLiteral("图片%1").arg(i + 1), [self, urls, i] {
                      if (!self || !self->delegate_) return;
                      ShowPushWindowDelegate *d = self->delegate_;
                      self->closeWindow();
                      d->showImgWithURLArray(urls, i);
                    }});
  }
  for (const Action &a : actions) {
    auto *b = new QPushButton(a.title, panel);
    connect(b, &QPushButton::clicked, panel, a.run);
    layout->addWidget(b);
  }
  // Wrapped texts need the width before the height can be known.
  const int w = int(W - 40);
  panel->setFixedWidth(w);
  const int h = layout->heightForWidth(w) > 0 ? layout->heightForWidth(w) : panel->sizeHint().height();
  panel->setGeometry(20, std::max(20, (height() - h) / 2), w, h);
  panel->show();
  popView1_ = panel;
}

void ShowPushWindow::mouseReleaseEvent(QMouseEvent *event) {
  // A touch outside the panel closes the window.
  if (popView1_ && popView1_->geometry().contains(event->position().toPoint())) return;
  closeWindow();
}
