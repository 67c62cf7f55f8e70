#include "SearchView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>

#include "ImageNamed.h"

SearchView::SearchView(const QRect &frame, const QString &placeholder, QWidget *parent)
    : QWidget(parent), icon_(new ui::ImageView(this)), searchValue_(new QLineEdit(this)) {
  setGeometry(frame);
  const int h = frame.height();
  layoutParts();
  icon_->setImage(ui::Image::named(QStringLiteral("scale"), QSize(h - 10, h - 10)));
  searchValue_->setText(QString());
  searchValue_->setPlaceholderText(placeholder);
  searchValue_->setClearButtonEnabled(true);
  searchValue_->setFrame(false);
  // The cursor and selection in RGB(30, 133, 180).
  searchValue_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; selection-background-color: "
                                             "rgb(30,133,180); }"));
  QPalette pal = searchValue_->palette();
  pal.setColor(QPalette::Text, Qt::black);
  searchValue_->setPalette(pal);
  searchValue_->installEventFilter(this);
  connect(searchValue_, &QLineEdit::textEdited, this, [this] { edited_ = true; });
  connect(searchValue_, &QLineEdit::returnPressed, this, &SearchView::returnPressed);
}

void SearchView::layoutParts() {
  const int w = width();
  const int h = height();
  icon_->setGeometry(10, 5, h - 10, h - 10);
  searchValue_->setGeometry(h + 10, 4, std::max(0, w - h - 20), h - 8);
}

void SearchView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // A navigation bar may narrow the field to fit between its buttons.
  layoutParts();
}

SearchView *SearchView::initWithFrame(const QRect &frame, const QString &placeholder, QWidget *parent) {
  return new SearchView(frame, placeholder, parent);
}

bool SearchView::eventFilter(QObject *watched, QEvent *event) {
  if (watched != searchValue_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    if (delegate_) delegate_->textFieldBeginEdit();
    return false;
  }
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod) return false;
  // Let the field take the key, then report the text it had before, but
  // only for keys that edited it (not arrows, not the return key).
  const QString before = searchValue_->text();
  edited_ = false;
  static_cast<QObject *>(searchValue_)->event(event);
  if (edited_ && delegate_) delegate_->searchValueChanged(before);
  edited_ = false;
  return true;
}

void SearchView::returnPressed() {
  // The keyboard goes first, then the delegate hears the text.
  searchValue_->clearFocus();
  if (delegate_) delegate_->doneButtonPressedWithValue(searchValue_->text());
}

void SearchView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.2, 0.2, -0.2, -0.2), 10, 10);
  p.fillPath(path, Qt::white);
  p.setPen(QPen(QColor(128, 128, 128), 0.4));
  p.drawPath(path);
}
