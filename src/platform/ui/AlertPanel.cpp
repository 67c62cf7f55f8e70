#include "AlertPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {
namespace {
constexpr int kBoxWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kPad = 16;
}  // namespace

AlertPanel::AlertPanel(const QString &title, const QString &message, const QList<Button> &buttons, bool sheet,
                       std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), sheet_(sheet) {
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("alertBox"));
  box_->setStyleSheet(QStringLiteral("#alertBox { background: rgba(250,250,250,245); border-radius: 12px; }"));
  title_ = new QLabel(title, box_);
  message_ = new QLabel(message, box_);
  for (QLabel *l : {title_, message_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  }
  QFont tf = title_->font();
  tf.setPixelSize(17);
  tf.setBold(true);
  title_->setFont(tf);
  QFont mf = message_->font();
  mf.setPixelSize(13);
  message_->setFont(mf);
  title_->setVisible(!title.isEmpty());
  message_->setVisible(!message.isEmpty());

  // Shown order: two buttons side by side with the cancel one on the left;
  // a column otherwise, the cancel one last.
  QList<int> cancel, rest;
  for (int i = 0; i < buttons.size(); ++i) (buttons[i].style == ButtonStyle::Cancel ? cancel : rest).append(i);
  shownOrder_ = buttons.size() == 2 ? cancel + rest : rest + cancel;

  for (int i = 0; i < buttons.size(); ++i) {
    auto *b = new QPushButton(buttons[i].title, box_);
    const QString colour = buttons[i].style == ButtonStyle::Destructive ? QStringLiteral("#ff3b30") : QStringLiteral("#007aff");
    const QString weight = buttons[i].style == ButtonStyle::Cancel ? QStringLiteral("bold") : QStringLiteral("normal");
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 17px; font-weight: %2; border: none;"
                                    " border-top: 1px solid #d0d0d4; background: transparent; }"
                                    " QPushButton:pressed { background: #e5e5ea; }")
                         .arg(colour, weight));
    connect(b, &QPushButton::clicked, this, [onTap, i] {
      if (onTap) onTap(i);
    });
    buttons_.append(b);
  }
  relayout();
}

QString AlertPanel::title() const { return title_->text(); }
QString AlertPanel::message() const { return message_->text(); }

void AlertPanel::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  relayout();
}

void AlertPanel::relayout() {
  const int w = sheet_ ? width() - 20 : kBoxWidth;
  const int inner = w - 2 * kPad;
  int y = kPad + 4;
  if (title_->isVisible() || !title_->text().isEmpty()) {
    const int h = title_->heightForWidth(inner);
    title_->setGeometry(kPad, y, inner, h);
    y += h + 4;
  }
  if (!message_->text().isEmpty()) {
    const int h = message_->heightForWidth(inner);
    message_->setGeometry(kPad, y, inner, h);
    y += h;
  }
  y += kPad;
  if (shownOrder_.size() == 2 && !sheet_) {
    buttons_[shownOrder_[0]]->setGeometry(0, y, w / 2, kButtonHeight);
    buttons_[shownOrder_[1]]->setGeometry(w / 2, y, w - w / 2, kButtonHeight);
    y += kButtonHeight;
  } else {
    for (int i : shownOrder_) {
      buttons_[i]->setGeometry(0, y, w, kButtonHeight);
      y += kButtonHeight;
    }
  }
  const int x = (width() - w) / 2;
  const int top = sheet_ ? height() - y - 10 : (height() - y) / 2;
  box_->setGeometry(x, top, w, y);
}

void AlertPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 80));
}

// The dim layer takes every touch, so nothing beneath reacts while an alert shows.
void AlertPanel::mousePressEvent(QMouseEvent *event) { event->accept(); }

}  // namespace ui
