/*
 * Composes a reply into one string and uses that same string both to measure a row and to draw it,
 * so heightForReply and showLine agree as long as they get the same reply, ids and width. The two
 * id setters only store their value, while setPerCengPLDic and each layout redraw the line. A row
 * being filled therefore takes its ids first and its reply last.
 */
#include "CengPLCell.h"

#include "CircleCellKit.h"
#include "Screen.h"
#include "Util.h"
#include "Value.h"

namespace {

// Sizes scale with the row's width; the line runs beside the floor's avatar column.
double cengScale(double width) { return ui::Screen::scaledFor(width); }
// At scale 1 a row 320 wide gives 320 - 30 - 25 = 265; the label starts at 30 + 15 = 45, so it
// ends at 310, 10 short of the edge.
double cengLineWidth(double width) { return width - 30 * cengScale(width) - 25; }

}  // namespace

CengPLCell::CengPLCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent), subPLAttLabel_(new AttLabel(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  // A tap on the line is a tap on the row (the page answers the reply): the
  // rich-text label would otherwise keep it.
  subPLAttLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

CengPLCell *CengPLCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new CengPLCell(style, reuseIdentifier);
}

QString CengPLCell::composeLine(const QVariantMap &reply, const QString &FBZId, const QString &cengOwnerId,
                                bool *hasMark) {
  const QString n = Value::text(reply.value(QStringLiteral("DiscussCRUName")));
  const QString m = Value::text(reply.value(QStringLiteral("byDiscussCRUName")));
  const QString t = Value::text(reply.value(QStringLiteral("discussContent")));
  const qint64 r = Value::longLongValue(reply.value(QStringLiteral("DiscussCRUID")));
  QString format = QStringLiteral("%1：回复 %2：%3");
  bool marked = true;
  // The publisher is tested first, so one who also wrote the floor gets 楼主 and not 层主.
  if (r == Value::longLongValue(FBZId))
    format = QStringLiteral("%1 楼主：回复 %2：%3");
  else if (r == Value::longLongValue(cengOwnerId))
    format = QStringLiteral("%1 层主：回复 %2：%3");
  else
    marked = false;
  if (hasMark) *hasMark = marked;
  // One pass: a name holding "%1" stays as typed.
  return format.arg(n, m, t);
}

double CengPLCell::heightForReply(const QVariantMap &reply, const QString &FBZId, const QString &cengOwnerId,
                                  double width) {
  // The height of 1e7 leaves the text free to wrap. The 20 added is the 10 that showLine leaves
  // above the label and as much below it.
  return Util::sizeWithString(composeLine(reply, FBZId, cengOwnerId), QSizeF(cengLineWidth(width), 1e7),
                              CircleCellKit::font(12 * cengScale(width)))
             .height() +
         20;
}

void CengPLCell::setPerCengPLDic(const QVariantMap &reply) {
  perCengPLDic_ = reply;
  showLine();
}

void CengPLCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  showLine();
}

void CengPLCell::showLine() {
  bool marked = false;
  const QString line = composeLine(perCengPLDic_, FBZId_, CengOwnerId_, &marked);
  // Every format starts with the name, so its length is both the end of the green range and the
  // offset where the mark's part begins: "Amy" gives the range 0 to 2 and the offset 3.
  const qint64 nameLength = Value::text(perCengPLDic_.value(QStringLiteral("DiscussCRUName"))).size();
  const double W = width(), s = cengScale(W);
  const QFont font = CircleCellKit::font(12 * s);
  subPLAttLabel_->setFont(font);
  subPLAttLabel_->setAttString(line, font, CircleCellKit::green(), TextRange{0, nameLength}, CircleCellKit::green(),
                               marked ? QList<qint64>{nameLength} : QList<qint64>{});
  const double h = Util::sizeWithString(line, QSizeF(cengLineWidth(W), 1e7), font).height();
  subPLAttLabel_->setGeometry(QRectF(30 * s + 15, 10, cengLineWidth(W), h).toRect());
}
