/*
 * Draws circle notices as a full row with picture and text, and as a compact pinned row. In both
 * cells the setter keeps the notice's map, fills the labels and calls setViewsFrame, which
 * layoutSubviews repeats when the row is laid out again. For the full row, heightForNotice and
 * setViewsFrame share contentHeight and firstPictureSize, so the height given to the table follows
 * what is drawn. The fixed gaps are written out in both places and have to be changed together.
 */
#include "NoticePublishCell.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

#include "CircleCellKit.h"
#include "ImageNamed.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "Util.h"
#include "Value.h"

namespace {
// Sizes and fonts scale with the row's width.
double noticeS(double width) { return ui::Screen::scaledFor(width); }

QWidget *noticeBand(QWidget *parent) {
  auto *band = new QWidget(parent);
  // A plain QWidget needs this attribute to paint a style sheet background.
  band->setAttribute(Qt::WA_StyledBackground);
  band->setStyleSheet(QStringLiteral("background:rgb(240,240,240);"));
  return band;
}

// The first picture's display size in a row `width` wide; empty when the
// field names none.
QSizeF firstPictureSize(const QVariantMap &notice, double width) {
  const QVariant field = notice.value(QStringLiteral("yl1"));
  // The default QSizeF is invalid and its height is -1, so callers check for a picture before they
  // add the height. A picture whose size is not known counts as 0 by 0 instead.
  if (Util::getImageUrl(field).isEmpty()) return {};
  const QList<QSizeF> sizes = Util::getImageSize(field, width);
  return sizes.isEmpty() ? QSizeF(0, 0) : sizes.first();
}
}  // namespace

NoticePublishCell::NoticePublishCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent),
      titleLabel_(CircleCellKit::label(contentView(), 14)),
      publisherLabel_(CircleCellKit::label(contentView(), 10, Qt::gray)),
      publishTimeLabel_(CircleCellKit::label(contentView(), 10, Qt::gray)),
      lineLabel_(new QLabel(contentView())),
      noticeImgView_(new ui::ImageView(contentView())),
      noticeContentLabel_(new QLabel(contentView())),
      cellFooterView_(noticeBand(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  lineLabel_->setStyleSheet(QStringLiteral("background:rgb(220,220,220);"));
  noticeImgView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  // Stops QLabel from guessing the format: a notice containing tags shows them as typed.
  noticeContentLabel_->setTextFormat(Qt::PlainText);
  noticeContentLabel_->setWordWrap(true);
  noticeContentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Measures at the font size and width that setViewsFrame gives the label; another value in either
// place would cut the text or leave a gap.
double NoticePublishCell::contentHeight(const QVariantMap &notice, int kind, double width) {
  const double s = noticeS(width), w = width;
  double h = Util::sizeWithString(notice.value(QStringLiteral("Content")), QSizeF(w - 20, 1e7),
                                  CircleCellKit::font(12 * s))
                 .height();
  // A limit, not a fixed height: with s = 1 a text 80 high is cut to 46, while one 20 high stays
  // at 20.
  if (kind == 0) h = std::min(h, 36 * s + 10);
  return h;
}

double NoticePublishCell::heightForNotice(const QVariantMap &notice, int kind, double width) {
  const double s = noticeS(width);
  const double g = contentHeight(notice, kind, width);
  // The picture branch adds the picture's height and 10 more for the gap below it. With s = 1 and
  // a text 46 high, the row is 125 without a picture and 235 with one 100 high.
  if (Util::getImageUrl(notice.value(QStringLiteral("yl1"))).isEmpty()) return 24 * s + g + 55;
  return 24 * s + g + firstPictureSize(notice, width).height() + 65;
}

// Call setCellKind first: it does not lay the row out again, and the kind decides the text height
// computed here.
void NoticePublishCell::setNoticeDic(const QVariantMap &notice) {
  noticeDic_ = notice;
  const QVariant field = notice.value(QStringLiteral("yl1"));
  imageUrls_ = Util::getImageUrl(field);
  imgURL_ = imageUrls_.isEmpty() ? QUrl() : imageUrls_.first();
  titleLabel_->setText(Value::text(notice.value(QStringLiteral("Title"))));
  publisherLabel_->setText(Value::text(notice.value(QStringLiteral("PublisherName"))));
  publishTimeLabel_->setText(Value::text(notice.value(QStringLiteral("PublisherTime"))));
  noticeContentLabel_->setText(Value::text(notice.value(QStringLiteral("Content"))));
  if (imgURL_.isValid()) {
    RemoteImage::setImage(noticeImgView_, imgURL_, ui::Image::named(QStringLiteral("xiangce")));
  } else {
    // The cell may have shown another notice before, so its load is cancelled and its picture
    // cleared rather than left behind this one.
    RemoteImage::cancel(noticeImgView_);
    noticeImgView_->setImage(QImage());
  }
  setViewsFrame();
}

void NoticePublishCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  setViewsFrame();
}

void NoticePublishCell::setViewsFrame() {
  // The row's current width drives everything below, so a call before the table has sized the row
  // is put right by the next layoutSubviews.
  const double w = width(), s = noticeS(w);
  titleLabel_->setFont(CircleCellKit::font(14 * s));
  publisherLabel_->setFont(CircleCellKit::font(10 * s));
  publishTimeLabel_->setFont(CircleCellKit::font(10 * s));
  noticeContentLabel_->setFont(CircleCellKit::font(12 * s));
  publisherNameWidth_ = Util::sizeWithString(noticeDic_.value(QStringLiteral("PublisherName")), QSizeF(1e7, 10 * s),
                                             CircleCellKit::font(10 * s))
                            .width();
  noticeContentHeight_ = contentHeight(noticeDic_, cellKind_, w);
  double y = 10;
  titleLabel_->setGeometry(QRectF(10, y, w - 20, 14 * s).toRect());
  y += 14 * s + 5;
  // Rounded up so that the last glyph is not cut. With w = 320 and a name 60 wide, the time starts
  // at 80 and ends at 310; a very long name leaves it zero width, not a negative one.
  const double nameWidth = std::ceil(publisherNameWidth_);
  publisherLabel_->setGeometry(QRectF(10, y, nameWidth, 10 * s).toRect());
  publishTimeLabel_->setGeometry(QRectF(20 + nameWidth, y, std::max(0.0, w - 30 - nameWidth), 10 * s).toRect());
  y += 10 * s + 10;
  lineLabel_->setGeometry(QRectF(10, y, w - 20, 1).toRect());
  y += 1 + 10;
  // The picture is sized for the row's width each time it is laid out.
  noticeImgSize_ = imageUrls_.isEmpty() ? QSizeF() : firstPictureSize(noticeDic_, w);
  // Only a shown picture moves y, so without one the text follows straight under the rule.
  if (imgURL_.isValid()) {
    noticeImgView_->setGeometry(QRectF(QPointF(10, y), noticeImgSize_).toRect());
    noticeImgView_->show();
    y += noticeImgSize_.height() + 10;
  } else {
    noticeImgView_->hide();
  }
  noticeContentLabel_->setGeometry(QRectF(10, y, w - 20, noticeContentHeight_).toRect());
  y += noticeContentHeight_ + 10;
  // The grey band closes the row: 10 high as designed, ending on the row's
  // last line (rounding put its last line one past the row).
  const int bandTop = qRound(y);
  // The gaps above add up to one point more than the row height allows. With s = 1, a text 46 high
  // and no picture, the band starts at 116 in a row of 125 and gets 9 points. The clamp also keeps
  // the height from going negative in a row that is too short.
  cellFooterView_->setGeometry(0, bandTop, qRound(w), std::clamp(height() - bandTop, 0, 10));
}

TopNoticePublishCell::TopNoticePublishCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent),
      statusLabel_(CircleCellKit::label(contentView(), 14, CircleCellKit::green())),
      noticeTitleLabel_(CircleCellKit::label(contentView(), 14)),
      publisherLabel_(CircleCellKit::label(contentView(), 10, Qt::gray)),
      publishTimeLabel_(CircleCellKit::label(contentView(), 10, Qt::gray)),
      cellFooterView_(noticeBand(contentView())) {
  // The same for every pinned notice, so it is set once here and setTopNoticeDic leaves it alone.
  statusLabel_->setText(QStringLiteral("[置顶]"));
}

