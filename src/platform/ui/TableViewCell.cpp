/*
 * Lays out and paints one table row: an image and two labels in a content widget, an accessory at
 * the right edge, a selection fill, a separator line and a delete button on top. Setters that
 * change only colours ask for a repaint, while those that move children mark the layout stale, to
 * be redone by a queued pass or an earlier resize. Layout and painting take the accessory's place
 * from the same rectangle, so the drawn mark and the content's right edge agree.
 */
#include "TableViewCell.h"

#include <algorithm>

#include <QPainter>
#include <QPushButton>

#include "Dispatch.h"
#include "ImageView.h"

namespace ui {

namespace {
constexpr int kMargin = 15;
constexpr int kAccessoryWidth = 30;
constexpr int kDeleteWidth = 80;
}  // namespace

TableViewCell::TableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), style_(style), reuseIdentifier_(reuseIdentifier) {
  resize(320, 44);
  contentView_ = new QWidget(this);
  imageView_ = new ImageView(contentView_);
  textLabel_ = new QLabel(contentView_);
  detailTextLabel_ = new QLabel(contentView_);
  // Plain text keeps a title such as "<b>hi</b>" from being read as markup.
  textLabel_->setTextFormat(Qt::PlainText);
  detailTextLabel_->setTextFormat(Qt::PlainText);
  QFont textFont = textLabel_->font();
  textFont.setPixelSize(17);
  textLabel_->setFont(textFont);
  QFont detailFont = detailTextLabel_->font();
  detailFont.setPixelSize(style == CellStyle::Subtitle ? 12 : 15);
  detailTextLabel_->setFont(detailFont);
  QPalette grey = detailTextLabel_->palette();
  grey.setColor(QPalette::WindowText, QColor(142, 142, 147));
  detailTextLabel_->setPalette(grey);
  if (style == CellStyle::Value1) detailTextLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Touches on plain labels fall through to the table, which selects the row.
  for (QWidget *w : {static_cast<QWidget *>(textLabel_), static_cast<QWidget *>(detailTextLabel_),
                     static_cast<QWidget *>(imageView_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  detailTextLabel_->setVisible(style != CellStyle::Default);
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setAccessoryType(AccessoryType type) {
  accessoryType_ = type;
  setNeedsLayout();
  update();
}

// Setting the view already in place must return early, or it would be deleted and kept at once.
// The old view goes through deleteLater(), so it survives until control is back in the event loop,
// even when its own signal led here. Null just removes it.
void TableViewCell::setAccessoryView(QWidget *view) {
  if (accessoryView_ == view) return;
  if (accessoryView_) accessoryView_->deleteLater();
  accessoryView_ = view;
  if (view) {
    view->setParent(this);
    // setParent() leaves a widget hidden, so it has to be shown again.
    view->show();
  }
  setNeedsLayout();
}

void TableViewCell::setSelectionStyle(SelectionStyle style) {
  selectionStyle_ = style;
  update();
}

void TableViewCell::setSelected(bool selected, bool) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

void TableViewCell::setBackgroundColor(const QColor &color) {
  background_ = color;
  update();
}

// Clears only the marks a previous row left. Text, image and accessory stay, so whoever fills the
// cell again must set them, empty ones too.
void TableViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
  showDeleteConfirmation(false);
}

QRect TableViewCell::accessoryRect() const {
  if (accessoryView_) {
    const QSize s = accessoryView_->size();
    return QRect(width() - s.width() - kMargin, (height() - s.height()) / 2, s.width(), s.height());
  }
  // An empty rectangle at the right edge lets layoutSubviews() give the content the full width.
  if (accessoryType_ == AccessoryType::None) return QRect(width(), 0, 0, height());
  return QRect(width() - kAccessoryWidth, 0, kAccessoryWidth, height());
}

void TableViewCell::layoutSubviews() {
  const int h = height();
  const QRect accessory = accessoryRect();
  if (accessoryView_) accessoryView_->setGeometry(accessory);
  const int contentWidth = accessory.width() > 0 ? accessory.x() : width();
  contentView_->setGeometry(0, 0, contentWidth, h);

  int x = kMargin;
  const QImage image = imageView_->image();
  if (!image.isNull()) {
    QSize s = image.size();
    // The image must fit a square of the row's height: 88x44 in a 44 high row becomes 44x22,
    // placed at y 11.
    if (s.height() > h || s.width() > h) s.scale(h, h, Qt::KeepAspectRatio);
    imageView_->setGeometry(kMargin, (h - s.height()) / 2, s.width(), s.height());
    imageView_->show();
    // QRect::right() is the last pixel inside, hence the 1: a 44 wide image at 15 ends at 58, and
    // text starts at 74.
    x = imageView_->geometry().right() + 1 + kMargin;
  } else {
    imageView_->setGeometry(kMargin, 0, 0, 0);
    imageView_->hide();
  }
  const int textWidth = qMax(0, contentWidth - x - kMargin);
  switch (style_) {
    case CellStyle::Default:
      textLabel_->setGeometry(x, 0, textWidth, h);
      break;
    case CellStyle::Subtitle:
      textLabel_->setGeometry(x, h / 2 - 22, textWidth, 22);
      detailTextLabel_->setGeometry(x, h / 2, textWidth, 18);
      break;
    case CellStyle::Value1:
      textLabel_->setGeometry(x, 0, textWidth / 2, h);
      // The detail label takes the remainder, so an odd width loses no pixel: 261 splits into 130
      // and 131.
      detailTextLabel_->setGeometry(x + textWidth / 2, 0, textWidth - textWidth / 2, h);
      break;
    case CellStyle::Value2:
      textLabel_->setGeometry(x, 0, textWidth / 3, h);
      detailTextLabel_->setGeometry(x + textWidth / 3 + 6, 0, textWidth - textWidth / 3 - 6, h);
      break;
  }
  if (deleteButton_) {
    deleteButton_->setGeometry(width() - deleteButtonWidth(), 0, deleteButtonWidth(), h);
    // An accessory view added later would stack above the button, so it is raised on each layout.
    deleteButton_->raise();
  }
}

// Several calls in one turn share one queued pass. The queued mark is cleared before the layout
// runs, so a call made during it queues another.
void TableViewCell::setNeedsLayout() {
  needsLayout_ = true;
  if (layoutQueued_) return;
  layoutQueued_ = true;
  Dispatch::mainAsync(this, [this] {
    layoutQueued_ = false;
    layoutIfNeeded();
  });
}

void TableViewCell::layoutIfNeeded() {
  // Called ahead of the test, so that short-circuiting can't skip the update.
  const bool otherGrowth = laidOutAt_.update(width());
  if (!needsLayout_ && laidOutSize_ == size() && !otherGrowth) return;
  // Cleared before the work, so a request made inside layoutSubviews() isn't lost.
  needsLayout_ = false;
  laidOutSize_ = size();
  layoutSubviews();
}

void TableViewCell::setSeparator(bool shown, const QColor &color, int leftInset) {
  if (separatorShown_ == shown && separatorColor_ == color && separatorInset_ == leftInset) return;
  separatorShown_ = shown;
  separatorColor_ = color;
  separatorInset_ = leftInset;
  update();
}

void TableViewCell::showDeleteConfirmation(bool shown) { showDeleteConfirmation(shown, kDefaultDeleteTitle); }

// Hiding keeps the button for the next time, so its signal is connected only once. The button
// covers the content rather than narrowing it.
void TableViewCell::showDeleteConfirmation(bool shown, const QString &title) {
  if (!shown) {
    if (deleteButton_) deleteButton_->hide();
    return;
  }
  if (!deleteButton_) {
    auto *button = new QPushButton(title, this);
    button->setStyleSheet(QStringLiteral("QPushButton{background:#ff3b30;color:white;border:none;font-size:17px;}"));
    connect(button, &QPushButton::clicked, this, &TableViewCell::deleteConfirmed);
    deleteButton_ = button;
  }
  // The text comes before the geometry, since the width is measured from it.
  static_cast<QPushButton *>(deleteButton_)->setText(title);
  deleteButton_->setGeometry(width() - deleteButtonWidth(), 0, deleteButtonWidth(), height());
  deleteButton_->show();
  deleteButton_->raise();
}

int TableViewCell::deleteButtonWidth() const {
  if (!deleteButton_) return kDeleteWidth;
  // The style sheet's font must be applied before the title is measured.
  deleteButton_->ensurePolished();
  // A longer title ("删除好友") widens the button rather than being cut.
  return std::max(kDeleteWidth, deleteButton_->fontMetrics().horizontalAdvance(static_cast<QPushButton *>(deleteButton_)->text()) + 30);
}

// Tests isHidden() rather than isVisible(), so the answer holds while the cell itself is off
// screen.
bool TableViewCell::isShowingDeleteConfirmation() const { return deleteButton_ && !deleteButton_->isHidden(); }

QWidget *TableViewCell::deleteConfirmationButton() const { return deleteButton_; }

void TableViewCell::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutIfNeeded();
}

void TableViewCell::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const bool marked = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None;
  QColor fill = background_;
  if (marked) fill = selectionStyle_ == SelectionStyle::Blue ? QColor(0, 122, 255) : QColor(217, 217, 217);
  painter.fillRect(rect(), fill);
  if (!accessoryView_ && accessoryType_ != AccessoryType::None) {
    const QRect a = accessoryRect();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(199, 199, 204), 2);
    if (accessoryType_ == AccessoryType::Checkmark) pen.setColor(QColor(0, 122, 255));
    painter.setPen(pen);
    // In a 320x44 cell the mark's area starts at 290, so its centre is (305, 22).
    const QPointF c = QRectF(a).center();
    if (accessoryType_ == AccessoryType::Checkmark) {
      painter.drawPolyline(QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 4), c + QPointF(6, -5)}));
    } else if (accessoryType_ == AccessoryType::DisclosureIndicator) {
      painter.drawPolyline(QPolygonF({c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)}));
    } else {
      painter.drawEllipse(c, 8, 8);
      painter.drawLine(c + QPointF(0, -1), c + QPointF(0, 4));
      painter.drawPoint(c + QPointF(0, -4));
    }
  }
  // Painted last, so the line stays visible over a selection fill. An inset of 15 in a 320 wide
  // cell leaves a line of 305.
  if (separatorShown_) painter.fillRect(QRect(separatorInset_, height() - 1, width() - separatorInset_, 1), separatorColor_);
}

}  // namespace ui
