/*
 * Shows the member's own page: a background picture with avatar and name over it, a strip of
 * friends' pictures, and rows filled from the stored record. viewDidLoad builds the views, then
 * initDataSource sets up the rows and initializeUserInterface fills in the content, starts the
 * strip's requests and looks up the place; a "login" notification runs that second part again.
 * Strip and place answers arrive later and are dropped when the page is gone or a newer load or
 * geocoder has taken over. A chosen background is kept in Preferences under the member's id, while
 * a new avatar is uploaded to the host.
 */
#include "MyAndDetailViewController.h"

#include <QBuffer>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "BusinessCardViewController.h"
#include "ChatSendHelper.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "JsonText.h"
#include "LocationGeocoder.h"
#include "LocationStart.h"
#include "MessageReadManager.h"
#include "MyShowDetailViewController.h"
#include "MyVelquorViewController.h"
#include "NSStringNow.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PersonalCellKit.h"
#include "ProfilePageKit.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertViewShow.h"
#include "UIButtonBackGroundImage.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"

// The names offered by the background chooser. The first, "chun", is also what
// initializeUserInterface shows when no stored picture can be read.
const QStringList MyAndDetailViewController::kBackgroundNames{QStringLiteral("chun"), QStringLiteral("xia"),
                                                              QStringLiteral("qiu"), QStringLiteral("dong")};

namespace {
// Positions in the list that initDataSource builds, so both have to change together. Rows from
// kOlderRowCredit on show a fixed title and open a page; the rows before it show a value and open
// nothing.
constexpr int kOlderRowCredit = 4, kOlderRowLevel = 5, kOlderRowCard = 6;
const char *const kOlderCellId = "MyAndDetailCell";
constexpr int kOlderStripHeight = 80;
constexpr int kOlderTileSide = 60;
constexpr int kOlderAvatarSide = 100;

// Asks SessionStore on each call and keeps no copy, so a table reload is enough to show another
// member's values.
QVariant olderOwnValue(const char *key) { return SessionStore::userInfoRecord().value(QString::fromLatin1(key)); }
QString olderOwnMemberId() { return Value::text(olderOwnValue("cruID")); }
// The layout is drawn for a 320-point page, scaled with the page's width.
double olderScale(double width) { return ui::Screen::scaledFor(width); }
}  // namespace

MyAndDetailViewController::MyAndDetailViewController(QObject *parent) : ImageViewController(parent) {
  // The avatar stands at the top of the background, so the page starts below the bar.
  setEdgesForExtendedLayout(EdgeNone);
  QPointer<MyAndDetailViewController> self(this);
  // Registered here and not in viewDidLoad, so the notification can arrive before there is a view;
  // isLogin has to cope with that.
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("login"), [self](const Notification &) {
    if (self) self->isLogin();
  });
}

// The delegate is cleared before the updates are stopped, so the location manager cannot call back
// into a page that is being destroyed. The preview goes through deleteLater, which lets an event
// it is still handling finish first.
MyAndDetailViewController::~MyAndDetailViewController() {
  if (locationManager_) {
    locationManager_->setDelegate(nullptr);
    locationManager_->stopUpdatingLocation();
  }
  if (geocoder_) geocoder_->cancelGeocode();
  if (preview_) preview_->deleteLater();
}

// Keeps the pictures of several members on one device apart: the id "17" gives
// "17_backgroundViewImage".
QString MyAndDetailViewController::backgroundKey(const QString &memberId) {
  return memberId + QStringLiteral("_backgroundViewImage");
}

void MyAndDetailViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  // A style sheet would win over the palette, so it is emptied before the white window colour is
  // set; without auto-fill a child widget would not paint that colour.
  view()->setStyleSheet(QString());
  view()->setAutoFillBackground(true);
  QPalette palette = view()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view()->setPalette(palette);
  setTitle(QStringLiteral("个人"));
  QPointer<MyAndDetailViewController> self(this);
  NotificationCenter &center = NotificationCenter::defaultCenter();
  center.addObserver(this, QStringLiteral("userDidLogOff"), [self](const Notification &) {
    if (self) self->userDidLogOff();
  });
  // Both notifications reload the whole strip. When several come in quick succession, only the
  // answer to the last load is used.
  for (const QString &name : {QStringLiteral("didAddNewState"), QStringLiteral("didDeleteState")})
    center.addObserver(this, name, [self](const Notification &) {
      if (self) self->setScrollViewDataSourceAndLoadImages();
    });
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("shezhi"), QSize(44, 44)))), ui::BarButtonItem::Style::Plain,
      [self] {
        if (self) self->settingButtonPressed();
      },
      this));
  if (ui::NavigationController *nav = navigationController()) {
    nav->navigationBar()->setBarStyle(ui::NavigationBar::BarStyle::Default);
    nav->navigationBar()->setTintColor(Qt::white);
  }

  // The page's layout: the background with the avatar and name over it, the
  // picture strip under it, the record's rows below.
  backgroundView_ = new ui::ImageView(view());
  backgroundView_->setGeometry(0, 0, view()->width(), qRound(170 * olderScale(view()->width())));
  backgroundView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  // Clicks on the picture are put together in eventFilter from its press and release events.
  backgroundView_->installEventFilter(this);
  auto *avatar = new PersonalCellKit::RingedPictureButton(view());
  avatar->resize(kOlderAvatarSide, kOlderAvatarSide);
  // Has to stay a kind of PictureButton, because initializeUserInterface casts it to that type
  // without a check.
  headerView_ = avatar;
  connect(avatar, &QAbstractButton::clicked, this, [this] { headerViewButtonPressed(); });
  nameLabel_ = new QLabel(view());
  nameLabel_->setTextFormat(Qt::PlainText);
  nameLabel_->setAlignment(Qt::AlignCenter);
  scrollView_ = new QScrollArea(view());
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(239,239,239); }"));
  stripContent_ = new QWidget;
  stripContent_->setObjectName(QStringLiteral("stripContent"));
  stripContent_->resize(view()->width(), kOlderStripHeight);
  // The scroll area takes ownership of the content widget, which was created without a parent for
  // this reason.
  scrollView_->setWidget(stripContent_);
  tableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
  layoutPage();

  // The rows have to exist before initializeUserInterface makes this page the table's data source.
  initDataSource();
  initializeUserInterface();
  clickTimes_ = 0;
}

void MyAndDetailViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  ui::StatusHud::hideStatus();
  if (headerView_) {
    // The placeholder goes up first, so the picture of an earlier member does not stay visible if
    // no new one can be set.
    PersonalCellKit::setBackgroundNamed(headerView_, QStringLiteral("moren"));
    UIButtonBackGroundImage::setBackgroundImageWithCRUID(headerView_, olderOwnMemberId(), UIButtonBackGroundImage::Normal);
  }
  // Undoes the hiding done by the settings button, the "more" tile and the opening rows before
  // they push their pages.
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

void MyAndDetailViewController::isLogin() {
  // Before the view loads there is nothing to refresh: viewDidLoad builds it all.
  if (!isViewLoaded()) return;
  // The interface set-up reloads the strip too: asking twice would only
  // drop the first answer.
  initializeUserInterface();
  // The row values are read while the cells are filled, so the reload brings in the new member's
  // record. The titles and icons belong to no member and need no rebuild.
  tableView_->reloadData();
}

// Resets the avatar alone; name, background and strip are set again by the next "login".
void MyAndDetailViewController::userDidLogOff() {
  if (headerView_) PersonalCellKit::setBackgroundNamed(headerView_, QStringLiteral("moren"));
}

void MyAndDetailViewController::settingButtonPressed() {
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  pages::push(this, pages::FollowedMembers{.hidesBottomBarWhenPushed = true});
}

