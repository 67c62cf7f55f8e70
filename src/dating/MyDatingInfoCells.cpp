#include "MyDatingInfoCells.h"

#include <QEvent>
#include <QTextFrame>
#include <cmath>
#include <limits>

#include "Screen.h"
#include "Util.h"

const QString MyInfoDescribeMyselfCell::kPlaceholder = QStringLiteral("在这里介绍自己吧");

namespace {
// F12 of the page: the system font at 12 × width / 320, and its size p.
double datingInfoSize12() { return 12 * ui::Screen::width() / 320; }
QFont datingInfoFont12() {
  QFont f;
  f.setPixelSize(std::max(1, int(std::lround(datingInfoSize12()))));
  return f;
}
void datingInfoTextColour(QTextEdit *box, const QColor &colour) {
  QPalette pal = box->palette();
  pal.setColor(QPalette::Text, colour);
  box->setPalette(pal);
}
}  // namespace

MyDatingInfoHeaderCell::MyDatingInfoHeaderCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  noticeLabel_ = new QLabel(QStringLiteral("完善个人资料，让他/她快速的了解你!"), contentView());
  noticeLabel_->setGeometry(QRectF(0, 10, ui::Screen::width(), datingInfoSize12()).toRect());
  noticeLabel_->setFont(datingInfoFont12());
  noticeLabel_->setAlignment(Qt::AlignCenter);
  QPalette pal = noticeLabel_->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.5, 0.5, 0.5));
  noticeLabel_->setPalette(pal);
}

double MyDatingInfoHeaderCell::cellHeight() { return datingInfoSize12() + 20; }

MyInfoDescribeMyselfCell::MyInfoDescribeMyselfCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  const double W = ui::Screen::width(), p = datingInfoSize12();
  const QString title = QStringLiteral("我的独白：");
  const double w = Util::sizeWithString(title, QSizeF(std::numeric_limits<double>::max() / 4, p), datingInfoFont12()).width();
  titleLabel_ = new QLabel(title, contentView());
  titleLabel_->setFont(datingInfoFont12());
  titleLabel_->setGeometry(QRectF(10, 10, std::ceil(w), p).toRect());
  const double edge = 10 + std::ceil(w);
  describeMyselfTV_ = new QTextEdit(contentView());
  describeMyselfTV_->setGeometry(QRectF(edge, 10, W - edge - 10, 60 * W / 320).toRect());
  describeMyselfTV_->setAcceptRichText(false);
  describeMyselfTV_->setFrameShape(QFrame::NoFrame);
  describeMyselfTV_->setFont(datingInfoFont12());
  // Text insets: none at the top and left, 5 at the bottom and right.
  describeMyselfTV_->document()->setDocumentMargin(0);
  QTextFrameFormat insets = describeMyselfTV_->document()->rootFrame()->frameFormat();
  insets.setTopMargin(0);
  insets.setLeftMargin(0);
  insets.setBottomMargin(5);
  insets.setRightMargin(5);
  describeMyselfTV_->document()->rootFrame()->setFrameFormat(insets);
  describeMyselfTV_->setPlainText(kPlaceholder);
  datingInfoTextColour(describeMyselfTV_, Qt::gray);
  describeMyselfTV_->installEventFilter(this);
}

double MyInfoDescribeMyselfCell::cellHeight() { return 60 * ui::Screen::width() / 320 + 20; }

bool MyInfoDescribeMyselfCell::eventFilter(QObject *watched, QEvent *event) {
  if (watched == describeMyselfTV_ && event->type() == QEvent::FocusIn) textViewDidBeginEditing();
  return ui::TableViewCell::eventFilter(watched, event);
}

void MyInfoDescribeMyselfCell::textViewDidBeginEditing() {
  if (describeMyselfTV_->toPlainText() == kPlaceholder) describeMyselfTV_->clear();
  datingInfoTextColour(describeMyselfTV_, Qt::black);
}
