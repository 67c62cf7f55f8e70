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
#include "Screen.h"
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
constexpr int kJoinLimitResult = 22;
constexpr int kJoinPendingResult = -21;
const char *const kCardBlockAction = "cardBlockAction";

const QColor kCardGreen(12, 176, 50);
const QColor kCardDarkGrey(85, 85, 85);

QFont cardFont(double size) { return CircleCellKit::font(size); }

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

QWidget *cardGreyLine(QWidget *parent, int y, int w) {
  auto *line = new QWidget(parent);
  line->setGeometry(10, y, w - 20, 1);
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
  report_.setReasons(ReportRequest::reasons());
}

CircleDetailViewViewController *CircleDetailViewViewController::initWithCircleID(const QString &circleID) {
  auto *page = new CircleDetailViewViewController;
  page->circleID_ = circleID;
  return page;
}

QSizeF CircleDetailViewViewController::getLengthFromString(const QString &text, const QFont &font) {
  return Util::sizeWithString(text, QSizeF(ui::Screen::width() - 20, ui::Screen::height() - 120), font);
}

void CircleDetailViewViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子详情"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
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
  view()->installEventFilter(this);

  backgroundView();
  reportTable();
  layoutPage();
  initData();
  // The decision on the member's request, or another member's joining, turns
  // the button and the counts without reopening the card.
  joinNotice_ = std::make_unique<CircleJoinNotice>([self](const QString &circleId) {
    if (self && self->content_ && (circleId.isEmpty() || circleId == self->circleID_)) self->reloadQuietly();
  });
}

void CircleDetailViewViewController::reloadQuietly() {
  QPointer<CircleDetailViewViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetMyCircleDetailsByID"), QVariantMap{{QStringLiteral("id"), circleID_}},
      [self](const QVariant &reply, const WebResponse &, const WebError &) {
        if (!self) return;
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        if (!Value::isMap(reply)) return;  // no answer: the card stays as it was
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1 || !Value::isMap(data)) {
          // The host refuses the circle now (dissolved, or closed to the member): say its word
          // and leave the card, which shows a circle that is no longer there for him.
          const QString refusal = Value::text(reply.toMap().value(QStringLiteral("Message")));
          if (!refusal.isEmpty()) self->leaveGoneCircle(refusal);
          return;
        }
        self->info_ = data.toMap();
        self->initUI();
      });
}

