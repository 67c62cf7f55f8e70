#include "ReportFooterCell.h"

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
  const int w = qRound(page / 2 - 10), h = qRound(40 * r);
  cancelBtn_->setGeometry(0, 0, w, h);
  okButton_->setGeometry(width() - w, 0, w, h);
  for (QPushButton *b : {cancelBtn_, okButton_}) {
    QFont f = b->font();
    f.setPixelSize(qMax(1, qRound(15 * r)));
    b->setFont(f);
  }
}