void MyAndDetailViewController::initDataSource() {
  // The first four titles are empty because cellForRowAtIndexPath takes those texts from the
  // record. Titles and icons are paired by position, so the two lists need the same length.
  const QStringList titles{QString(), QString(), QString(), QString(), QStringLiteral("Sundra信用"),
                           QStringLiteral("会员等级"), QStringLiteral("商务名片")};
  const QStringList icons{QStringLiteral("shoujihao"), QStringLiteral("zhengjian"), QStringLiteral("dizhi"),
                          QStringLiteral("shijian"),   QStringLiteral("dengji"),    QStringLiteral("wodexinyong"),
                          QStringLiteral("mingpian")};
  // Emptied first, so that a second call would not double the rows.
  tableViewDataSource_.clear();
  for (int i = 0; i < titles.size(); ++i)
    tableViewDataSource_ << QVariantMap{{QStringLiteral("title"), titles[i]}, {QStringLiteral("icon"), icons[i]}};
}

// Runs at load and again on each login, so every step in it has to bear repeating. The views must
// already exist, because they are used without a null test.
void MyAndDetailViewController::initializeUserInterface() {
  backGroundSize_ = backgroundView_->size();
  auto *avatar = static_cast<PersonalCellKit::PictureButton *>(headerView_.data());
  // Half the side as radius makes the square button a circle.
  avatar->setCornerRadius(kOlderAvatarSide / 2.0);
  PersonalCellKit::setBackgroundNamed(avatar, QStringLiteral("moren"));

  const QByteArray stored = Preferences::standard().objectForKey(backgroundKey(olderOwnMemberId())).toByteArray();
  QImage background;
  // Reads the PNG bytes that userDidChooseImage stored. Missing or undecodable bytes leave the
  // image null, and the default picture is shown instead.
  if (!stored.isEmpty()) background.loadFromData(stored, "PNG");
  backgroundView_->setImage(background.isNull() ? ui::Image::named(QStringLiteral("chun"), QSize(640, 400)) : background);

  nameLabel_->setText(Value::text(olderOwnValue("sName")));
  nameLabel_->setStyleSheet(
      QStringLiteral("QLabel { background: rgb(12,176,50); color: white; border-radius: 7px; padding: 0 10px; }"));
  nameLabel_->adjustSize();
  // Has to follow the new text and style, because the label's width comes from its size hint.
  layoutPage();
  // An empty name would otherwise show as a bare green bar, since layoutPage gives the label at
  // least 60 points.
  nameLabel_->setHidden(nameLabel_->text().isEmpty());

  tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::SingleLine);
  tableView_->setDelegate(this);
  tableView_->setDataSource(this);
  tableView_->setTableFooterView(new QWidget);
  tableView_->show();

  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setScrollViewDataSourceAndLoadImages();
  locate();
}

// ---- the picture strip ----

QAbstractButton *MyAndDetailViewController::addStripButton(const QString &imageName, int tag, int centreX) {
  auto *button = new PersonalCellKit::PictureButton(stripContent_);
  // The tag is how stripButton finds the tile again and how imgButtonPressed tells what was
  // tapped.
  button->setTag(tag);
  // A centre of 110 gives a tile from x 80 to 140; in the 80-point strip it leaves 10 points above
  // and below.
  button->setGeometry(centreX - kOlderTileSide / 2, kOlderStripHeight / 2 - kOlderTileSide / 2, kOlderTileSide,
                      kOlderTileSide);
  if (!imageName.isEmpty()) PersonalCellKit::setBackgroundNamed(button, imageName);
  connect(button, &QAbstractButton::clicked, this, [this, tag] { imgButtonPressed(tag); });
  // A child added to a parent that is already visible stays hidden until it is shown.
  button->show();
  return button;
}

QAbstractButton *MyAndDetailViewController::stripButton(int tag) const {
  if (!stripContent_) return nullptr;
  for (QObject *child : stripContent_->children()) {
    auto *button = dynamic_cast<PersonalCellKit::PictureButton *>(child);
    // Tiles of the previous strip remain children until the event loop deletes them, so those
    // marked "removed" are skipped; otherwise an old tile could be found under the same tag.
    if (button && button->tag() == tag && !button->property("removed").toBool()) return button;
  }
  return nullptr;
}

