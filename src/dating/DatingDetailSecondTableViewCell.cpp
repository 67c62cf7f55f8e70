/*
 * Shows the head of a dating profile: picture, name, sex sign, phone, card number and monologue,
 * with a follow button for type 2 or an edit button for type 1. The constructor builds the parts
 * with sample contents, setData fills them from a record and keeps that record, and layoutSubviews
 * places the parts that depend on the row's width. A press on the follow button flips it at once
 * and sends the request; the reply then either writes the change into the kept record and tells
 * the delegate, or flips the button back and shows a hint.
 */
#include "DatingDetailSecondTableViewCell.h"

#include <QTextEdit>
#include <algorithm>

#include "Button.h"
#include "DatingHint.h"
#include "DatingReply.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "Value.h"

const QString DatingDetailSecondTableViewCell::kIdentifier = QStringLiteral("DatingDetailSecondTableViewCellIdentifier");
const QString DatingDetailSecondTableViewCell::kFailedHint = QStringLiteral("操作失败");

namespace {
// Plain text format makes Qt show names and other profile texts literally instead of reading them
// as rich text. The parent owns the label.
QLabel *datingSecondLabel(QWidget *parent, const QRectF &frame, const QColor &colour, const QString &text = {}) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(frame.toRect());
  QFont f = label->font();
  f.setPixelSize(14);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  return label;
}
const QColor kSecondDarkGrey(85, 85, 85);
const QColor kSecondGrey(128, 128, 128);
const QColor kSecondLightGrey(170, 170, 170);
}  // namespace

DatingDetailSecondTableViewCell::DatingDetailSecondTableViewCell(const QString &reuseIdentifier, int type,
                                                                 QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent), type_(type) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *box = contentView();
  userHeader_ = new ui::ImageView(box);
  userHeader_->setGeometry(10, 10, 40, 40);
  userHeader_->setCornerRadius(20);
  userHeader_->setImage(ui::Image::named(QStringLiteral("moren")));
  // Sample texts until the profile arrives.
  nameLabel_ = datingSecondLabel(box, {60, 10, 50, 15}, kSecondDarkGrey, QStringLiteral("会员"));
  sexImg_ = new QLabel(box);
  sexImg_->setGeometry(120, 10, 15, 15);
  sexImg_->setScaledContents(true);
  sexImg_->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("nv"), QSize(15, 15))));
  telePhonelabel_ = datingSecondLabel(box, {60, 40, 100, 15}, kSecondGrey, QStringLiteral("暂无电话"));
  // Any other type leaves both pointers null, so the other methods test them before use. The x of
  // 0 is provisional until layoutSubviews runs.
  if (type_ == 2) {
    attentionButton_ = new ui::Button(QRect(0, 10, 60, 22), box);
    attentionButton_->setBackgroundImage(ui::Image::named(QStringLiteral("guanzhu_d")), ui::Button::State::Normal, 0, 0);
    // The selected state is also the follow flag: attentionButtonPressed reads it to choose the
    // direction.
    attentionButton_->setBackgroundImage(ui::Image::named(QStringLiteral("guanzhu_s_d")), ui::Button::State::Selected, 0,
                                         0);
    connect(attentionButton_, &ui::Button::touchUpInside, this, [this] { attentionButtonPressed(); });
  } else if (type_ == 1) {
    editButton_ = new ui::Button(QRect(0, 10, 70, 26), box);
    editButton_->setBackgroundImage(ui::Image::named(QStringLiteral("bianjiziliao")), ui::Button::State::Normal, 0, 0);
    connect(editButton_, &ui::Button::touchUpInside, this, [this] { editButtonPressed(); });
  }
  codeLabel_ = datingSecondLabel(box, {10, 70, 80, 15}, Qt::black, QStringLiteral("证件号码:"));
  codeDetailLabel_ = datingSecondLabel(box, {95, 70, 0, 15}, kSecondLightGrey, QStringLiteral("暂无"));
  myDetailLabel_ = datingSecondLabel(box, {10, 105, 80, 15}, Qt::black, QStringLiteral("我的独白:"));
  myDetailDetailLabel_ = new QTextEdit(box);
  myDetailDetailLabel_->setReadOnly(true);
  myDetailDetailLabel_->setAcceptRichText(false);
  myDetailDetailLabel_->setFrameShape(QFrame::NoFrame);
  myDetailDetailLabel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  myDetailDetailLabel_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the box at y 100 in layoutSubviews, a margin of 4 starts the text at 104, about level
  // with its caption at 105.
  myDetailDetailLabel_->document()->setDocumentMargin(4);
  QFont f = myDetailDetailLabel_->font();
  f.setPixelSize(14);
  myDetailDetailLabel_->setFont(f);
  QPalette pal = myDetailDetailLabel_->palette();
  pal.setColor(QPalette::Text, kSecondLightGrey);
  myDetailDetailLabel_->setPalette(pal);
  myDetailDetailLabel_->setPlainText(QStringLiteral("这个人很懒，什么都没有写。"));
}

