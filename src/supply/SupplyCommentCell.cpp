/*
 * Turns a comment map into one string, measures it for the list and shows it with the names
 * coloured. Measuring and drawing both go through textForComment, with the same font size and text
 * width, so a row of the measured height fits its text. Setting a comment lays the cell out at
 * once, and the text itself is only put into the label there, because its font depends on the
 * row's width.
 */
#include "SupplyCommentCell.h"

#include <limits>

#include "AttLabel.h"
#include "Screen.h"
#include "SupplyViewKit.h"
#include "Util.h"

namespace SupplyCommentCellText {
// A reply names the answered member; an empty or null name is a plain comment.
QString answeredName(const QVariantMap &comment) {
  return SupplyViewKit::text(comment.value(QStringLiteral("byDiscussCRUName")));
}
}  // namespace SupplyCommentCellText

// The text label is a child of the pale band, so the band must be initialised first, and the
// label's coordinates count from the band's corner.
SupplyCommentCell::SupplyCommentCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      backgroudView1_(SupplyViewKit::colourLabel(contentView(), SupplyViewKit::pale())),
      PLLabel_(new AttLabel(backgroudView1_)) {
  setSelectionStyle(SelectionStyle::None);
  PLLabel_->setWordWrap(true);
  PLLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString SupplyCommentCell::textForComment(const QVariantMap &comment) {
  const QString writer = SupplyViewKit::text(comment.value(QStringLiteral("DiscussCRUName")));
  const QString content = SupplyViewKit::text(comment.value(QStringLiteral("discussContent")));
  const QString answered = SupplyCommentCellText::answeredName(comment);
  if (answered.isEmpty()) return writer + u':' + content;
  return writer + QStringLiteral("回复") + answered + u':' + content;
}

// The 40 and 12 taken off in layoutSubviews are the same as here: a text 30 high makes a row of
// 42, whose label gets 30 back. The first term keeps a row for an empty text.
double SupplyCommentCell::cellHeightWithDic(const QVariantMap &comment, double width) {
  const double u = ui::Screen::scaledFor(width);
  const QSizeF size = Util::sizeWithString(textForComment(comment),
                                           QSizeF(width - 40, std::numeric_limits<double>::max()),
                                           SupplyViewKit::font(10 * u));
  return qMax(10 * u + 12, size.height() + 12);
}

void SupplyCommentCell::setPLDic(const QVariantMap &comment) {
  PLDic_ = comment;
  setNeedsLayout();
  layoutIfNeeded();
}

void SupplyCommentCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The pale band fills the row the list measured for this width.
  const double w = width(), h = height();
  backgroudView1_->setGeometry(10, 1, qRound(w - 20), qRound(h - 2));
  PLLabel_->setGeometry(10, 5, qRound(w - 40), qRound(h - 12));
  const QVariantMap &comment = PLDic_;

  const QString writer = SupplyViewKit::text(comment.value(QStringLiteral("DiscussCRUName")));
  const QString answered = SupplyCommentCellText::answeredName(comment);
  QList<std::pair<TextRange, QColor>> colours{{TextRange{0, writer.size()}, SupplyViewKit::nameBlue()}};
  // The 2 is the length of "回复" between the names. In "Ann回复Bob:hi" the second range starts at 5
  // and is 3 long. Changing that word in textForComment means changing this offset.
  if (!answered.isEmpty()) colours.append({TextRange{writer.size() + 2, answered.size()}, SupplyViewKit::nameBlue()});
  PLLabel_->setColouredString(textForComment(comment), SupplyViewKit::font(10 * ui::Screen::scaledFor(w)), colours);
}