void MyAndDetailViewController::rebuildStrip(const QVariantList &entries) {
  for (QObject *child : stripContent_->children())
    if (auto *w = qobject_cast<QWidget *>(child)) {
      // The mark takes the tile out of stripButton's search at once, while the deletion itself
      // waits for the event loop. That also keeps a tile alive if its own click led here.
      w->setProperty("removed", true);
      w->hide();
      w->deleteLater();
    }
  // Kept in the same order as the tiles, because imgButtonPressed turns a tag back into an index
  // of this list.
  scrollViewDataSource_ = entries;
  addStripButton(QStringLiteral("jiahao"), kAddTag, 40);
  const int count = int(entries.size());
  // Three entries make 350 points: pictures centred at 110, 180 and 250, and the "more" tile at
  // 320, whose right edge is 350. Without entries the width stays as it was.
  if (count > 0) stripContent_->resize(count * 70 + 140, kOlderStripHeight);
  const QImage placeholder = ui::Image::named(QStringLiteral("xiangce"), QSize(120, 120));
  for (int i = 0; i < count; ++i) {
    QAbstractButton *tile = addStripButton(QString(), kFirstPictureTag + i, 110 + 70 * i);
    // "Imgs" may name several pictures separated by commas, and the tile shows the first:
    // "a.png,b.png" gives "a.png". With no name an empty address is passed, not the bare host, and
    // the placeholder goes along with it.
    const QString first = Value::text(entries[i].toMap().value(QStringLiteral("Imgs"))).section(QLatin1Char(','), 0, 0);
    RemoteImage::setButtonBackground(tile, first.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + first), placeholder);
  }
  addStripButton(QStringLiteral("more"), kMoreTag, count * 70 + 110);
}

void MyAndDetailViewController::setScrollViewDataSourceAndLoadImages() {
  if (!stripContent_) return;
  // Clears the old pictures right away and leaves the add and "more" tiles usable while the
  // requests run, or for good if they fail.
  rebuildStrip({});
  // Numbers this load. If load 8 starts while load 7 still waits, the answer to 7 finds a
  // different number and is dropped, so an older answer cannot replace a newer one.
  const quint64 load = ++stripLoad_;
  QPointer<MyAndDetailViewController> self(this);
  ChatSendHelper::chatService().fetchContactsAsync([self, load](const ImContactList &contacts, const ImError &error) {
    if (!self || load != self->stripLoad_) return;
    // Without contacts there are no friends' pictures to ask for.
    if (error.isError() || contacts.isEmpty()) return;
    QStringList accounts;
    for (const ImContact &c : contacts) accounts << c.account;
    const QVariantMap para{{QStringLiteral("ids"), accounts.join(QLatin1Char(','))},
                           {QStringLiteral("id"), olderOwnMemberId()},
                           {QStringLiteral("PageIndex"), QStringLiteral("1")}};
    NetWorkingManager::postWithURLString(
        HostConfig::apiHost() + QStringLiteral("API/GetPYQ_Imgs"), para,
        [self, load](const QVariant &reply) {
          // Tested again because a second wait has passed since the contacts arrived, and the
          // page, the strip or the load number may have changed meanwhile.
          if (!self || load != self->stripLoad_ || !self->stripContent_) return;
          QVariantList entries;
          // "Data" holds JSON as text, which is parsed here. Entries that are not maps are
          // skipped, since the tiles read "Imgs" and "ID" from them, and the list stops growing at
          // kMaxPictures.
          for (const QVariant &v : JsonText::parseText(Value::text(reply.toMap().value(QStringLiteral("Data")))).toList())
            if (Value::isMap(v) && entries.size() < kMaxPictures) entries << v;
          self->rebuildStrip(entries);
        },
        [](const WebError &) {});
  });
}

