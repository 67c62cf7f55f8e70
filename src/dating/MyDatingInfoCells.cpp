#include "MyDatingInfoCells.h"

#include <QEvent>
#include <QTextFrame>
#include <cmath>
#include <limits>

#include "Screen.h"
#include "Util.h"

const QString MyInfoDescribeMyselfCell::kPlaceholder = QStringLiteral("在这里介绍自己吧");

namespace {
// F12 of the page: the system font at 12 × width / 320 of the row's own
// width, and its size p.
double datingInfoSize12(double width) { return 12 * ui::Screen::scaledFor(width); }
QFont datingInfoFont12(double width) {
  QFont f;
  f.setPixelSize(std::max(1, int(std::lround(datingInfoSize12(width)))));
  return f;
}
// Sets the font only when its size changed: a row laid out again at the same
// width keeps its label as it is.
void datingInfoSetFont(QWidget *w, const QFont &f) {
  if (w->font().pixelSize() != f.pixelSize()) w->setFont(f);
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
  noticeLabel_->setAlignment(Qt::AlignCenter);
  QPalette pal = noticeLabel_->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.5, 0.5, 0.5));
  noticeLabel_->setPalette(pal);
}

double MyDatingInfoHeaderCell::cellHeight(double width) { return datingInfoSize12(width) + 20; }

void MyDatingInfoHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double W = width();
  noticeLabel_->setGeometry(QRectF(0, 10, W, datingInfoSize12(W)).toRect());
  datingInfoSetFont(noticeLabel_, datingInfoFont12(W));
}

MyInfoDescribeMyselfCell::MyInfoDescribeMyselfCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  titleLabel_ = new QLabel(QStringLiteral("我的独白："), contentView());
  describeMyselfTV_ = new QTextEdit(contentView());
  describeMyselfTV_->setAcceptRichText(false);
  describeMyselfTV_->setFrameShape(QFrame::NoFrame);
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

double MyInfoDescribeMyselfCell::cellHeight(double width) { return 60 * ui::Screen::scaledFor(width) + 20; }

void MyInfoDescribeMyselfCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The caption as wide as its text in the row's font, the text box beside it.
  const double W = width(), p = datingInfoSize12(W);
  const QFont font = datingInfoFont12(W);
  datingInfoSetFont(titleLabel_, font);
  datingInfoSetFont(describeMyselfTV_, font);
  const double w =
      Util::sizeWithString(titleLabel_->text(), QSizeF(std::numeric_limits<double>::max() / 4, p), font).width();
  titleLabel_->setGeometry(QRectF(10, 10, std::ceil(w), p).toRect());
  const double edge = 10 + std::ceil(w);
  describeMyselfTV_->setGeometry(QRectF(edge, 10, W - edge - 10, 60 * ui::Screen::scaledFor(W)).toRect());
}

bool MyInfoDescribeMyselfCell::eventFilter(QObject *watched, QEvent *event) {
  if (watched == describeMyselfTV_ && event->type() == QEvent::FocusIn) textViewDidBeginEditing();
  return ui::TableViewCell::eventFilter(watched, event);
}

void MyInfoDescribeMyselfCell::textViewDidBeginEditing() {
  if (describeMyselfTV_->toPlainText() == kPlaceholder) describeMyselfTV_->clear();
  datingInfoTextColour(describeMyselfTV_, Qt::black);
}
