/*
 * Asks the server for one circle's record by its id, draws it as a scrolling card and lets the
 * user ask to join, report the circle or go on to its creator and members. The id has to be set
 * before viewDidLoad, which sets up the scroll area and then sends the first request. An accepted
 * reply is kept in info_ and handed to initUI, where buildContent makes the widgets and
 * placeContent positions them for a width. A join notice fetches the record again and goes through
 * initUI once more, so the widgets under content_ and joinBar_ are replaced each time and pointers
 * to them must not be kept across a reload. When only the width changes, placeContent runs alone
 * on the existing widgets.
 */
#include "CircleDetailViewViewController.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QtMath>

#include "ApiHttpClient.h"
#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "BlankText.h"
#include "CircleCellKit.h"
#include "CircleItemsViewController.h"
#include "CirclePageLoad.h"
#include "ReportSheet.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "JsonText.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "PageScroll.h"
#include "RemoteImage.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertControllerShow.h"
#include "UIImageViewHeadImage.h"
#include "Util.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WebError.h"
#include "WebResponse.h"

namespace {
constexpr int kJoinBarHeight = 50;
// Values of "Result" in the join reply that handleJoin answers with a hint of their own: this one
// means the limit of 10 circles is reached, the next that the request is still under examination.
constexpr int kJoinLimitResult = 22;
constexpr int kJoinPendingResult = -21;
// Dynamic property that marks a widget as a tappable block. eventFilter only asks whether it is
// set, so 0 counts as well; which action runs is decided by comparing the widget's pointer.
const char *const kCardBlockAction = "cardBlockAction";

const QColor kCardGreen(12, 176, 50);
const QColor kCardDarkGrey(85, 85, 85);

QFont cardFont(double size) { return CircleCellKit::font(size); }

// Makes a text label for the card. Plain text format keeps markup in a circle's name or
// introduction from being rendered, and the label lets mouse events through so that a tap on it
// reaches the block underneath, where the event filter sits.
QLabel *cardLabel(QWidget *parent, const QString &text, double size, const QColor &color,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto *l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(cardFont(size));
  l->setText(text);
  l->setAlignment(align);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

QWidget *cardGreyLine(QWidget *parent) {
  auto *line = new QWidget(parent);
  line->setStyleSheet(QStringLiteral("background:rgb(220,220,220);"));
  return line;
}

// A white block whose tap runs an action (the creator and members blocks).
QWidget *cardBlock(QWidget *parent, const QRect &frame, QObject *filter) {
  auto *block = new QWidget(parent);
  block->setGeometry(frame);
  block->setAttribute(Qt::WA_StyledBackground);
  block->setStyleSheet(QStringLiteral("background:white;"));
  block->installEventFilter(filter);
  return block;
}

// Half the frame's width as corner radius turns a square frame into a circle: 40 wide gives 20.
// Mouse events pass through, so tapping a face counts as tapping its block.
CircleCellKit::RingedAvatar *cardMemberAvatar(QWidget *parent, const QRect &frame, const QVariant &cruid) {
  auto *avatar = new CircleCellKit::RingedAvatar(parent);
  avatar->setGeometry(frame);
  avatar->setCornerRadius(frame.width() / 2.0);
  avatar->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  UIImageViewHeadImage::imageWithUsername(avatar, Value::text(cruid), ui::Image::named(QStringLiteral("moren")));
  return avatar;
}
}  // namespace

CircleDetailViewViewController::CircleDetailViewViewController(QObject *parent)
    : BaseRootViewController(parent), report_(this, this) {
  // The content starts below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
  // The row picked in the report table is later checked against this same list, so it must be
  // filled before a report can be sent.
  report_.setReasons(ReportRequest::reasons());
}

CircleDetailViewViewController *CircleDetailViewViewController::initWithCircleID(const QString &circleID) {
  auto *page = new CircleDetailViewViewController;
  page->circleID_ = circleID;
  return page;
}

// Takes 10 off each side of `width` before wrapping, matching the card's margins: on a page 320
// wide the text wraps at 300. The height is in effect unlimited, so long text is measured in full.
QSizeF CircleDetailViewViewController::getLengthFromString(const QString &text, const QFont &font, double width) {
  return Util::sizeWithString(text, QSizeF(width - 20, QWIDGETSIZE_MAX), font);
}

void CircleDetailViewViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子详情"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
  // The callbacks below can run after the page has been destroyed; the QPointer then reads null
  // and they do nothing.
  QPointer<CircleDetailViewViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("sanheng"), QSize(22, 22)))),
      ui::BarButtonItem::Style::Plain, [self] {
        if (self) self->barButtonItemPressed();
      }));

  scrollView_ = new QScrollArea(view());
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setStyleSheet(QStringLiteral("QScrollArea{background:rgba(230,230,230,178);}"));
  scrollView_->viewport()->setStyleSheet(QStringLiteral("background:rgba(230,230,230,178);"));
  PageScroll::dragScroll(scrollView_);
  scrollView_->show();

  backgroundView();
  reportTable();
  initData();
  // The decision on the member's request, or another member's joining, turns
  // the button and the counts without reopening the card.
  joinNotice_ = std::make_unique<CircleJoinNotice>([self](const QString &circleId) {
    if (self && self->content_ && (circleId.isEmpty() || circleId == self->circleID_)) self->reloadQuietly();
  });
}

