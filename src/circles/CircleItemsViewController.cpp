#include "CircleItemsViewController.h"

#include <QLabel>
#include <algorithm>
#include <QPushButton>
#include <array>
#include <cmath>

#include "CircleCellKit.h"
#include "CirclePageLoad.h"
#include "FitScreen.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "StatusHud.h"
#include "Value.h"

const QStringList CircleItemsViewController::kAgeNames = {
    QStringLiteral("00后"), QStringLiteral("90后"), QStringLiteral("80后"), QStringLiteral("70后"),
    QStringLiteral("60后"), QStringLiteral("60前"), QStringLiteral("未知")};

namespace {
const std::array<const char *, 6> kAgeKeys = {"o_h", "jlh", "blh", "qlh", "liulh", "wlh"};
const std::array<QColor, 7> kAgeColours = {QColor(255, 195, 45), QColor(253, 156, 53), QColor(27, 188, 155),
                                           QColor(86, 120, 192), QColor(53, 152, 220), QColor(246, 69, 150),
                                           QColor(181, 181, 183)};


QLabel *itemsLabel(QWidget *parent, const QRect &frame, const QString &text, double size, const QColor &color,
                   Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto *l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(CircleCellKit::font(size));
  l->setText(text);
  l->setAlignment(align);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->setGeometry(frame);
  return l;
}

QWidget *itemsBlock(QWidget *parent, const QRect &frame, const QString &style) {
  auto *w = new QWidget(parent);
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(style);
  w->setGeometry(frame);
  return w;
}
}  // namespace

CircleItemsViewController::CircleItemsViewController(QObject *parent) : BaseRootViewController(parent) {
  // The content starts below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

CircleItemsViewController *CircleItemsViewController::initWIthCircleID(const QString &circleID) {
  auto *page = new CircleItemsViewController;
  page->circleID_ = circleID;
  return page;
}

QString CircleItemsViewController::sexShare(const QVariant &n, const QVariant &count) {
  const float base = float(Value::doubleValue(count));
  // No members: no share to divide out.
  if (base == 0) return QStringLiteral("0%");
  const float share = float(Value::longLongValue(n)) / base * 100.0f;
  return QString::asprintf("%.lf%%", double(share));
}

qint64 CircleItemsViewController::ageShare(const QVariant &n, const QVariant &count) {
  const qint64 base = Value::longLongValue(count);
  return base == 0 ? 0 : Value::longLongValue(n) * 100 / base;
}

qint64 CircleItemsViewController::unknownAgeCount(const QVariantMap &stats) {
  qint64 known = 0;
  for (const char *key : kAgeKeys) known += Value::longLongValue(stats.value(QLatin1String(key)));
  return std::max<qint64>(0, Value::longLongValue(stats.value(QStringLiteral("Count"))) - known);
}

void CircleItemsViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // Only the page itself is grey: a bare rule would reach every label on it.
  view()->setObjectName(QStringLiteral("circleItemsPage"));
  view()->setAttribute(Qt::WA_StyledBackground);
  view()->setStyleSheet(QStringLiteral("#circleItemsPage{background:rgb(230,230,230);}"));
  setTitle(QStringLiteral("圈子成员"));
  initData();
}

void CircleItemsViewController::initData() {
  CirclePageLoad::post(this, QStringLiteral("/API/GetMyCirclePeopleDetails"),
                       QVariantMap{{QStringLiteral("mcid"), circleID_}},
                       [this](const QVariant &reply) { handleReply(reply); });
}

void CircleItemsViewController::handleReply(const QVariant &reply) {
  ui::StatusHud::hideStatus();
  const QVariant data = reply.toMap().value(QStringLiteral("Data"));
  if (!Value::isMap(reply) || Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) {
    CirclePageLoad::failed(this);
    return;
  }
  info_ = Value::isMap(data) ? data.toMap() : QVariantMap();
  for (const QString &piece : Value::text(info_.value(QStringLiteral("peopleData"))).split(QLatin1Char(',')))
    if (!piece.isEmpty() && !piece.contains(QLatin1Char(' '))) cruIDs_.append(piece);
  initUI();
}

QLabel *CircleItemsViewController::getAJianTou(QWidget *parent) {
  auto *arrow = new ui::ImageView(parent);
  arrow->setImage(ui::Image::named(QStringLiteral("jiantou")));
  arrow->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  return arrow;
}

void CircleItemsViewController::viewDidLayoutSubviews() {
  // The panels are placed for the page's width, again for a new width or growth.
  if (!content_) return;
  content_->setGeometry(view()->rect());
  if (placed_ != ui::LaidOutSize::at(view()->width())) placePanels(view()->width());
}

