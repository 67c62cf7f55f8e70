/*
 * Lays out one post at fixed coordinates, top to bottom, while the constructor runs. The measured
 * height of the text decides where the parts below it go, so pictures and contact buttons hang
 * from a running offset and the widget's own size is worked out last. That size then shapes the
 * rounded mask in the resize event. A tap hands the host the stored post, or the picture addresses
 * for a picture; the delegate is looked up at the tap, so it can be set after construction.
 * Nothing is rebuilt later: another post needs another callout.
 */
#include "SupplyAndNeedPaoPaoView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>

#include "NSStringNow.h"
#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"
#include "Util.h"
#include "Value.h"

namespace SupplyAndNeedPaoPaoViewLook {
// Plain text format makes markup typed into a post show literally instead of being rendered.
QLabel *label(QWidget *parent, const QRect &frame, double fontSize, const QColor &text) {
  auto *l = new QLabel(parent);
  l->setGeometry(frame);
  l->setFont(SupplyViewKit::font(fontSize));
  l->setTextFormat(Qt::PlainText);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, text);
  l->setPalette(pal);
  return l;
}

SupplyPictureButton *titled(QWidget *parent, const QRect &frame, const QString &title, const QColor &colour) {
  auto *b = new SupplyPictureButton(parent);
  b->setGeometry(frame);
  b->setText(title);
  b->setTitleColor(colour);
  return b;
}

// 240 wide from x 5 leaves the same 5 at the right of the 250 wide callout.
void divider(QWidget *parent, int y) {
  SupplyViewKit::colourLabel(parent, SupplyViewKit::lightGrey())->setGeometry(5, y, 240, 1);
}

// The strip shows its pictures but never scrolls.
class FixedStrip : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  // Hidden scroll bars alone would not stop the wheel: five addresses make the content 275 wide in
  // a strip of 240. Returning true counts the wheel as handled here.
  bool viewportEvent(QEvent *event) override {
    if (event->type() == QEvent::Wheel) return true;
    return QScrollArea::viewportEvent(event);
  }
};
}  // namespace SupplyAndNeedPaoPaoViewLook

SupplyAndNeedPaoPaoView::SupplyAndNeedPaoPaoView(const QVariantMap &post, QWidget *parent)
    : QWidget(parent), data_(post) {
  build();
}