// Sends the same request as initData but straight through the HTTP client, so neither the status
// text nor the failure handling of CirclePageLoad takes part. A good reply rebuilds the whole
// card.
void CircleDetailViewViewController::reloadQuietly() {
  QPointer<CircleDetailViewViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetMyCircleDetailsByID"), QVariantMap{{QStringLiteral("id"), circleID_}},
      [self](const QVariant &reply, const WebResponse &, const WebError &) {
        if (!self) return;
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        // This test has to come before the one on "Result": a reply that is no map says nothing
        // about the circle and must not be taken for a refusal.
        if (!Value::isMap(reply)) return;  // no answer: the card stays as it was
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1 || !Value::isMap(data)) {
          // The host refuses the circle now (dissolved, or closed to the member): say its word
          // and leave the card, which shows a circle that is no longer there for him.
          const QString refusal = Value::text(reply.toMap().value(QStringLiteral("Message")));
          // Without a message there is nothing to tell the user, so the card stays.
          if (!refusal.isEmpty()) self->leaveGoneCircle(refusal);
          return;
        }
        self->info_ = data.toMap();
        self->initUI();
      });
}

void CircleDetailViewViewController::leaveGoneCircle(const QString &message) {
  // Several notices may each bring back a refusal; the flag lets only the first one show the alert
  // and leave the page.
  if (goneShown_) return;
  goneShown_ = true;
  QPointer<CircleDetailViewViewController> self(this);
  UIAlertControllerShow::showWithMessage(message, this, [self] {
    ui::NavigationController *nav = self ? self->navigationController() : nullptr;
    if (!nav) return;
    // Back to the page the card was opened from: a page opened from the card
    // (the creator's, 圈子成员) goes with it, not in its place.
    const QList<ui::ViewController *> stack = nav->viewControllers();
    // The position is looked up when the alert is answered, as the stack may have changed by then.
    // With the stack search, card, creator the card is at 1, so popping to index 0 removes both
    // the card and the creator's page. If the card is the root, only the pages above it go; if it
    // is no longer in the stack, nothing is popped.
    const qsizetype at = stack.indexOf(self.data());
    if (at > 0) nav->popToViewController(stack.at(at - 1), true);
    else if (at == 0) nav->popToViewController(self.data(), true);
  });
}

// ---- loading ----

