/*
 * Lays out editor rows whose text size and height scale with the row's width. Setting a title
 * stores it and runs layoutSubviews() again, because the value field starts where the caption
 * ends; setting a detail only changes the field's text. The stored strings are what the setters
 * were given, so text typed into a field has to be read from detailLabel(). The static
 * cellHeight() uses the same text size as the layout, so a list must pass it the width the row
 * will really get.
 */
#include "DatingMyInfoCells.h"

#include <QProxyStyle>
#include <cmath>
#include <limits>

#include "Screen.h"
#include "Util.h"

namespace {
// A text cursor of width 0 is not drawn, while the field can still be edited. Other metrics go on
// to the base style.
class DatingNoCaretStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};
}  // namespace

namespace datingeditor {
double size14(double width) { return 14 * ui::Screen::scaledFor(width); }
QFont font14(double width) {
  QFont f;
  // QFont takes whole pixel sizes above 0, so a row without a width yet still gets 1. At width 375
  // the size is 16.4 and the font 16.
  f.setPixelSize(std::max(1, int(std::lround(size14(width)))));
  return f;
}
// The width of a caption in F14, for an unlimited width and the height p.
double captionWidth(const QString &text, double width) {
  return Util::sizeWithString(text, QSizeF(std::numeric_limits<double>::max() / 4, size14(width)), font14(width))
      .width();
}
// Sets the font only when its size changed.
void setFont14(QWidget *w, double width) {
  const QFont f = font14(width);
  // A font set in points reports a pixel size of -1, so the first call on such a widget does set
  // the font.
  if (w->font().pixelSize() != f.pixelSize()) w->setFont(f);
}
}  // namespace datingeditor

DatingMyInfoCell::DatingMyInfoCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  titleLabel_ = new QLabel(contentView());
  titleLabel_->setTextFormat(Qt::PlainText);
  detailLabel_ = new QLineEdit(contentView());
  detailLabel_->setFrame(false);
  // Black text on the row, and no visible caret.
  QPalette pal = detailLabel_->palette();
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::Base, Qt::transparent);
  detailLabel_->setPalette(pal);
  auto *style = new DatingNoCaretStyle;
  // QWidget::setStyle() does not take ownership; the parent deletes the style along with the
  // field.
  style->setParent(detailLabel_);
  detailLabel_->setStyle(style);
}

double DatingMyInfoCell::cellHeight(double width) { return datingeditor::size14(width) + 20; }

void DatingMyInfoCell::setTitleString(const QString &title) {
  titleString_ = title;
  titleLabel_->setText(title);
  layoutSubviews();
}

void DatingMyInfoCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The caption as wide as its text, the value up to the row's right edge,
  // both in the font of the row's own width.
  const double W = width();
  const double w = datingeditor::captionWidth(titleString_, W), p = datingeditor::size14(W);
  datingeditor::setFont14(titleLabel_, W);
  datingeditor::setFont14(detailLabel_, W);
  // Rounding the width up keeps the caption's last letter from being cut. With W 320 and w 56 the
  // caption spans 10 to 66, and the field starts at 76 and is 234 wide, ending 10 short of the
  // row's edge.
  titleLabel_->setGeometry(QRectF(10, 10, std::ceil(w), p).toRect());
  detailLabel_->setGeometry(QRectF(w + 20, 10, W - (w + 10) - 20, p).toRect());
}

void DatingMyInfoCell::setDetailString(const QString &detail) {
  detailString_ = detail;
  detailLabel_->setText(detail);
}

EditMyInfoHeightCell::EditMyInfoHeightCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  titleLabel_ = new QLabel(contentView());
  titleLabel_->setTextFormat(Qt::PlainText);
  detailLabel_ = new QLineEdit(contentView());
  detailLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  detailLabel_->setInputMethodHints(Qt::ImhDigitsOnly);
  detailLabel_->setStyleSheet(QStringLiteral("QLineEdit { color: black; border: 0.5px solid black; border-radius: 5px;"
                                             " background: white; padding: 0 4px; }"));
  measureLabel_ = new QLabel(QStringLiteral("cm"), contentView());
}

double EditMyInfoHeightCell::cellHeight(double width) { return datingeditor::size14(width) + 20; }

void EditMyInfoHeightCell::setTitleString(const QString &title) {
  titleString_ = title;
  titleLabel_->setText(title);
  layoutSubviews();
}

void EditMyInfoHeightCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double W = width();
  const double w = datingeditor::captionWidth(titleString_, W), p = datingeditor::size14(W);
  datingeditor::setFont14(titleLabel_, W);
  datingeditor::setFont14(detailLabel_, W);
  // "180" only sizes the field.
  const double v = datingeditor::captionWidth(QStringLiteral("180"), W);
  titleLabel_->setGeometry(QRectF(10, 10, std::ceil(w), p).toRect());
  // The field is 5 higher than the caption at top and bottom. With w 28, v 24 and p 14 it starts
  // at x 48 and is 44 by 24, which puts "cm" at x 102.
  const QRectF field(w + 20, 5, v + 20, p + 10);
  detailLabel_->setGeometry(field.toRect());
  measureLabel_->setGeometry(QRectF(field.right() + 10, 10, 50, p).toRect());
}

void EditMyInfoHeightCell::setDetailString(const QString &detail) {
  detailString_ = detail;
  detailLabel_->setText(detail);
}

MyFavourateCell::MyFavourateCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {}
