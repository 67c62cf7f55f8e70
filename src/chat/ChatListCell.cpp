#include "ChatListCell.h"

#include <QFontMetrics>
#include <QLabel>

#include "AvatarLookup.h"
#include "Clock.h"
#include "ImageView.h"
#include "NSStringNow.h"
#include "Screen.h"
#include "UIImageViewHeadImage.h"
#include "UILabelPrase.h"

namespace {
QFont chatListCellFont(const QFont &base, int pixelSize) {
  QFont f(base);
  f.setPixelSize(pixelSize);
  return f;
}

// The digest is one line: line breaks read as blanks, and what does not fit
// ends in "…" rather than wrapping out of the label's height.
QString chatListDigestLine(const QString &text, const QFontMetrics &metrics, int width) {
  QString line = text;
  for (QChar &c : line)
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  return metrics.elidedText(line, Qt::ElideRight, width);
}
const char kChatListBadgeStyle[] = "background: red; color: white; border-radius: 10px;";
}  // namespace

ChatListCell::ChatListCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  timeLabel_ = new QLabel(contentView());
  timeLabel_->setFont(chatListCellFont(timeLabel_->font(), 13));
  timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  timeLabel_->setStyleSheet(QStringLiteral("background: transparent; color: #888888;"));

  unreadLabel_ = new QLabel(contentView());
  unreadLabel_->setGeometry(45, 0, 20, 20);
  unreadLabel_->setAlignment(Qt::AlignCenter);
  unreadLabel_->setFont(chatListCellFont(unreadLabel_->font(), 11));
  unreadLabel_->setStyleSheet(QString::fromLatin1(kChatListBadgeStyle));

  detailLabel_ = new QLabel(contentView());
  detailLabel_->setFont(chatListCellFont(detailLabel_->font(), 15));
  detailLabel_->setStyleSheet(QStringLiteral("background: transparent; color: #aaaaaa;"));
  detailLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  detailLabel_->setWordWrap(false);
  detailLabel_->setTextFormat(Qt::PlainText);

  textLabel()->setStyleSheet(QStringLiteral("background: transparent;"));
  textLabel()->setFont(chatListCellFont(textLabel()->font(), 16));

  lineView_ = new QWidget(contentView());
  lineView_->setStyleSheet(QStringLiteral("background: rgba(207,210,213,178);"));

  headerView_ = new ui::ImageView(contentView());
  headerView_->resize(50, 50);
  headerView_->setCornerRadius(25);
  headerView_->setStyleSheet(QStringLiteral("border: 2px solid rgba(128,128,128,128); border-radius: 25px;"));
}

int ChatListCell::unreadFontSize(qint64 count) {
  if (count >= 1 && count <= 8) return 13;
  if (count >= 10 && count <= 98) return 12;
  return 10;  // 9, and 99 or more
}

void ChatListCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The avatar and the name are put on the views (and looked up) only when
  // what they would show changed: a row refilled or laid out again in a burst
  // of messages keeps its picture instead of flashing the placeholder and
  // repainting it. The cached name and picture path are part of what is
  // shown, so another view's answer still reaches this row; a lookup that is
  // older than a refused answer stands is asked again, so a failed one is
  // retried as before.
  const QString avatarId = placeholderAvatar_ ? QString() : (nameAsGiven_ ? chatter_ : name_);
  const bool memberAvatar = UIImageViewHeadImage::isMemberId(avatarId);
  const ShownAvatar avatar{placeholderAvatar_, avatarId, placeholderImage_.cacheKey(),
                           placeholderAvatar_ ? QString()
                           : memberAvatar     ? NSStringNow::imgURLForCRUID(avatarId)
                                              : NSStringNow::groupImgURLForCRUID(avatarId)};
  const ShownName shownName{nameAsGiven_, name_,
                            !nameAsGiven_ && UIImageViewHeadImage::isMemberId(name_)
                                ? NSStringNow::userNameForCRUID(name_)
                                : QString()};
  const double now = Clock::instance().now();
  const bool askAgain = now - lookedUpAt_ >= AvatarLookup::kRefusedFreshSeconds || now < lookedUpAt_;
  if (askAgain || !shownAvatar_ || *shownAvatar_ != avatar) {
    if (placeholderAvatar_)
      UIImageViewHeadImage::placeholderOnly(headerView_, placeholderImage_);
    else
      UIImageViewHeadImage::imageWithUsername(headerView_, avatarId, placeholderImage_);
    shownAvatar_ = avatar;
  }
  // The time at the row's right edge, the digest and the line as wide as
  // the row is now (a row made at another width is reused here).
  const int W = width();
  headerView_->setGeometry(10, 7, 50, 50);
  timeLabel_->setGeometry(W - 90, 7, 80, 16);
  detailLabel_->setGeometry(65, 30, int(230 * ui::Screen::scaledFor(W)), 20);

  if (askAgain || !shownName_ || *shownName_ != shownName) {
    if (nameAsGiven_)
      UILabelPrase::setGivenName(textLabel(), name_);
    else
      UILabelPrase::setTextWithUsername(textLabel(), name_);
    shownName_ = shownName;
  }
  if (askAgain) lookedUpAt_ = now;
  textLabel()->setGeometry(65, 7, 175, 20);
  if (textLabel()->font().pixelSize() != 15) textLabel()->setFont(chatListCellFont(textLabel()->font(), 15));

  const int detailWidth = detailLabel_->width();
  if (detailMsg_ != digestOf_ || detailWidth != digestWidth_ || !digestShown_) {
    detailLabel_->setText(chatListDigestLine(detailMsg_, detailLabel_->fontMetrics(), detailWidth));
    digestOf_ = detailMsg_;
    digestWidth_ = detailWidth;
    digestShown_ = true;
  }
  timeLabel_->setText(time_);

  if (unreadCount_ < 1) {
    unreadLabel_->hide();
  } else {
    const int unreadSize = unreadFontSize(unreadCount_);
    if (unreadLabel_->font().pixelSize() != unreadSize)
      unreadLabel_->setFont(chatListCellFont(unreadLabel_->font(), unreadSize));
    unreadLabel_->show();
    unreadLabel_->raise();
    unreadLabel_->setText(QString::number(unreadCount_));
  }

  lineView_->setGeometry(0, contentView()->height() - 1, W, 1);
}

void ChatListCell::keepBadgeRed() {
  // Set again only when it was changed: each setting parses the sheet and
  // restyles the badge, and every reuse of a cell in a burst comes here.
  const QString style = QString::fromLatin1(kChatListBadgeStyle);
  if (!unreadLabel_->isHidden() && unreadLabel_->styleSheet() != style) unreadLabel_->setStyleSheet(style);
}

void ChatListCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  keepBadgeRed();
}

void ChatListCell::setHighlighted(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlighted(highlighted, animated);
  keepBadgeRed();
}
