#include "NavigationBar.h"

#include <QPainter>

#include "NavigationItem.h"

namespace ui {
namespace {
constexpr int kStatusStrip = 20;

void fillButton(QPushButton *b, BarButtonItem *item) {
  b->disconnect();
  if (!item) {
    b->hide();
    return;
  }
  b->setText(item->title());
  b->setIcon(item->image());
  b->setEnabled(item->isEnabled());
  QObject::connect(b, &QPushButton::clicked, item, &BarButtonItem::trigger);
  b->show();
}
}  // namespace

NavigationBar::NavigationBar(QWidget *parent) : QWidget(parent) {
  title_ = new QLabel(this);
  title_->setAlignment(Qt::AlignCenter);
  QFont f = title_->font();
  f.setPixelSize(17);
  f.setBold(true);
  title_->setFont(f);
  back_ = new QPushButton(this);
  left_ = new QPushButton(this);
  right_ = new QPushButton(this);
  for (QPushButton *b : {back_, left_, right_}) {
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->hide();
  }
  connect(back_, &QPushButton::clicked, this, &NavigationBar::backTapped);
  restyle();
}

void NavigationBar::setBarTintColor(const QColor &c) { barTint_ = c; restyle(); }
void NavigationBar::setTintColor(const QColor &c) { tint_ = c; restyle(); }
void NavigationBar::setTitleTextColor(const QColor &c) { titleColor_ = c; restyle(); }
void NavigationBar::setBarStyle(BarStyle s) { style_ = s; restyle(); }

void NavigationBar::restyle() {
  title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(titleColor_.name(QColor::HexArgb)));
  const QString button = QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-size: 16px; }")
                             .arg(tint_.name(QColor::HexArgb));
  for (QPushButton *b : {back_, left_, right_}) b->setStyleSheet(button);
  update();
}

void NavigationBar::showItems(NavigationItem *top, NavigationItem *backItem, bool showBack) {
  top_ = top;
  if (titleView_ && (!top || titleView_ != top->titleView())) titleView_->hide();
  titleView_ = top ? top->titleView() : nullptr;
  if (titleView_) {
    titleView_->setParent(this);
    titleView_->show();
  }
  title_->setText(top ? top->title() : QString());
  title_->setVisible(!titleView_);
  fillButton(left_, top ? top->leftBarButtonItem() : nullptr);
  fillButton(right_, top ? top->rightBarButtonItem() : nullptr);
  const bool back = showBack && top && !top->hidesBackButton() && !top->leftBarButtonItem();
  if (back) {
    BarButtonItem *item = backItem ? backItem->backBarButtonItem() : nullptr;
    const QString text = item ? item->title() : (backItem ? backItem->title() : QString());
    // The arrow stays even when the back item's title is empty.
    back_->setText(QStringLiteral("\u2039 ") + text);
    connect(back_, &QPushButton::clicked, this, &NavigationBar::backTapped, Qt::UniqueConnection);
  }
  back_->setVisible(back);
  relayout();
}

QString NavigationBar::titleText() const { return title_->text(); }

void NavigationBar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  relayout();
}

void NavigationBar::relayout() {
  const int h = height() - kStatusStrip;
  const int w = width();
  title_->setGeometry(w / 4, kStatusStrip, w / 2, h);
  if (titleView_) {
    const QSize s = titleView_->size();
    titleView_->move((w - s.width()) / 2, kStatusStrip + (h - s.height()) / 2);
  }
  back_->setGeometry(8, kStatusStrip, w / 4 - 8, h);
  left_->setGeometry(8, kStatusStrip, w / 4 - 8, h);
  right_->setGeometry(w - w / 4, kStatusStrip, w / 4 - 8, h);
}

void NavigationBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), barTint_);
  p.setPen(QColor(0, 0, 0, 60));
  p.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace ui