void TopNoticePublishCell::setTopNoticeDic(const QVariantMap &notice) {
  topNoticeDic_ = notice;
  noticeTitleLabel_->setText(Value::text(notice.value(QStringLiteral("Title"))));
  publisherLabel_->setText(Value::text(notice.value(QStringLiteral("PublisherName"))));
  publishTimeLabel_->setText(Value::text(notice.value(QStringLiteral("PublisherTime"))));
  setViewsFrame();
}

void TopNoticePublishCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  setViewsFrame();
}

void TopNoticePublishCell::setViewsFrame() {
  const double w = width(), s = noticeS(w);
  // The fonts come first because the mark and the right column are measured from them below.
  statusLabel_->setFont(CircleCellKit::font(14 * s));
  noticeTitleLabel_->setFont(CircleCellKit::font(14 * s));
  publisherLabel_->setFont(CircleCellKit::font(10 * s));
  publishTimeLabel_->setFont(CircleCellKit::font(10 * s));
  const double strip = 20 * s + 25;
  const double line = 14 * s + 4;
  // 28s as designed, or what "[置顶]" takes in this font (Qt measures CJK wider).
  const double mark = std::max(28 * s, std::ceil(QFontMetricsF(statusLabel_->font()).horizontalAdvance(statusLabel_->text())) + 2);
  statusLabel_->setGeometry(QRectF(10, (strip - line) / 2, mark, line).toRect());
  const double titleX = 10 + mark;
  // The publisher and the time reach to 10 before the right edge from the
  // title's end, or further left when their texts need it (a whole time in
  // this font is wider than that column): the title gives way, never them.
  const QFontMetricsF small(publishTimeLabel_->font());
  // One set of metrics serves both texts, since publisher and time use the same font. The wider
  // one decides, with 2 points to spare.
  const double needed = std::ceil(std::max(small.horizontalAdvance(publisherLabel_->text()),
                                           small.horizontalAdvance(publishTimeLabel_->text()))) + 2;
  // With w = 320 and titleX = 50, a need of 120 gives min(210, 190) = 190 and a title 140 wide; a
  // need of 80 gives 210. The outer max stops the column at the title's start, so the title's
  // width never falls below zero.
  const double rightX = std::max(titleX, std::min(titleX + w / 2, w - 10 - needed));
  noticeTitleLabel_->setGeometry(QRectF(titleX, (strip - line) / 2, rightX - titleX, line).toRect());
  publisherLabel_->setGeometry(QRectF(rightX, 10, std::max(0.0, w - 10 - rightX), 10 * s + 2).toRect());
  publishTimeLabel_->setGeometry(QRectF(rightX, 10 + 10 * s + 2 + 5, std::max(0.0, w - 10 - rightX), 10 * s + 2).toRect());
  cellFooterView_->setGeometry(QRectF(0, 10 + 2 * (10 * s + 2) + 5 + 10, w, 5).toRect());
}