void MyAndDetailViewController::imgButtonPressed(int tag) {
  if (!navigationController()) return;
  const int index = tag - kFirstPictureTag;
  // Picture tags are tested first, so kAddTag and kMoreTag must lie outside the range that starts
  // at kFirstPictureTag and runs for the number of entries; otherwise a tap on them would open a
  // post.
  if (index >= 0 && index < scrollViewDataSource_.size()) {
    const QString postId = Value::text(scrollViewDataSource_[index].toMap().value(QStringLiteral("ID")));
    pages::push(this, pages::StatusDetail{.postId = postId, .type = pages::StatusDetail::kFriendsPost, .pl = false});
  } else if (tag == kAddTag) {
    pages::push(this, pages::StatusPublish{.isAll = false});
  } else if (tag == kMoreTag) {
    if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
    pages::push(this, pages::StatusFeed{.type = pages::StatusFeed::kMemberFeed,
                                        .cruid = olderOwnMemberId(),
                                        .hidesBottomBarWhenPushed = true});
  }
}

// ---- the record's rows ----

int MyAndDetailViewController::numberOfSectionsInTableView(ui::TableView *) { return 1; }

int MyAndDetailViewController::numberOfRowsInSection(ui::TableView *, int) { return int(tableViewDataSource_.size()); }

double MyAndDetailViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &) {
  return 35 * olderScale(tableView->viewport()->width());
}

// A reused cell may have shown a different row before, so text, font, colour and accessory are set
// for both kinds of row and nothing is left over.
ui::TableViewCell *MyAndDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &p) {
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(kOlderCellId));
  if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QString::fromLatin1(kOlderCellId));
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  const QVariantMap row = tableViewDataSource_.value(p.row).toMap();
  const QString icon = row.value(QStringLiteral("icon")).toString();
  cell->imageView()->setProperty(PersonalCellKit::kImageNameProperty, icon);
  cell->imageView()->setImage(ui::Image::named(icon, QSize(40, 40)));
  const bool opens = p.row >= kOlderRowCredit;
  QString text;
  switch (p.row) {
    case 0: text = Value::text(olderOwnValue("sPhone")); break;
    case 1: text = Value::text(olderOwnValue("sCode")); break;
    // The geocoded place wins once locate has found one; until then the record's own value is
    // shown.
    case 2: text = placeText_.isEmpty() ? Value::text(olderOwnValue("sProvicne")) : placeText_; break;
    case 3: text = Value::text(olderOwnValue("createTime")); break;
    default: text = row.value(QStringLiteral("title")).toString(); break;
  }
  // Record values are shown literally; without this the label could take text with tags in it for
  // markup.
  cell->textLabel()->setTextFormat(Qt::PlainText);
  cell->textLabel()->setText(text);
  cell->textLabel()->setFont(PersonalCellKit::font(opens ? 15 : 13));
  cell->textLabel()->setStyleSheet(opens ? QStringLiteral("color: black;") : QStringLiteral("color: rgb(170,170,170);"));
  cell->setAccessoryType(opens ? ui::TableViewCell::AccessoryType::DisclosureIndicator
                               : ui::TableViewCell::AccessoryType::None);
  return cell;
}

void MyAndDetailViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &p) {
  ui::NavigationController *nav = navigationController();
  // Rows 0 to 3 only show values, so a tap on them ends here before the tab bar is hidden.
  if (!nav || p.row < kOlderRowCredit || p.row > kOlderRowCard) return;
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  ui::ViewController *next = nullptr;
  if (p.row == kOlderRowCredit) next = MyVelquorViewController::initWithCUID(Value::text(olderOwnValue("CUID")));
  else if (p.row == kOlderRowLevel) next = MyShowDetailViewController::initWithUserInfo(SessionStore::userInfoRecord());
  else next = new BusinessCardViewController;
  next->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(next, true);
}

// ---- row 2's place ----

