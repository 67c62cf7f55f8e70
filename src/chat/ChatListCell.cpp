#include "ChatListCell.h"

#include <QFontMetrics>
#include <QLabel>

#include "FitScreen.h"
#include "ImageView.h"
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
  const double screenWidth = ui::Screen::width();
  timeLabel_ = new QLabel(contentView());
  timeLabel_->setGeometry(int(screenWidth - 90), 7, 80, 16);
  timeLabel_->setFont(chatListCellFont(timeLabel_->font(), 13));
  timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  timeLabel_->setStyleSheet(QStringLiteral("background: transparent; color: #888888;"));

  unreadLabel_ = new QLabel(contentView());
  unreadLabel_->setGeometry(45, 0, 20, 20);
  unreadLabel_->setAlignment(Qt::AlignCenter);
  unreadLabel_->setFont(chatListCellFont(unreadLabel_->font(), 11));
  unreadLabel_->setStyleSheet(QString::fromLatin1(kChatListBadgeStyle));

  detailLabel_ = new QLabel(contentView());
  detailLabel_->setGeometry(65, 30, int(FitScreen::floatFromIphone5Float(230)), 20);
  detailLabel_->setFont(chatListCellFont(detailLabel_->font(), 15));
  detailLabel_->setStyleSheet(QStringLiteral("background: transparent; color: #aaaaaa;"));
  detailLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  detailLabel_->setWordWrap(false);
  detailLabel_->setTextFormat(Qt::PlainText);

  textLabel()->setStyleSheet(QStringLiteral("background: transparent;"));
  textLabel()->setFont(chatListCellFont(textLabel()->font(), 16));

  lineView_ = new QWidget(contentView());
  lineView_->setGeometry(0, 0, int(screenWidth), 1);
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
  if (placeholderAvatar_)
    UIImageViewHeadImage::placeholderOnly(headerView_, placeholderImage_);
  else
    UIImageViewHeadImage::imageWithUsername(headerView_, nameAsGiven_ ? chatter_ : name_, placeholderImage_);
  headerView_->setGeometry(10, 7, 50, 50);

  if (nameAsGiven_)
    UILabelPrase::setGivenName(textLabel(), name_);
  else
    UILabelPrase::setTextWithUsername(textLabel(), name_);
  textLabel()->setGeometry(65, 7, 175, 20);
  textLabel()->setFont(chatListCellFont(textLabel()->font(), 15));

  detailLabel_->setText(chatListDigestLine(detailMsg_, detailLabel_->fontMetrics(), detailLabel_->width()));
  timeLabel_->setText(time_);

  if (unreadCount_ < 1) {
    unreadLabel_->hide();
  } else {
    unreadLabel_->setFont(chatListCellFont(unreadLabel_->font(), unreadFontSize(unreadCount_)));
    unreadLabel_->show();
    unreadLabel_->raise();
    unreadLabel_->setText(QString::number(unreadCount_));
  }

  const QRect line = lineView_->geometry();
  lineView_->setGeometry(line.x(), contentView()->height() - 1, line.width(), line.height());
}

void ChatListCell::keepBadgeRed() {
  if (!unreadLabel_->isHidden()) unreadLabel_->setStyleSheet(QString::fromLatin1(kChatListBadgeStyle));
}

void ChatListCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  keepBadgeRed();
}

void ChatListCell::setHighlighted(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlighted(highlighted, animated);
  keepBadgeRed();
}
