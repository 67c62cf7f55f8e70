#include "ReportFooterCell.h"

#include "FitScreen.h"
#include "Screen.h"

const QString ReportFooterCell::kReuseIdentifier = QStringLiteral("FOOTERCELL");

namespace {
QPushButton *makeButton(const QString &title, QWidget *parent) {
  auto *b = new QPushButton(title, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: rgb(12,176,50); border: none; background: transparent; }"
                                  "QPushButton:pressed { color: rgba(12,176,50,120); }"));
  QFont f = b->font();
  f.setPixelSize(qMax(1, qRound(FitScreen::flexibleFloat(15))));
  b->setFont(f);
  return b;
}
}  // namespace

ReportFooterCell::ReportFooterCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kReuseIdentifier, parent),
      cancelBtn_(makeButton(QStringLiteral("取消"), contentView())),
      okButton_(makeButton(QStringLiteral("确定"), contentView())) {
  const double w = ui::Screen::width();
  const int h = qRound(FitScreen::flexibleFloat(40));
  setSelectionStyle(SelectionStyle::None);
  cancelBtn_->setGeometry(0, 0, qRound(w / 2 - 10), h);
  okButton_->setGeometry(qRound(w / 2), 0, qRound(w / 2 - 10), h);
  connect(cancelBtn_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->cancelBtnPressed();
  });
  connect(okButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->okButtonPressed();
  });
}