void CircleDetailViewViewController::initData() {
  CirclePageLoad::post(this, QStringLiteral("API/GetMyCircleDetailsByID"), QVariantMap{{QStringLiteral("id"), circleID_}},
                       [this](const QVariant &reply) { handleDetail(reply); });
}

// The status text is hidden first, on success and failure alike. A reply counts only if it is a
// map with "Result" of at least 1 and a map in "Data"; otherwise info_ keeps its old value and no
// card is built.
void CircleDetailViewViewController::handleDetail(const QVariant &reply) {
  ui::StatusHud::hideStatus();
  const QVariantMap map = reply.toMap();
  const QVariant data = map.value(QStringLiteral("Data"));
  if (!Value::isMap(reply) || Value::longLongValue(map.value(QStringLiteral("Result"))) < 1 || !Value::isMap(data)) {
    CirclePageLoad::failed(this);
    return;
  }
  info_ = data.toMap();
  initUI();
}

QLabel *CircleDetailViewViewController::getALabel() {
  auto *chip = new QLabel(content_);
  chip->setTextFormat(Qt::PlainText);
  chip->setFont(cardFont(12));
  chip->setAlignment(Qt::AlignCenter);
  chip->setStyleSheet(QStringLiteral("background:rgb(135,185,233);color:white;border-radius:2px;"));
  return chip;
}

// The arrow is an image view handed out as a QLabel. It ignores the mouse so that a tap on it
// still opens its block.
QLabel *CircleDetailViewViewController::getAJianTou(QWidget *parent) {
  auto *arrow = new ui::ImageView(parent);
  arrow->setImage(ui::Image::named(QStringLiteral("jiantou")));
  arrow->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  return arrow;
}

// Shows info_ from scratch and may run again after each reload. The order matters: the content
// must exist before it is placed, and selectedTitle_ must be set before the button is styled,
// because the button takes its text from it.
void CircleDetailViewViewController::initUI() {
  setTitle(Value::text(info_.value(QStringLiteral("qName"))));
  const bool joined = buildContent();
  placeContent(view()->width());

  // The join bar stays on the page's bottom edge.
  delete joinBar_;
  joinBar_ = new QWidget(view());
  joinBar_->setAttribute(Qt::WA_StyledBackground);
  joinBar_->setStyleSheet(QStringLiteral("background:white;"));
  joinButton_ = new QPushButton(joinBar_);
  joinButton_->setFont(cardFont(15));
  QPointer<CircleDetailViewViewController> self(this);
  connect(joinButton_, &QPushButton::clicked, this, [self] {
    if (self) self->joinCircleWithID(self->joinButton_);
  });
  // A member sees "已加入" at once. For anyone else the button starts green and this title waits
  // until handleJoin turns the button grey.
  selectedTitle_ = joined ? QStringLiteral("已加入") : QStringLiteral("已发送申请");
  setSelectedWithButton(joinButton_, joined);
  joinBar_->show();
  // Called directly because the new bar has no geometry yet and the scroll area must give up the
  // 50 pixels it takes.
  viewDidLayoutSubviews();
  // The new join bar lies on top of its older siblings, so the report sheet has to be raised above
  // it again.
  report_.raise();
}