void CircleItemsViewController::initUI() {
  delete content_;
  avatars_.clear();
  avatarNames_.clear();
  ageShareLabels_.clear();
  ageBars_.clear();
  ageNames_.clear();
  ageBacks_.clear();
  content_ = new QWidget(view());
  content_->setGeometry(view()->rect());

  // Panel 1: the active members; a tap anywhere opens the whole list.
  membersPanel_ = new QPushButton(content_);
  membersPanel_->setStyleSheet(QStringLiteral("QPushButton{background:white;border:none;}"));
  connect(membersPanel_, &QPushButton::clicked, this, &CircleItemsViewController::itemsPressed);
  activeTitle_ = itemsLabel(membersPanel_, QRect(), QStringLiteral("活跃成员"), 14, Qt::black);
  seeAll_ = itemsLabel(membersPanel_, QRect(), QStringLiteral("查看全部"), 10, CircleCellKit::lightGrey());
  arrow_ = getAJianTou(membersPanel_);
  const QVariant people = info_.value(QStringLiteral("people"));
  people_ = Value::isList(people) ? people.toList() : QVariantList();

  // Panel 2: the sex ratio.
  auto *sexes = new ui::ImageView(content_);
  sexes->setImage(ui::Image::named(QStringLiteral("nannv")));
  sexes->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
  sexes_ = sexes;
  // The signs on the cards, apart: the cards stretch with the page, the signs keep their shape.
  for (ui::ImageView **sign : {&menSign_, &womenSign_}) {
    *sign = new ui::ImageView(sexes_);
    (*sign)->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  }
  const QVariant count = info_.value(QStringLiteral("Count"));
  menLabel_ = itemsLabel(sexes_, QRect(),
                         QStringLiteral("%1    男%2人")
                             .arg(sexShare(info_.value(QStringLiteral("Nan")), count),
                                  Value::str(info_.value(QStringLiteral("Nan")))),
                         12, QColor(43, 131, 208));
  womenLabel_ = itemsLabel(sexes_, QRect(),
                           QStringLiteral("%1    女%2人")
                               .arg(sexShare(info_.value(QStringLiteral("Nv")), count),
                                    Value::str(info_.value(QStringLiteral("Nv")))),
                           12, QColor(239, 38, 135));

  // Panel 3: the age groups; "未知" holds the members in none of the six.
  ages_ = itemsBlock(content_, QRect(), QStringLiteral("background:white;"));
  agesTitle_ = itemsLabel(ages_, QRect(), QStringLiteral("年龄"), 14, Qt::black);
  chart_ = itemsBlock(ages_, QRect(), QStringLiteral("background:rgba(230,230,230,230);"));
  axis_ = itemsBlock(chart_, QRect(), QStringLiteral("background:black;"));
  shares_.clear();
  for (int i = 0; i < 7; ++i) {
    const QVariant n = i < 6 ? info_.value(QLatin1String(kAgeKeys[size_t(i)])) : QVariant(unknownAgeCount(info_));
    const qint64 p = std::clamp<qint64>(ageShare(n, count), 0, 100);
    shares_ << p;
    const QString colour = kAgeColours[size_t(i)].name();
    ageBacks_ << itemsBlock(chart_, QRect(), QStringLiteral("background:rgba(217,217,217,217);"));
    ageBars_ << itemsBlock(chart_, QRect(), QStringLiteral("background:%1;").arg(colour));
    // Share and name as wide as their column, centred on it.
    ageShareLabels_ << itemsLabel(chart_, QRect(), QStringLiteral("%1%").arg(p), 8, kAgeColours[size_t(i)],
                                  Qt::AlignCenter);
    ageNames_ << itemsLabel(chart_, QRect(), kAgeNames.at(i), 9, Qt::black, Qt::AlignCenter);
  }
  placePanels(view()->width());
  // Shown once whole: children made after their parent shows would stay hidden.
  content_->show();
}

