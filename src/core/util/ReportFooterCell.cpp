#include "ReportFooterCell.h"

#include <algorithm>

#include "ReportTableView.h"
#include "Screen.h"

const QString ReportFooterCell::kReuseIdentifier = QStringLiteral("FOOTERCELL");

namespace {
QPushButton *makeButton(const QString &title, QWidget *parent) {
  auto *b = new QPushButton(title, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: rgb(12,176,50); border: none; background: transparent; }"
                                  "QPushButton:pressed { color: rgba(12,176,50,120); }"));
  return b;
}
}  // namespace

ReportFooterCell::ReportFooterCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kReuseIdentifier, parent),
      cancelBtn_(makeButton(QStringLiteral("取消"), contentView())),
      okButton_(makeButton(QStringLiteral("确定"), contentView())) {
  setSelectionStyle(SelectionStyle::None);
  connect(cancelBtn_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->cancelBtnPressed();
  });
  connect(okButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->okButtonPressed();
  });
}

// Each button half the page less 10 points, from the row's own width: the
// second ends at the row's right edge.
void ReportFooterCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double page = ReportTableView::pageWidthFor(width());
  const double r = ui::Screen::scaledFor(page);
  // As high as the row the list gave (its edges fall on whole pixels).
  const int w = qRound(page / 2 - 10), h = height() > 0 ? std::min(qRound(40 * r), height()) : qRound(40 * r);
  cancelBtn_->setGeometry(0, 0, w, h);
  okButton_->setGeometry(width() - w, 0, w, h);
  for (QPushButton *b : {cancelBtn_, okButton_}) {
    QFont f = b->font();
    f.setPixelSize(qMax(1, qRound(15 * r)));
    b->setFont(f);
  }
}