// Makes the widgets from info_, leaving most positions to placeContent, and returns whether the
// user's own id is in the member list.
bool CircleDetailViewViewController::buildContent() {
  // All the card's labels and blocks are children of content_ and die with it. The lists hold raw
  // pointers to them, so they must be emptied here before anything reads them.
  delete content_;
  chips_.clear();
  allChips_.clear();
  memberAvatars_.clear();
  allAvatars_.clear();
  content_ = new QWidget;
  content_->setAttribute(Qt::WA_StyledBackground);
  content_->setStyleSheet(QStringLiteral("background:transparent;"));

  // Header: picture, name, number, creation time between two thin lines.
  picture_ = new ui::ImageView(content_);
  picture_->setCornerRadius(6);
  picture_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  // Without a picture path the placeholder alone: no request for "<null>" or the host's root.
  const QString headerImg = Value::text(info_.value(QStringLiteral("HeaderImg")));
  if (headerImg.isEmpty()) picture_->setImage(ui::Image::named(QStringLiteral("morenqun")));
  else
    RemoteImage::setImage(picture_, HostConfig::apiHost() + headerImg, ui::Image::named(QStringLiteral("morenqun")));
  nameLabel_ = cardLabel(content_, Value::text(info_.value(QStringLiteral("qName"))), 16, Qt::black, Qt::AlignCenter);
  const QString qzID = Value::text(info_.value(QStringLiteral("qzID")));
  numberLabel_ = cardLabel(content_,
                           qzID.isEmpty() ? QStringLiteral("圈子ID暂时木有") : QStringLiteral("圈子ID:%1").arg(qzID),
                           14, kCardDarkGrey, Qt::AlignCenter);
  lines_ = {cardGreyLine(content_), cardGreyLine(content_)};
  timeLabel_ = cardLabel(content_, QStringLiteral("创建时间:%1").arg(Value::text(info_.value(QStringLiteral("createTime")))),
                         14, kCardDarkGrey);

  // Tag chips, each measured as the page's width allows when placed.
  const QVariant bq = info_.value(QStringLiteral("bq"));
  // A null or missing "bq" gives the single chip "无"; otherwise the text is cut at the commas, so
  // "a,b" makes two chips.
  const QStringList tags = Value::isNull(bq) || Value::isMissing(bq) ? QStringList{QStringLiteral("无")}
                                                                      : Value::str(bq).split(QLatin1Char(','));
  for (const QString &tag : tags) {
    QLabel *chip = getALabel();
    chip->setText(tag);
    allChips_ << chip;
  }

  // Introduction; one of blanks (an older copy sent them as typed) is none.
  QString remark = Value::text(info_.value(QStringLiteral("remark")));
  if (isBlankText(remark)) remark.clear();
  intro_ = cardBlock(content_, QRect(), this);
  intro_->setProperty(kCardBlockAction, 0);
  introTitle_ = cardLabel(intro_, QStringLiteral("圈子介绍"), 15, Qt::black);
  remarkLabel_ = cardLabel(intro_, remark, 12, CircleCellKit::lightGrey(), Qt::AlignLeft | Qt::AlignTop);
  remarkLabel_->setWordWrap(true);

  // Creator.
  creatorBlock_ = cardBlock(content_, QRect(), this);
  creatorBlock_->setProperty(kCardBlockAction, 1);
  cardLabel(creatorBlock_, QStringLiteral("创建者"), 15, Qt::black)->setGeometry(10, 5, 100, 22);
  creatorArrow_ = getAJianTou(creatorBlock_);
  cardMemberAvatar(creatorBlock_, QRect(10, 30, 40, 40), info_.value(QStringLiteral("cruid")));
  cardLabel(creatorBlock_, Value::text(info_.value(QStringLiteral("yl6"))), 12, CircleCellKit::lightGrey(),
            Qt::AlignCenter)
      ->setGeometry(10, 71, 40, 16);

  // Members: hidden and total counts, one row of avatars.
  membersBlock_ = cardBlock(content_, QRect(), this);
  membersBlock_->setProperty(kCardBlockAction, 2);
  cardLabel(membersBlock_, QStringLiteral("圈子成员"), 15, Qt::black)->setGeometry(10, 5, 100, 22);
  membersArrow_ = getAJianTou(membersBlock_);
  membersCountLabel_ = cardLabel(membersBlock_,
                                 QStringLiteral("隐身(%1人) %2人")
                                     .arg(Value::text(info_.value(QStringLiteral("yl7"))),
                                          Value::text(info_.value(QStringLiteral("y")))),
                                 10, CircleCellKit::lightGrey(), Qt::AlignRight | Qt::AlignVCenter);
  // In the circle's record "yl4" is text holding a JSON array of members, while inside each member
  // the same key is the text shown under the avatar. Text that doesn't parse to a list leaves the
  // row empty and the user counted as not joined.
  const QVariant list = JsonText::parseText(Value::text(info_.value(QStringLiteral("yl4"))));
  const QVariantList members = Value::isList(list) ? list.toList() : QVariantList();
  const qint64 me = Value::longLongValue(SessionStore::userInfoRecord().value(QStringLiteral("cruID")));
  bool joined = false;
  members_.clear();
  for (const QVariant &m : members) {
    // Entries that are no map are dropped, so members_ may be shorter than the list received.
    if (!Value::isMap(m)) continue;
    // The list is read whole for the viewer; the row shows those it has room for.
    if (Value::longLongValue(m.toMap().value(QStringLiteral("cruid"))) == me) joined = true;
    members_ << m.toMap();
  }
  // The scroll area takes ownership of the content here. It is already visible at this point, and
  // Qt then needs the explicit show() that follows.
  scrollView_->setWidget(content_);
  content_->show();
  return joined;
}

