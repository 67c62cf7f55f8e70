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
QPushButton *headerImageButton(QWidget *parent, const QRect &frame, const QString &image) {
  auto *b = new QPushButton(parent);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  b->setGeometry(frame);
  b->setIconSize(frame.size());
  b->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(image, frame.size() * 2))));
  return b;
}
}  // namespace

IntoCircleHeaderCell::IntoCircleHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  const double W = ui::Screen::width();
  const double u = W / 320;
  const int side = qRound(60 * u);
  circleIconBtn_ = new CircleCellKit::RoundIconButton(contentView());
  circleIconBtn_->setGeometry(10, 10, side, side);
  const int right = 10 + side;
  circleNameLabel_ = CircleCellKit::label(contentView(), 14 * u);
  circleNameLabel_->setGeometry(right + 10, 10 - 2, qRound(W - right - 20), qRound(16 * u));

  const QFont countFont = CircleCellKit::font(12 * u);
  const double sampleWidth =
      Util::sizeWithString(QStringLiteral("成员 %1").arg(QStringLiteral("123")), QSizeF(W, 1000), countFont).width();
  const int countsTop = circleNameLabel_->geometry().bottom() + 1 + 5;
  circleMemberLabel_ = new AttLabel(QRect(right + 10, countsTop, qCeil(sampleWidth), qRound(12 * u)), contentView());
  const int memberRight = circleMemberLabel_->geometry().right() + 1;
  shuoshuoSumLabel_ =
      new AttLabel(QRect(memberRight + 10, countsTop, qRound(W - 10 - memberRight), qRound(12 * u)), contentView());
  circleMemberLabel_->setFont(countFont);
  shuoshuoSumLabel_->setFont(countFont);

  const int buttonsTop = circleMemberLabel_->geometry().bottom() + 1 + 5;
  const QSize buttonSize(qRound(80 * u), qRound(24 * u));
  noticeButton_ = headerImageButton(contentView(), QRect(QPoint(right + 10, buttonsTop), buttonSize),
                                    QStringLiteral("gonggao-1"));
  picturesButton_ = headerImageButton(
      contentView(), QRect(QPoint(noticeButton_->geometry().right() + 1 + 10, buttonsTop), buttonSize),
      QStringLiteral("xiangce-1"));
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
  RemoteImage::setButtonBackground(circleIconBtn_, icon, ui::Image::named(QStringLiteral("morenqun")));
  const double u = ui::Screen::width() / 320;
  const QFont font = CircleCellKit::font(12 * u);
  // The number after the three-character prefix ("成员 ", "贴数 ") is green.
  circleMemberLabel_->setAttString(memberSum_, font, CircleCellKit::green(),
                                   TextRange{3, qMax<qint64>(0, memberSum_.size() - 3)});
  shuoshuoSumLabel_->setAttString(shuoShuoSum_, font, CircleCellKit::green(),
                                  TextRange{3, qMax<qint64>(0, shuoShuoSum_.size() - 3)});
}
