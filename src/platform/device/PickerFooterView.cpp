/*
 * Shows one centred grey line of text in a label that covers the whole widget.
 */
#include "PickerFooterView.h"

PickerFooterView::PickerFooterView(QWidget *parent) : QWidget(parent), label_(new QLabel(this)) {
  label_->setAlignment(Qt::AlignCenter);
  QFont f = label_->font();
  f.setPixelSize(15);
  label_->setFont(f);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, QColor(90, 90, 90));
  label_->setPalette(pal);
}

QString PickerFooterView::title() const { return label_->text(); }
void PickerFooterView::setTitle(const QString &title) { label_->setText(title); }

// No layout manages the label, so it has to be fitted to the widget on each resize.
void PickerFooterView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  label_->setGeometry(rect());
}