void MyAndDetailViewController::locate() {
  // With location services off, row 2 keeps the text it has and the stored "location" is left
  // alone.
  if (!LocationManager::locationServicesEnabled()) return;
  const std::optional<DeviceLocation> fix = LocationStart::start(locationManager_, this);
  // Without a fix 0 and 0 are stored, so whoever reads "location" cannot tell a missing fix from
  // that real point.
  Preferences::standard().setObject(QStringLiteral("location"),
                                    QVariantMap{{QStringLiteral("latitude"), fix ? fix->latitude : 0.0},
                                                {QStringLiteral("longitude"), fix ? fix->longitude : 0.0}});
  // A repeated login comes through here again. The old geocoder is cancelled and replaced, and the
  // callback compares its own geocoder with the current one to recognise a late answer.
  if (geocoder_) {
    geocoder_->cancelGeocode();
    geocoder_->deleteLater();
  }
  geocoder_ = new LocationGeocoder(this);
  QPointer<MyAndDetailViewController> self(this);
  QPointer<LocationGeocoder> mine = geocoder_;
  geocoder_->reverseGeocodeLocation(fix, [self, mine](const QList<Placemark> &places, int error) {
    // An answer of a geocoder replaced since says nothing about the row.
    if (!self || !mine || self->geocoder_ != mine || error != LocationGeocoder::kErrorNone || places.isEmpty()) return;
    const Placemark &p = places.first();
    // All three parts are required, so the row never shows half a place; when one is missing the
    // earlier text stays.
    if (p.administrativeArea.isEmpty() || p.locality.isEmpty() || p.subLocality.isEmpty()) return;
    self->placeText_ = p.administrativeArea + p.locality + p.subLocality;
    if (self->tableView_) self->tableView_->reloadData();
  });
}

// Updates that come later are ignored: locate works with the fix that LocationStart::start
// returned.
void MyAndDetailViewController::didUpdateLocations(LocationManager *, const QList<DeviceLocation> &) {}

// ---- background ----

void MyAndDetailViewController::viewDidLayoutSubviews() { layoutPage(); }

// Places everything from the page's current size, so it can run at any time and any number of
// times. With a width of 320 and a scale of 1, the background is 170 high, the avatar sits at 110,
// 20, the name starts at y 127, the strip covers 170 to 250 and the table begins at 250.
void MyAndDetailViewController::layoutPage() {
  // The table is the last view viewDidLoad creates, so once it exists the others do too; a layout
  // pass before that does nothing.
  if (!tableView_) return;
  const int w = view()->width();
  const double k = olderScale(w);
  const int backgroundHeight = qRound(170 * k);
  backgroundView_->setGeometry(0, 0, w, backgroundHeight);
  headerView_->move(w / 2 - kOlderAvatarSide / 2, qRound(70 * k) - kOlderAvatarSide / 2);
  nameLabel_->setFont(PersonalCellKit::font(15 * k));
  const int nameWidth = qMax(60, nameLabel_->sizeHint().width());
  // 24 points high, taller when the scaled font needs it.
  const int nameHeight = qMax(24, qRound(15 * k) + 6);
  nameLabel_->setGeometry(qRound(w / 2.0 - nameWidth / 2.0), headerView_->geometry().bottom() + 8, nameWidth,
                          nameHeight);
  scrollView_->setGeometry(0, backgroundHeight, w, kOlderStripHeight);
  // The rows fill what the page leaves below the strip, whatever its height.
  const int top = backgroundHeight + kOlderStripHeight;
  // On a page shorter than background and strip together the height becomes 0 instead of negative.
  tableView_->setGeometry(0, top, w, qMax(0, view()->height() - top));
}

bool MyAndDetailViewController::eventFilter(QObject *watched, QEvent *event) {
  // Only the live picture: one being destroyed is no image view any more.
  if (qobject_cast<ui::ImageView *>(watched) && watched == backgroundView_) {
    // The press is consumed and remembered, so a release whose press began elsewhere goes on to
    // the base class and opens nothing.
    if (event->type() == QEvent::MouseButtonPress) {
      pressedOnBackground_ = true;
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && pressedOnBackground_) {
      // Cleared before the chooser opens, so the next release needs a press of its own.
      pressedOnBackground_ = false;
      // Only a touch that ends on the picture opens the chooser.
      if (backgroundView_->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) openBackgroundChooser();
      return true;
    }
  }
  return ImageViewController::eventFilter(watched, event);
}

void MyAndDetailViewController::openBackgroundChooser() {
  ChangeBackgroundView *sheet = ChangeBackgroundView::initWithImageNames(kBackgroundNames);
  // The picture the member picks comes back through userDidChooseImage.
  sheet->setDelegate(this);
  // Over the whole window, following its size.
  sheet->setParent(view()->window());
  // Giving a widget a new parent hides it, so it has to be shown after that step; raising it puts
  // it above the window's other children.
  sheet->show();
  sheet->raise();
}