void CircleDetailViewViewController::leaveGoneCircle(const QString &message) {
  if (goneShown_) return;
  goneShown_ = true;
  QPointer<CircleDetailViewViewController> self(this);
  UIAlertControllerShow::showWithMessage(message, this, [self] {
    ui::NavigationController *nav = self ? self->navigationController() : nullptr;
    if (!nav) return;
    // Back to the page the card was opened from: a page opened from the card
    // (the creator's, 圈子成员) goes with it, not in its place.
    const QList<ui::ViewController *> stack = nav->viewControllers();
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

QLabel *CircleDetailViewViewController::getAJianTou(QWidget *parent) {
  auto *arrow = new ui::ImageView(parent);
  arrow->setImage(ui::Image::named(QStringLiteral("jiantou")));
  arrow->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  return arrow;
}

void CircleDetailViewViewController::initUI() {
  const int w = qRound(ui::Screen::width());
  setTitle(Value::text(info_.value(QStringLiteral("qName"))));
  delete content_;
  chips_.clear();
  memberAvatars_.clear();
  content_ = new QWidget;
  content_->setAttribute(Qt::WA_StyledBackground);
  content_->setStyleSheet(QStringLiteral("background:transparent;"));

  // Header: picture, name, number, creation time between two thin lines.
  auto *picture = new ui::ImageView(content_);
  picture->setGeometry((w - 80) / 2, 15, 80, 80);
  picture->setCornerRadius(6);
  picture->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  // Without a picture path the placeholder alone: no request for "<null>" or the host's root.
  const QString headerImg = Value::text(info_.value(QStringLiteral("HeaderImg")));
  if (headerImg.isEmpty()) picture->setImage(ui::Image::named(QStringLiteral("morenqun")));
  else
    RemoteImage::setImage(picture, HostConfig::apiHost() + headerImg, ui::Image::named(QStringLiteral("morenqun")));
  cardLabel(content_, Value::text(info_.value(QStringLiteral("qName"))), 16, Qt::black, Qt::AlignCenter)
      ->setGeometry(10, 100, w - 20, 22);
  const QString qzID = Value::text(info_.value(QStringLiteral("qzID")));
  numberLabel_ = cardLabel(content_,
                           qzID.isEmpty() ? QStringLiteral("圈子ID暂时木有") : QStringLiteral("圈子ID:%1").arg(qzID),
                           14, kCardDarkGrey, Qt::AlignCenter);
  numberLabel_->setGeometry(10, 124, w - 20, 20);
  cardGreyLine(content_, 150, w);
  cardLabel(content_, QStringLiteral("创建时间:%1").arg(Value::text(info_.value(QStringLiteral("createTime")))), 14,
            kCardDarkGrey)
      ->setGeometry(10, 156, w - 20, 20);
  cardGreyLine(content_, 182, w);

  // Tag chips, wrapped; a chip wider than the page is left out without a gap.
  const QVariant bq = info_.value(QStringLiteral("bq"));
  const QStringList tags = Value::isNull(bq) || Value::isMissing(bq) ? QStringList{QStringLiteral("无")}
                                                                      : Value::str(bq).split(QLatin1Char(','));
  const QFont chipFont = cardFont(12);
  int x = 10, rowTop = 190;
  for (const QString &tag : tags) {
    const int width = int(getLengthFromString(tag, chipFont).width() + 15);
    if (width > w - 20) continue;
    if (x + width + 8 > w - 10) {
      rowTop += 20;
      x = 10;
    }
    QLabel *chip = getALabel();
    chip->setText(tag);
    chip->setGeometry(x, rowTop, width, 15);
    chips_ << chip;
    x += width + 8;
  }
  int y = rowTop + 15 + 10;

  // Introduction.
  const QString remark = Value::text(info_.value(QStringLiteral("remark")));
  const int remarkHeight = qCeil(getLengthFromString(remark, cardFont(12)).height());
  QWidget *intro = cardBlock(content_, QRect(0, y, w, remarkHeight + 50), this);
  intro->setProperty(kCardBlockAction, 0);
  cardLabel(intro, QStringLiteral("圈子介绍"), 15, Qt::black)->setGeometry(10, 8, w - 20, 22);
  QLabel *remarkLabel = cardLabel(intro, remark, 12, CircleCellKit::lightGrey(), Qt::AlignLeft | Qt::AlignTop);
  remarkLabel->setWordWrap(true);
  remarkLabel->setGeometry(10, 36, w - 20, remarkHeight);
  y += remarkHeight + 50 + 8;

  // Creator.
  creatorBlock_ = cardBlock(content_, QRect(0, y, w, 90), this);
  creatorBlock_->setProperty(kCardBlockAction, 1);
  cardLabel(creatorBlock_, QStringLiteral("创建者"), 15, Qt::black)->setGeometry(10, 5, 100, 22);
  getAJianTou(creatorBlock_)->setGeometry(w - 25, 8, 15, 15);
  cardMemberAvatar(creatorBlock_, QRect(10, 30, 40, 40), info_.value(QStringLiteral("cruid")));
  cardLabel(creatorBlock_, Value::text(info_.value(QStringLiteral("yl6"))), 12, CircleCellKit::lightGrey(),
            Qt::AlignCenter)
      ->setGeometry(10, 71, 40, 16);
  y += 90 + 8;

  // Members: hidden and total counts, one row of avatars.
  membersBlock_ = cardBlock(content_, QRect(0, y, w, 90), this);
  membersBlock_->setProperty(kCardBlockAction, 2);
  cardLabel(membersBlock_, QStringLiteral("圈子成员"), 15, Qt::black)->setGeometry(10, 5, 100, 22);
  getAJianTou(membersBlock_)->setGeometry(w - 25, 8, 15, 15);
  membersCountLabel_ = cardLabel(membersBlock_,
                                 QStringLiteral("隐身(%1人) %2人")
                                     .arg(Value::text(info_.value(QStringLiteral("yl7"))),
                                          Value::text(info_.value(QStringLiteral("y")))),
                                 10, CircleCellKit::lightGrey(), Qt::AlignRight | Qt::AlignVCenter);
  membersCountLabel_->setGeometry(110, 5, w - 110 - 30, 22);
  const QVariant list = JsonText::parseText(Value::text(info_.value(QStringLiteral("yl4"))));
  const QVariantList members = Value::isList(list) ? list.toList() : QVariantList();
  const qint64 me = Value::longLongValue(SessionStore::userInfoRecord().value(QStringLiteral("cruID")));
  bool joined = false;
  int ax = 10;
  for (const QVariant &m : members) {
    const QVariantMap member = m.toMap();
    if (Value::isMap(m) && Value::longLongValue(member.value(QStringLiteral("cruid"))) == me) joined = true;
    if (ax + 40 > w - 10) continue;  // the row is full; the list is still read for the viewer
    memberAvatars_ << cardMemberAvatar(membersBlock_, QRect(ax, 30, 40, 40), member.value(QStringLiteral("cruid")));
    cardLabel(membersBlock_, Value::text(member.value(QStringLiteral("yl4"))), 12, CircleCellKit::lightGrey(),
              Qt::AlignCenter)
        ->setGeometry(ax, 71, 40, 16);
    ax += 45;
  }
  y += 90 + 8;
  content_->resize(w, y);
  scrollView_->setWidget(content_);
  content_->show();

  // The join bar stays on the page's bottom edge.
  delete joinBar_;
  joinBar_ = new QWidget(view());
  joinBar_->setAttribute(Qt::WA_StyledBackground);
  joinBar_->setStyleSheet(QStringLiteral("background:white;"));
  joinButton_ = new QPushButton(joinBar_);
  joinButton_->setGeometry(15, 10, w - 30, 30);
  joinButton_->setFont(cardFont(15));
  QPointer<CircleDetailViewViewController> self(this);
  connect(joinButton_, &QPushButton::clicked, this, [self] {
    if (self) self->joinCircleWithID(self->joinButton_);
  });
  selectedTitle_ = joined ? QStringLiteral("已加入") : QStringLiteral("已发送申请");
  setSelectedWithButton(joinButton_, joined);
  joinBar_->show();
  layoutPage();
  report_.raise();
}

void CircleDetailViewViewController::setSelectedWithButton(QPushButton *button, bool selected) {
  if (!button) return;
  button->setText(selected ? selectedTitle_ : QStringLiteral("加入圈子"));
  button->setEnabled(!selected);
  button->setStyleSheet(selected ? QStringLiteral("background:rgb(211,211,211);color:white;border-radius:5px;")
                                 : QStringLiteral("background:rgb(12,176,50);color:white;border-radius:5px;"));
}

// ---- layout ----

bool CircleDetailViewViewController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view() && event->type() == QEvent::Resize) layoutPage();
  // The blocks take the press, so that the release comes back to them.
  if (event->type() == QEvent::MouseButtonPress && watched != view() && watched->property(kCardBlockAction).isValid())
    return true;
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && w != view() && w->property(kCardBlockAction).isValid()) {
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

void CircleDetailViewViewController::layoutPage() {
  if (!isViewLoaded()) return;
  const int w = view()->width(), h = view()->height();
  if (scrollView_) scrollView_->setGeometry(0, 0, w, joinBar_ ? h - kJoinBarHeight : h);
  if (joinBar_) joinBar_->setGeometry(0, h - kJoinBarHeight, w, kJoinBarHeight);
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
  if (!joining_.begin()) return;
  QPointer<CircleDetailViewViewController> self(this);
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + QStringLiteral("API/JoinMyCircle"), params,
                                      [self](const QVariant &reply, const WebResponse &, const WebError &) {
                                        if (!self) return;
                                        self->joining_.end();
                                        self->handleJoin(reply);
                                      });
}

void CircleDetailViewViewController::handleJoin(const QVariant &reply) {
  // Nothing was sent when nothing came back: the member may try again.
  if (!Value::isMap(reply)) {
    showHint(QStringLiteral("网络异常"));
    return;
  }
  const qint64 result = Value::longLongValue(reply.toMap().value(QStringLiteral("Result")));
  if (result == 1) {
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

void CircleDetailViewViewController::okButtonPressedWithSelectedRow(int row) {
  hideReportTable();
  if (row < 0 || row >= report_.reasons().size()) return;
  requestReportCommitWithType(QString::number(row + 1));
}

void CircleDetailViewViewController::requestReportCommitWithType(const QString &type) {
  ReportRequest::sendFromReportTable(HTTPRequest(), type.toInt() - 1, QStringLiteral("3"), circleID_);
}