// The order of the steps matters: own_ is set before the buttons and the height that depend on it,
// and y0 must be final before the contact buttons are placed.
void SupplyAndNeedPaoPaoView::build() {
  namespace look = SupplyAndNeedPaoPaoViewLook;
  const bool supply = Value::intValue(data_.value(QStringLiteral("yl1"))) == 1;
  const QColor kind = supply ? SupplyViewKit::green() : SupplyViewKit::red();
  own_ = SupplyViewKit::isOwnId(data_.value(QStringLiteral("CRUID")));

  // 1. Header.
  headerLabel_ = look::label(this, QRect(0, 0, kWidth, 40), 18, Qt::white);
  headerLabel_->setAlignment(Qt::AlignCenter);
  headerLabel_->setAutoFillBackground(true);
  QPalette pal = headerLabel_->palette();
  pal.setColor(QPalette::Window, kind);
  headerLabel_->setPalette(pal);
  headerLabel_->setText(supply ? QStringLiteral("供应详情") : QStringLiteral("需求详情"));

  // 2. Avatar.
  avatarButton_ = new SupplyPictureButton(this);
  avatarButton_->setGeometry(5, 45, 50, 50);
  // Half of the 50 wide side, which makes the picture a circle.
  avatarButton_->setCornerRadius(25);
  avatarButton_->setBorder(2, QColor(128, 128, 128, 102));
  const QVariant head = data_.value(QStringLiteral("HeadImg"));
  if (!SupplyViewKit::isAbsent(head)) {
    avatarButton_->setBackgroundURL(Util::getPerImgUrl(Value::str(head)), QStringLiteral("moren"));
    NSStringNow::saveUserImgURL(head, data_.value(QStringLiteral("CRUID")));
  } else {
    avatarButton_->setBackgroundURL(QUrl(), QStringLiteral("moren"));
  }
  connect(avatarButton_, &QPushButton::clicked, this, &SupplyAndNeedPaoPaoView::imgPressed);

  // 3. Name.
  nameLabel_ = look::label(this, QRect(60, 50, 125, 20), 16, SupplyViewKit::lightGrey());
  nameLabel_->setText(SupplyViewKit::text(data_.value(QStringLiteral("yl3"))));

  // 4, 5. Report (not on one's own post) and place.
  if (!own_) {
    reportButton_ = look::titled(this, QRect(200, 50, 40, 20), QStringLiteral("举报"), SupplyViewKit::red());
    connect(reportButton_, &QPushButton::clicked, this, &SupplyAndNeedPaoPaoView::JBButtonPressed);
  }
  addressButton_ = look::titled(this, QRect(200, 75, 40, 20), QStringLiteral("位置"), SupplyViewKit::darkGrey());
  connect(addressButton_, &QPushButton::clicked, this, &SupplyAndNeedPaoPaoView::AddressButtonPressed);

  // 6. Badges; they do nothing.
  const bool zero = Value::intValue(data_.value(QStringLiteral("Sex"))) == 0;
  const QStringList badgeNames{zero ? QStringLiteral("nan") : QStringLiteral("nv"), QStringLiteral("xinliang"),
                               QStringLiteral("shen"), QStringLiteral("yinpai"), QString()};
  // Five places are made but the last one has no picture and stays hidden, so badgeButtons() still
  // returns five entries.
  for (int i = 0; i < 5; ++i) {
    auto *b = new SupplyPictureButton(this);
    b->setGeometry(60 + 25 * i, 75, 18, 18);
    // Clicks on a badge pass through to the callout instead of being taken by the button.
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (i < 4)
      b->setBackgroundNamed(badgeNames.at(i));
    else
      b->hide();
    badges_.append(b);
  }

  // 7. "更多>>".
  detailButton_ = look::titled(this, QRect(190, 5, 50, 40), QStringLiteral("更多>>"), Qt::white);
  detailButton_->setFont(SupplyViewKit::font(12));
  connect(detailButton_, &QPushButton::clicked, this, &SupplyAndNeedPaoPaoView::detailButtonPressed);

  // 8, 9. Divider and the text.
  look::divider(this, 100);
  const QString text = (supply ? QStringLiteral("供应内容:\n") : QStringLiteral("需求内容:\n")) +
                       SupplyViewKit::text(data_.value(QStringLiteral("Content")));
  const QFont contentFont = SupplyViewKit::font(15);
  // Measured with the same font size and the same width of 230 that the label gets; if one changes
  // alone, the text is cut off or leaves a gap.
  const double hc = NSStringNow::getLengthFromString(text, contentFont, 230).height();
  contentLabel_ = look::label(this, QRect(10, 105, 230, qRound(hc)), 15, SupplyViewKit::lightGrey());
  contentLabel_->setWordWrap(true);
  contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  contentLabel_->setText(text);
  // Five below the text. A text 36 high ends at 141 and gives y0 = 146.
  int y0 = int(105 + hc + 5);

  // 10. Pictures: the entries of the picture field; no strip when none remains.
  const QList<QUrl> addresses = Util::getSupplyImageUrl(data_.value(QStringLiteral("Img")));
  const bool pictures = !addresses.isEmpty();
  if (pictures) {
    strip_ = new look::FixedStrip(this);
    strip_->setGeometry(5, y0 + 5, 240, 55);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget below hands it to the strip, which then owns it and the
    // buttons inside.
    auto *content = new QWidget;
    // Sized for every picture, though only four are shown.
    content->resize(55 * int(addresses.size()), 55);
    for (int i = 0; i < qMin<qsizetype>(addresses.size(), kMaxPictures); ++i) {
      auto *b = new SupplyPictureButton(content);
      b->setGeometry(60 * i, 0, 55, 55);
      b->setTag(i);
      b->setBackgroundURL(addresses.at(i), QStringLiteral("xiangce"));
      // Only addresses that got a button are collected, so the index caught by the click also fits
      // urls_ and pictures_.
      urls_.append(addresses.at(i));
      connect(b, &QPushButton::clicked, this, [this, i] { imgButtonPressed(i); });
      pictures_.append(b);
    }
    strip_->setWidget(content);
    look::divider(this, y0 + 65);
    // Moves the offset past the strip and its divider. With y0 = 146 the strip covers 151 to 206,
    // the divider lies at 211, and the contact buttons start at 213.
    y0 += 62;
  }

  // 11. Contact buttons, not on one's own post.
  if (!own_) {
    // y0 is copied when the lambda is made, so this has to come after the pictures have shifted
    // it.
    auto contact = [this, &kind, y0](int x, const QString &title) {
      SupplyPictureButton *b = look::titled(this, QRect(x, y0 + 5, 80, 30), title, Qt::white);
      b->setCornerRadius(6);
      b->setBackgroundColor(kind);
      return b;
    };
    connectButton_ = contact(160, QStringLiteral("在线联系"));
    connect(connectButton_, &QPushButton::clicked, this, &SupplyAndNeedPaoPaoView::connectButtonPressed);
    callButton_ = contact(70, QStringLiteral("立即致电"));
    // Without a phone value the button exists but is hidden, so on another member's post
    // callButton() is not null even when there is nobody to ring.
    callButton_->setVisible(!SupplyViewKit::isAbsent(data_.value(QStringLiteral("yl2"))));
    connect(callButton_, &QPushButton::clicked, this, &SupplyAndNeedPaoPaoView::buttonPressed);
    // QRect's bottom() is the last row inside the label, hence the + 1 before the gap of 5.
    look::divider(this, contentLabel_->geometry().bottom() + 1 + 5);
  }

  // 12. Height.
  double height = hc - 25 + 180;
  if (pictures) height += 60;
  if (own_) height -= 30;
  resize(kWidth, qRound(height));
}