// Every panel placed and scaled for the page's width `w`.
void CircleItemsViewController::placePanels(int w) {
  placed_ = ui::LaidOutSize::at(w);
  const double s = ui::Screen::scaledFor(w);
  // A designed frame scaled to the page's width.
  const auto itemsScaled = [w](double x, double y, double fw, double fh) { return FitScreen::scaledFrameIn(w, x, y, fw, fh); };
  membersPanel_->setGeometry(QRectF(0, 10.5, w, 90).toRect());
  activeTitle_->setGeometry(10, 10, w - 20, 15);
  seeAll_->setGeometry(w - 60, 11, 40, 12);
  arrow_->setGeometry(w - 20, 12, 6, 10);
  // As many avatars as the panel has room for; those made for a wider page wait hidden.
  avatars_.clear();
  for (int i = 0; i < people_.size(); ++i) {
    const int x = 10 + 45 * i;
    const bool room = x <= w - 10;
    if (!room && i >= avatarNames_.size()) break;
    if (i >= avatarNames_.size()) {
      const QVariantMap member = people_.at(i).toMap();
      auto *avatar = new CircleCellKit::RingedAvatar(membersPanel_);
      avatar->setGeometry(x, 35, 40, 40);
      avatar->setCornerRadius(20);
      avatar->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
      avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
      const QImage moren = ui::Image::named(QStringLiteral("moren"));
      avatar->setImage(moren);
      const QVariant head = member.value(QStringLiteral("HeadImg"));
      if (!Value::isNull(head) && !Value::isMissing(head)) {
        RemoteImage::setImage(avatar, HostConfig::apiHost() + Value::str(head), moren);
        NSStringNow::saveUserImgURL(head, Value::str(member.value(QStringLiteral("cruid"))));
      }
      QLabel *name = itemsLabel(membersPanel_, QRect(x, 78, 40, 10), Value::text(member.value(QStringLiteral("yl4"))),
                                12, CircleCellKit::lightGrey(), Qt::AlignCenter);
      avatarNames_ << qMakePair(static_cast<QLabel *>(avatar), name);
    }
    avatarNames_.at(i).first->setVisible(room);
    avatarNames_.at(i).second->setVisible(room);
    if (room) avatars_ << avatarNames_.at(i).first;
  }

  sexes_->setGeometry(QRectF(0, 115, w, 75 * s).toRect());
  // The picture stretches across the page while its height grows less: each
  // share stands where the design puts it on the picture as drawn, the men's
  // in the left card, the women's in the right.
  const double across = w / 320.0, down = sexes_->height() / 75.0;
  const auto onPicture = [across, down](double x, double y, double fw, double fh) {
    return QRectF(x * across, y * down, fw * across, fh * down).toRect();
  };
  menLabel_->setGeometry(onPicture(40, 42, 120, 15));
  womenLabel_->setGeometry(onPicture(215, 42, 120, 15));
  // A sign is centred where the picture puts it and grows as its height does.
  const auto placeSign = [across, down](ui::ImageView *sign, const QString &name, const QRectF &design) {
    QRectF frame(0, 0, design.width() * down, design.height() * down);
    frame.moveCenter(QPointF(design.center().x() * across, design.center().y() * down));
    sign->setGeometry(frame.toRect());
    sign->setImage(ui::Image::named(name, sign->size()));
  };
  placeSign(menSign_, QStringLiteral("nannv-nan"), QRectF(18, 21, 22, 22));
  placeSign(womenSign_, QStringLiteral("nannv-nv"), QRectF(184, 22, 22, 26));

  const int y = int(115 + 75 * s) + 10;
  // At least 200 high, and as high as the scaled chart needs on a wide page.
  const QRect chartFrame = itemsScaled(10, 25, 300, 135);
  ages_->setGeometry(QRect(0, y, w, std::max(200, chartFrame.bottom() + 1 + 13)));
  agesTitle_->setGeometry(10, 10, w - 20, 15);
  chart_->setGeometry(chartFrame);
  axis_->setGeometry(itemsScaled(23, 115, 254, 2));
  for (int i = 0; i < 7; ++i) {
    const double x = 30 + 36 * i;
    const qint64 p = shares_.at(i);
    ageBacks_.at(i)->setGeometry(itemsScaled(x, 15, 22, 100));
    ageBars_.at(i)->setGeometry(itemsScaled(x, 115 - p, 22, p));
    // A share («100%») or an age wider or taller than its bar's frame takes
    // what it needs about the frame's centre.
    QLabel *share = ageShareLabels_.at(i), *name = ageNames_.at(i);
    share->setFont(CircleCellKit::font(8 * s));
    share->setGeometry(ui::Screen::captionFrame(itemsScaled(x, 100 - p, 22, 10), share).toRect());
    name->setFont(CircleCellKit::font(9 * s));
    name->setGeometry(ui::Screen::captionFrame(itemsScaled(x, 120, 22, 10), name).toRect());
  }
}

void CircleItemsViewController::itemsPressed() {
  pages::push(this, pages::GroupItems{.cruIDs = cruIDs_});
}