// The blocks placed for the page's width `w`: what spans it, the chips
// wrapped in it and the member avatars it has room for.
void CircleDetailViewViewController::placeContent(int w) {
  if (!content_) return;
  picture_->setGeometry((w - 80) / 2, 15, 80, 80);
  nameLabel_->setGeometry(10, 100, w - 20, 22);
  numberLabel_->setGeometry(10, 124, w - 20, 20);
  lines_.at(0)->setGeometry(10, 150, w - 20, 1);
  timeLabel_->setGeometry(10, 156, w - 20, 20);
  lines_.at(1)->setGeometry(10, 182, w - 20, 1);

  // Tag chips, wrapped; a chip wider than the page is left out without a gap.
  const QFont chipFont = cardFont(12);
  chips_.clear();
  int x = 10, rowTop = 190;
  for (QLabel *chip : std::as_const(allChips_)) {
    // The extra 15 is room around the chip's text. On a page 320 wide a chip may be at most 300,
    // so text measured at 290 gives 305 and the chip is hidden.
    const int width = int(getLengthFromString(chip->text(), chipFont, w).width() + 15);
    chip->setVisible(width <= w - 20);
    if (width > w - 20) continue;
    // The gap of 8 after the chip counts as part of its width. On a page 320 wide, chips of 100
    // start at 10 and 118; a third at 226 would end at 334, past 310, so it moves to x 10 in the
    // next row, 20 lower.
    if (x + width + 8 > w - 10) {
      rowTop += 20;
      x = 10;
    }
    chip->setGeometry(x, rowTop, width, 15);
    chips_ << chip;
    x += width + 8;
  }
  // One row of chips gives y = 190 + 15 + 10 = 215. With an introduction 30 high the next blocks
  // then start at 303 and 401, and the content ends at 499.
  int y = rowTop + 15 + 10;

  const int remarkHeight = qCeil(getLengthFromString(remarkLabel_->text(), cardFont(12), w).height());
  intro_->setGeometry(0, y, w, remarkHeight + 50);
  introTitle_->setGeometry(10, 8, w - 20, 22);
  remarkLabel_->setGeometry(10, 36, w - 20, remarkHeight);
  y += remarkHeight + 50 + 8;

  creatorBlock_->setGeometry(0, y, w, 90);
  creatorArrow_->setGeometry(w - 25, 8, 15, 15);
  y += 90 + 8;

  membersBlock_->setGeometry(0, y, w, 90);
  membersArrow_->setGeometry(w - 25, 8, 15, 15);
  // Starts where the block's title ends, at 110, and stops 30 before the right edge to leave the
  // arrow free.
  membersCountLabel_->setGeometry(110, 5, w - 110 - 30, 22);
  // As many avatars as the row has room for; those made for a wider page wait hidden.
  memberAvatars_.clear();
  int ax = 10;
  // Index i in allAvatars_ belongs to members_ at i, so avatars are only ever appended in order. A
  // page 320 wide has room for 6, the last at x 235. Widening to 500 makes 4 more, and going back
  // to 320 hides those 4 instead of deleting them. The loop stops at the first member that has
  // neither room nor an avatar.
  for (int i = 0; i < members_.size(); ++i, ax += 45) {
    const bool room = ax + 40 <= w - 10;
    if (!room && i >= allAvatars_.size()) break;
    if (i >= allAvatars_.size()) {
      const QVariantMap member = members_.at(i);
      QLabel *avatar = cardMemberAvatar(membersBlock_, QRect(ax, 30, 40, 40), member.value(QStringLiteral("cruid")));
      QLabel *name = cardLabel(membersBlock_, Value::text(member.value(QStringLiteral("yl4"))), 12,
                               CircleCellKit::lightGrey(), Qt::AlignCenter);
      name->setGeometry(ax, 71, 40, 16);
      allAvatars_ << qMakePair(avatar, name);
    }
    // Also needed for new avatars: a child added to a parent that is already visible stays hidden
    // until it is shown.
    allAvatars_.at(i).first->setVisible(room);
    allAvatars_.at(i).second->setVisible(room);
    if (room) memberAvatars_ << allAvatars_.at(i).first;
  }
  y += 90 + 8;
  // The width set here is what viewDidLayoutSubviews compares with the page's, so placing is
  // skipped until the width really changes.
  content_->resize(w, y);
}

