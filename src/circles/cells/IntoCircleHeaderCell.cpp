/*
 * Turns one tags string into a circle's member count, post count and avatar, and lays them out
 * beside the name and two buttons. setIntoCircleStr parses and keeps the texts, and showCounts
 * draws the kept ones; layout calls it as well, because the count font depends on the width. The
 * frames form a chain: the name's bottom places the counts, and theirs places the buttons, so
 * layoutSubviews has to set them in that order.
 */
#include "IntoCircleHeaderCell.h"

#include <QLabel>
#include <QPushButton>
#include <QtMath>

#include "AttLabel.h"
#include "CircleCellKit.h"
#include "CircleTagsString.h"
#include "ImageNamed.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "Util.h"

namespace {
QPushButton *headerImageButton(QWidget *parent) {
  auto *b = new QPushButton(parent);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  return b;
}
void placeImageButton(QPushButton *b, const QRect &frame, const QString &image) {
  // The old size is compared before setGeometry overwrites it, so a layout that leaves the size
  // alone doesn't load the image again. The size asked for is twice the frame's, 160 x 48 for 80 x
  // 24.
  if (b->size() != frame.size())
    b->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(image, frame.size() * 2))));
  b->setGeometry(frame);
  b->setIconSize(frame.size());
}
}  // namespace

IntoCircleHeaderCell::IntoCircleHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  circleIconBtn_ = new CircleCellKit::RoundIconButton(contentView());
  circleNameLabel_ = CircleCellKit::label(contentView(), 14);
  circleMemberLabel_ = new AttLabel(QRect(), contentView());
  shuoshuoSumLabel_ = new AttLabel(QRect(), contentView());
  noticeButton_ = headerImageButton(contentView());
  picturesButton_ = headerImageButton(contentView());
  // The delegate and the circle id are read at the moment of the click, so either may be set or
  // changed after construction, and a click without a delegate does nothing.
  QObject::connect(noticeButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->noticeButtonPressedWithCircleId(circleId_);
  });
  QObject::connect(picturesButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->picturesButtonPressedWithCircleId(circleId_);
  });
  RemoteImage::setButtonBackground(circleIconBtn_, QUrl(), ui::Image::named(QStringLiteral("morenqun")));
  // Only the two buttons act on their own; a tap anywhere else on the head,
  // its avatar and counts included, is the row's and opens the circle's page.
  for (QWidget *w : std::initializer_list<QWidget *>{circleIconBtn_, circleNameLabel_, circleMemberLabel_, shuoshuoSumLabel_})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The avatar's side plus 10 above and 10 below: 80 at scale 1.
double IntoCircleHeaderCell::heightForWidth(double width) { return 60 * ui::Screen::scaledFor(width) + 20; }

// Sizes and fonts scale with the row's own width (the designed sizes at
// 320); each text's frame holds its font's line.
void IntoCircleHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double W = width();
  const double u = ui::Screen::scaledFor(W);
  const int side = qRound(60 * u);
  circleIconBtn_->setGeometry(10, 10, side, side);
  const int right = 10 + side;
  circleNameLabel_->setFont(CircleCellKit::font(14 * u));
  circleNameLabel_->setGeometry(right + 10, 10 - 2, qRound(W - right - 20),
                                qRound(ui::Screen::atLeastLine(16 * u, circleNameLabel_->font())));

  const QFont countFont = CircleCellKit::font(12 * u);
  // The width comes from a three-digit sample and not from the count itself, so the post count
  // starts at the same place whatever the member number is.
  const double sampleWidth =
      Util::sizeWithString(QStringLiteral("成员 %1").arg(QStringLiteral("123")), QSizeF(W, 1000), countFont).width();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 5: a
  // name at 8 and 19 high has its bottom at 26, and the counts start at 32. The same holds for
  // right() below.
  const int countsTop = circleNameLabel_->geometry().bottom() + 1 + 5;
  const int countsHigh = qRound(ui::Screen::atLeastLine(12 * u, countFont));
  circleMemberLabel_->setGeometry(right + 10, countsTop, qCeil(sampleWidth), countsHigh);
  const int memberRight = circleMemberLabel_->geometry().right() + 1;
  // Starting 10 after the member label, this width reaches the row's right edge: with memberRight
  // at 150 and W at 320 the label runs from 160 for 160.
  shuoshuoSumLabel_->setGeometry(memberRight + 10, countsTop, qRound(W - 10 - memberRight), countsHigh);
  showCounts();

  const int buttonsTop = circleMemberLabel_->geometry().bottom() + 1 + 5;
  const QSize buttonSize(qRound(80 * u), qRound(24 * u));
  placeImageButton(noticeButton_, QRect(QPoint(right + 10, buttonsTop), buttonSize), QStringLiteral("gonggao-1"));
  placeImageButton(picturesButton_,
                   QRect(QPoint(noticeButton_->geometry().right() + 1 + 10, buttonsTop), buttonSize),
                   QStringLiteral("xiangce-1"));
}

IntoCircleHeaderCell *IntoCircleHeaderCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new IntoCircleHeaderCell(style, reuseIdentifier);
}

void IntoCircleHeaderCell::setCircleName(const QString &name) {
  circleName_ = name;
  circleNameLabel_->setText(name);
}

void IntoCircleHeaderCell::setIntoCircleStr(const QString &tags) {
  intoCircleStr_ = tags;
  memberSum_ = CircleTagsString::memberText(tags);
  shuoShuoSum_ = CircleTagsString::postText(tags);
  const QUrl icon = CircleTagsString::avatarUrl(tags);
  circleIconStr_ = icon.toString();
  // Each new tags string sets the avatar again, so a reused row doesn't keep the address of the
  // circle it showed before.
  RemoteImage::setButtonBackground(circleIconBtn_, icon, ui::Image::named(QStringLiteral("morenqun")));
  showCounts();
}

// The font is worked out again from the current width on each call, so texts that arrive between
// two layouts get the size the last layout used for the same width.
void IntoCircleHeaderCell::showCounts() {
  const QFont font = CircleCellKit::font(12 * ui::Screen::scaledFor(width()));
  circleMemberLabel_->setFont(font);
  shuoshuoSumLabel_->setFont(font);
  // The number after the three-character prefix ("成员 ", "贴数 ") is green.
  circleMemberLabel_->setAttString(memberSum_, font, CircleCellKit::green(),
                                   TextRange{3, qMax<qint64>(0, memberSum_.size() - 3)});
  // "贴数 45" has five characters, so the range is 3 with a length of 2, the "45". A text shorter
  // than the prefix, such as an empty one before any tags are set, gives a length of 0 instead of
  // a negative one.
  shuoshuoSumLabel_->setAttString(shuoShuoSum_, font, CircleCellKit::green(),
                                  TextRange{3, qMax<qint64>(0, shuoShuoSum_.size() - 3)});
}