// A null image changes neither the shown nor the stored picture.
void MyAndDetailViewController::userDidChooseImage(const QImage &image) {
  if (image.isNull() || !backgroundView_) return;
  backgroundView_->setImage(image);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Stored as PNG because initializeUserInterface decodes the bytes as PNG under the same key; a
  // change of format or key has to be made in both places.
  image.save(&buffer, "PNG");
  Preferences::standard().setObject(backgroundKey(olderOwnMemberId()), png);
}

// ---- avatar ----

void MyAndDetailViewController::headerViewButtonPressed() {
  // The order of these titles is the index that actionSheetClickedButtonAtIndex receives: 0
  // camera, 1 album, 2 the large avatar.
  ProfilePageKit::presentAvatarSheet(
      this, {QStringLiteral("照相"), QStringLiteral("相册"), QStringLiteral("查看高清头像")},
      [this](int index) { actionSheetClickedButtonAtIndex(index); });
}

void MyAndDetailViewController::actionSheetClickedButtonAtIndex(int index) {
  if (index == 0) return pickImageFromCamera();
  if (index == 1) return showImageControlWith(1);
  // Any other index, such as one for closing the sheet, does nothing.
  if (index != 2) return;
  const QString path = NSStringNow::clearImgURLForCRUID(olderOwnMemberId());
  // Without a cached path there is nothing to show (an empty address opened a blank browser).
  if (path.isEmpty()) return showHint(QStringLiteral("没有高清头像"));
  MessageReadManager::defaultManager().showBrowserWithImagesOnTarget(QVariantList{HostConfig::apiHost() + path}, this);
}

void MyAndDetailViewController::didFinishSelectedImages(const QVariantList &images) {
  // The base class handles the selection first; the upload waits until yesButtonPressedWithImage
  // is called with the picture.
  ImageViewController::didFinishSelectedImages(images);
  ProfilePageKit::showAvatarPreview(this, this, images, preview_);
}

void MyAndDetailViewController::yesButtonPressedWithImage(const QVariant &first) {
  // A value that holds no image converts to a null one, and nothing is uploaded.
  const QImage picture = first.value<QImage>();
  if (!picture.isNull()) uploadAvatar(picture);
}

void MyAndDetailViewController::uploadAvatar(const QImage &picture) {
  showHint(QStringLiteral("头像正在识别中..."));
  // The picture is fitted to kAvatarSide before encoding, so the request's size does not follow
  // that of the original photo.
  const QImage square = UIImageImageScaleSize::imageCompressForSizeImage(picture, QSizeF(kAvatarSide, kAvatarSide));
  const QVariantMap para{{QStringLiteral("base64"), NSStringNow::imageStringFromImages({square})},
                         {QStringLiteral("user"), olderOwnMemberId()}};
  QPointer<MyAndDetailViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("mobile/Home/UpdateUser"), para,
      [self, square](const QVariant &reply, const WebResponse &, const WebError &error) {
        // A dropped upload said nothing at all; the member learns it did not go.
        if (error.isError()) {
          if (self) self->showHint(QStringLiteral("网络错误"));
          return;
        }
        const qint64 result = Value::longLongValue(reply.toMap().value(QStringLiteral("Result")));
        // Only 1 counts as success; any other code goes to alertAvatarRefusal, which is told the
        // number.
        if (result != 1) {
          ProfilePageKit::alertAvatarRefusal(result);
          return;
        }
        // The alert does not depend on the page, so the member hears of the success even after
        // leaving it; only the avatar update needs the page alive.
        UIAlertViewShow::showAlertWithMessage(QStringLiteral("头像修改成功"));
        if (self && self->headerView_) {
          // Shows the very picture that was sent, held by the callback, so no download is needed.
          self->headerView_->setIcon(QIcon(QPixmap::fromImage(square)));
          self->headerView_->setIconSize(self->headerView_->size());
        }
      });
}