// Disabling the button is what stops a second request by tapping, as a disabled QPushButton emits
// no clicked signal.
void CircleDetailViewViewController::setSelectedWithButton(QPushButton *button, bool selected) {
  if (!button) return;
  button->setText(selected ? selectedTitle_ : QStringLiteral("加入圈子"));
  button->setEnabled(!selected);
  button->setStyleSheet(selected ? QStringLiteral("background:rgb(211,211,211);color:white;border-radius:5px;")
                                 : QStringLiteral("background:rgb(12,176,50);color:white;border-radius:5px;"));
}

// ---- layout ----

bool CircleDetailViewViewController::eventFilter(QObject *watched, QEvent *event) {
  // The blocks take the press, so that the release comes back to them.
  if (event->type() == QEvent::MouseButtonPress && watched != view() && watched->property(kCardBlockAction).isValid())
    return true;
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && w != view() && w->property(kCardBlockAction).isValid()) {
      // A finger or pointer that slides off the block before letting go cancels the tap. The
      // release is swallowed either way.
      if (w->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        if (w == creatorBlock_) ownerPreseed();
        else if (w == membersBlock_) itemsPressed();
        else GGPreseed();
      }
      return true;
    }
  }
  return BaseRootViewController::eventFilter(watched, event);
}

void CircleDetailViewViewController::viewDidLayoutSubviews() {
  // The card's blocks are built for the page's width: a new width builds
  // them again from the circle's record; the join bar stays on the bottom.
  const int w = view()->width(), h = view()->height();
  if (content_ && content_->width() != w) placeContent(w);
  // Until the first card is built there is no bar and the scroll area fills the page. Later, on a
  // page 600 high, it gets 550 and the bar sits from 550 to 600.
  if (scrollView_) scrollView_->setGeometry(0, 0, w, joinBar_ ? h - kJoinBarHeight : h);
  if (joinBar_) joinBar_->setGeometry(0, h - kJoinBarHeight, w, kJoinBarHeight);
  if (joinButton_) joinButton_->setGeometry(15, 10, w - 30, 30);
  report_.layout();
}

// ---- joining ----