void SupplyAndNeedPaoPaoView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 12, 12);
  p.fillPath(path, Qt::white);
}

// The white shape from paintEvent lies beneath the children and cannot round them, so the mask
// does. Both use a radius of 12 and must change together. For a callout not yet shown, Qt delivers
// this event on showing.
void SupplyAndNeedPaoPaoView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Rounded corners clip the header and everything else inside.
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 12, 12);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// The profile check comes first, so it is made even while no delegate is set.
void SupplyAndNeedPaoPaoView::imgPressed() {
  if (SupplyViewKit::profileComplete() && delegate_) delegate_->imgButtonPressedWithData(data_);
}

// Reporting does not ask for a complete profile, unlike the avatar, place, detail, chat and call
// handlers.
void SupplyAndNeedPaoPaoView::JBButtonPressed() {
  if (delegate_) delegate_->JBButtonPressed(data_);
}

void SupplyAndNeedPaoPaoView::AddressButtonPressed() {
  if (SupplyViewKit::profileComplete() && delegate_) delegate_->AddressButtonPressed(data_);
}

void SupplyAndNeedPaoPaoView::detailButtonPressed() {
  if (SupplyViewKit::profileComplete() && delegate_) delegate_->showDetailWithData(data_);
}

// Opening a picture also works without a complete profile. The host receives the whole list with
// the index, at most four addresses.
void SupplyAndNeedPaoPaoView::imgButtonPressed(int index) {
  if (delegate_) delegate_->showImgWithURLArray(urls_, index);
}

void SupplyAndNeedPaoPaoView::connectButtonPressed() {
  if (SupplyViewKit::profileComplete() && delegate_) delegate_->connectWithSomeBodyData(data_);
}

void SupplyAndNeedPaoPaoView::buttonPressed() {
  if (SupplyViewKit::profileComplete() && delegate_) delegate_->didClickCallButtonWithData(data_);
}