// The button and the texts keep to the row's right edge at any width.
void DatingDetailSecondTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int w = width();
  // Each offset is the button's width plus a 20-point gap: at width 320 the follow button spans
  // 240 to 300, the edit button 230 to 300.
  if (attentionButton_) attentionButton_->move(w - 80, 10);
  if (editButton_) editButton_->move(w - 90, 10);
  // The texts run from 95 to 5 points short of the edge; the lower bound of 0 covers rows narrower
  // than 100.
  codeDetailLabel_->setGeometry(95, 70, std::max(0, w - 100), 15);
  myDetailDetailLabel_->setGeometry(95, 100, std::max(0, w - 100), 80);
}

DatingDetailSecondTableViewCell *DatingDetailSecondTableViewCell::initWithStyle(CellStyle, const QString &reuseIdentifier,
                                                                               int type) {
  // The style argument is ignored and no parent is set, so the caller has to place or delete the
  // row.
  return new DatingDetailSecondTableViewCell(reuseIdentifier, type);
}

void DatingDetailSecondTableViewCell::setData(const QVariantMap &data) {
  // Kept because a follow press takes the Id from it and the reply compares against it.
  data_ = data;
  RemoteImage::setImage(userHeader_, DatingProfile::avatarUrl(data), ui::Image::named(QStringLiteral("moren")));
  nameLabel_->setText(Value::text(data.value(QStringLiteral("FullName"))));
  const QString sign = sexSignName(data.value(QStringLiteral("Sex")));
  sexImg_->setPixmap(sign.isEmpty() ? QPixmap() : QPixmap::fromImage(ui::Image::named(sign, QSize(15, 15))));
  sexImg_->setHidden(sign.isEmpty());
  telePhonelabel_->setText(Value::text(data.value(QStringLiteral("Phone"))));
  codeDetailLabel_->setText(Value::str(data.value(QStringLiteral("CardNo"))));
  myDetailDetailLabel_->setPlainText(Value::text(data.value(QStringLiteral("Monologue"))));
  if (attentionButton_) attentionButton_->setSelected(Value::boolValue(data.value(QStringLiteral("IsAttention"))));
}

QString DatingDetailSecondTableViewCell::sexSignName(const QVariant &sex) {
  // A profile that does not say keeps the sign every profile had.
  if (Value::isMissing(sex)) return QStringLiteral("nv");
  // Tested ahead of the switch so that a null or blank value shows no sign and cannot end up in
  // case 0.
  if (Value::isNull(sex) || Value::text(sex).trimmed().isEmpty()) return {};
  switch (Value::longLongValue(sex)) {
    case 1: return QStringLiteral("nan");
    case 0: return QStringLiteral("nv");
    default: return {};
  }
}

void DatingDetailSecondTableViewCell::attentionButtonPressed() {
  const QString id = Value::text(data_.value(QStringLiteral("Id")));
  // A press goes further only if begin accepts this profile's key; the reply handler calls end
  // before it looks at the result, so success and failure both release it.
  if (!attentionButton_ || !following_.begin(QStringLiteral("datingFollow:") + id)) return;
  const bool nowFollowing = !attentionButton_->isSelected();
  attentionButton_->setSelected(nowFollowing);
  if (delegate_) delegate_->attentionButtonPressed();
  // The row may be destroyed before the reply comes; QPointer then turns null, and the handler
  // skips whatever belongs to the row.
  QPointer<DatingDetailSecondTableViewCell> self(this);
  DatingReply::attention(SessionStore::memberId(), id, nowFollowing ? QStringLiteral("0") : QStringLiteral("2"),
                         [self, id, nowFollowing](const QVariant &reply, const WebResponse &, const WebError &error) {
                           if (self) self->following_.end();
                           if (!error.isError() && DatingReply::attentionSucceeded(reply)) {
                             // The record follows the host, so a refilled row keeps the change.
                             if (!self || Value::text(self->data_.value(QStringLiteral("Id"))) != id) return;
                             // Reached only if the row still holds the profile that was pressed;
                             // setData may have put in another one since.
                             self->data_.insert(QStringLiteral("IsAttention"), nowFollowing);
                             if (self->delegate_) self->delegate_->attentionChanged(id, nowFollowing);
                             return;
                           }
                           // Each reply puts back only its own change.
                           if (self && self->attentionButton_) self->attentionButton_->setSelected(!nowFollowing);
                           // Needs no row, so a failure is reported even after the row is gone.
                           datingShowHint(kFailedHint);
                         });
}

void DatingDetailSecondTableViewCell::editButtonPressed() {
  if (delegate_) delegate_->editButtonPressed();
}