void CircleDetailViewViewController::joinCircleWithID(QPushButton *button) {
  if (!button || !button->isEnabled()) return;
  const QVariantMap me = SessionStore::userInfoRecord();
  const QVariantMap params{
      {QStringLiteral("ID"), QStringLiteral("0")},
      {QStringLiteral("QZ_id"), Value::text(info_.value(QStringLiteral("ID")))},
      {QStringLiteral("QZ_Name"), Value::text(info_.value(QStringLiteral("qName")))},
      {QStringLiteral("cruid"), Value::text(me.value(QStringLiteral("cruID")))},
      {QStringLiteral("cruidName"), Value::text(me.value(QStringLiteral("sName")))},
      {QStringLiteral("WhyJoin"), QString(QLatin1String(""))},
      {QStringLiteral("State"), QStringLiteral("1")},
      {QStringLiteral("tType"), QStringLiteral("1")},
  };
  // The gate is keyed by the circle's "ID"; when begin returns false, no request goes out. Each
  // begin that succeeds is matched by the end in the reply.
  if (!joining_.begin(Value::text(info_.value(QStringLiteral("ID"))))) return;
  QPointer<CircleDetailViewViewController> self(this);
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + QStringLiteral("API/JoinMyCircle"), params,
                                      [self](const QVariant &reply, const WebResponse &, const WebError &) {
                                        if (!self) return;
                                        self->joining_.end();
                                        self->handleJoin(reply);
                                      });
}

// A result of 1 or of 0 and below turns the button grey with "已发送申请", since only someone not yet
// in the circle can have pressed it. The limit result leaves it green, so the user can try again
// after leaving another circle. Other positive results change nothing.
void CircleDetailViewViewController::handleJoin(const QVariant &reply) {
  // Nothing was sent when nothing came back: the member may try again.
  if (!Value::isMap(reply)) {
    showHint(QStringLiteral("网络异常"));
    return;
  }
  const qint64 result = Value::longLongValue(reply.toMap().value(QStringLiteral("Result")));
  if (result == 1) {
    joining_.end(true);
    showHint(QStringLiteral("已发送请求"));
    setSelectedWithButton(joinButton_, true);
  } else if (result == kJoinLimitResult) {
    showHint(QStringLiteral("最多只能加入10个圈子哦"));
  } else if (result <= 0) {
    setSelectedWithButton(joinButton_, true);
    if (result == kJoinPendingResult) showHint(QStringLiteral("正在审核中..."));
  }
}

// ---- navigation ----

void CircleDetailViewViewController::ownerPreseed() {
  pages::push(this, pages::MemberDetail{.cruid = Value::text(info_.value(QStringLiteral("cruid")))});
}

void CircleDetailViewViewController::itemsPressed() {
  // Without a navigation controller there is nowhere to push the page, so the tap has no effect.
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(CircleItemsViewController::initWIthCircleID(Value::text(info_.value(QStringLiteral("ID")))),
                            true);
}

// ---- report ----

ReportTableView *CircleDetailViewViewController::reportTable() { return report_.table(); }

BackGroundView *CircleDetailViewViewController::backgroundView() { return report_.background(); }

QRect CircleDetailViewViewController::reportTableHiddenFrame() { return report_.restFrame(); }

QRect CircleDetailViewViewController::reportTableShownFrame() { return report_.shownFrame(); }

void CircleDetailViewViewController::barButtonItemPressed() { report_.show(); }

void CircleDetailViewViewController::hideReportTable() { report_.hide(); }

void CircleDetailViewViewController::cancelBtnPressed() { hideReportTable(); }

// The sheet closes first, even when the row is out of range and nothing is sent.
void CircleDetailViewViewController::okButtonPressedWithSelectedRow(int row) {
  hideReportTable();
  if (row < 0 || row >= report_.reasons().size()) return;
  // Types count from 1 and rows from 0: row 0 is passed on as "1", and requestReportCommitWithType
  // subtracts 1 again to get the reason's index.
  requestReportCommitWithType(QString::number(row + 1));
}

void CircleDetailViewViewController::requestReportCommitWithType(const QString &type) {
  ReportRequest::sendFromReportTable(HTTPRequest(), type.toInt() - 1, QStringLiteral("3"), circleID_);
}
