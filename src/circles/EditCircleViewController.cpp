/*
 * Shows the details of one circle as a scrolling page of sections and opens the pages and actions
 * that belong to it. Data comes from one request in initData(); its reply fills info_, from which
 * readState() derives the member's state and the rows, and then initUI() builds or updates the
 * sections. Building and placing are separate steps: buildHeader() and buildSections() remake just
 * those sections whose key changed, and placeContent() positions them for the page's width. The
 * circle ID and the group ID have to be set before the view loads, because viewDidLoad() reads
 * both. Pages opened from here report changes through callbacks that load the data again. Those
 * callbacks and the network replies hold a QPointer to the page, so one arriving after its
 * destruction does nothing.
 */
#include "CircleItemsViewController.h"
#include "EditCircleViewController.h"

#include <QPushButton>
#include <QScrollArea>
#include <QtMath>
#include <algorithm>

#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "ChatSendHelper.h"
#include "CircleDetailViewController.h"
#include "CreateCircleViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "JsonText.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "NoticesViewController.h"
#include "PageOpener.h"
#include "PageScroll.h"
#include "PicturesViewController.h"
#include "RemoteImage.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "SessionStore.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TapGestureRecognizer.h"
#include "UIAlertControllerShow.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {
// Object names double as lookup keys: placeContent(), tagChips() and memberAvatars() find the
// widgets by them, so a widget made without its name is neither placed nor counted.
const QString kEditChipName = QStringLiteral("editCircleChip");
const QString kEditAvatarName = QStringLiteral("editCircleMemberAvatar");
const QString kEditIdentityCellId = QStringLiteral("editCircleIdentityCell");

// Colours through palettes, not style sheets: a style sheet makes every
// widget beneath it go through the style-sheet style on each polish.
void editCircleFill(QWidget *widget, const QColor &color) {
  // Starting from the widget's own palette keeps its other colour roles; just the Window role
  // changes.
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, color);
  widget->setPalette(p);
  // A plain child widget does not paint its Window colour by default, so without this the palette
  // change would stay invisible.
  widget->setAutoFillBackground(true);
}

QLabel *editCircleLabel(QWidget *parent, const QString &text, int pixelSize, const QColor &color,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto *label = new QLabel(parent);
  // Names and remarks come from the host. Plain text stops QLabel from detecting markup in them
  // and rendering it as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  label->setFont(f);
  label->setAlignment(align);
  // The text colour goes through WindowText, the role a QLabel draws its text with.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  return label;
}

ui::ImageView *editCircleRoundAvatar(QWidget *parent, int x, int y) {
  auto *avatar = new ui::ImageView(parent);
  avatar->setGeometry(x, y, 40, 40);
  // Half of the 40 pixel side, which makes the square a circle. The radius in the style sheet has
  // to match it, or the border leaves the picture's edge.
  avatar->setCornerRadius(20);
  avatar->setStyleSheet(QStringLiteral("border:2px solid rgba(128,128,128,0.4);border-radius:20px;"));
  return avatar;
}

// A picture under the API host, decoded (off the main thread) no larger than
// the view shows it; without a path the placeholder alone (no request for
// the host's root).
void editCircleRemoteImage(ui::ImageView *view, const QString &path, const QString &placeholder, const QSize &shown) {
  const QImage fallback = ui::Image::named(placeholder);
  if (path.isEmpty()) return view->setImage(fallback);
  // The size is asked for in device pixels, rounded up so that the picture is not short of a
  // pixel: 40 logical pixels at a ratio of 1.5 give 60, at 1.25 they give 50.
  const qreal ratio = view->devicePixelRatioF();
  RemoteImage::setImage(view, QUrl(HostConfig::apiHost() + path), fallback,
                        QSize(qCeil(shown.width() * ratio), qCeil(shown.height() * ratio)));
}

const QColor kEditLightGrey(170, 170, 170);

// A row whose title takes its own width and whose detail the rest: the
// longest search-permission text does not fit half a row.
class EditCircleRowCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    // The base layout runs first and its result is adjusted: the title shrinks or grows to its
    // size hint, and the detail starts after it while keeping its right and bottom edges.
    // QRect::right() is the last pixel inside, so adding 9 leaves a gap of 8: a title at 15 with
    // width 90 ends at 104 and the detail begins at 113.
    QRect title = textLabel()->geometry();
    const QRect detail = detailTextLabel()->geometry();
    title.setWidth(textLabel()->sizeHint().width());
    textLabel()->setGeometry(title);
    detailTextLabel()->setGeometry(QRect(QPoint(title.right() + 9, detail.top()), detail.bottomRight()));
  }
};
}  // namespace

const QString EditCircleViewController::kCellId = QStringLiteral("editCircleCellid");
const QString EditCircleViewController::kSearchCellId = QStringLiteral("allowSearchedCell");

EditCircleViewController::EditCircleViewController(QObject *parent) : BaseRootViewController(parent), report_(this, this) {
  report_.setReasons(ReportRequest::reasons());
  setHidesBottomBarWhenPushed(true);
  setEdgesForExtendedLayout(EdgeBottom);
}

EditCircleViewController::~EditCircleViewController() {
  // The picker is made on first use from a frame alone, with no parent given, so the page disposes
  // of it here. It is null when the search row was never tapped.
  if (actionWindow_) actionWindow_->deleteLater();
}

EditCircleViewController *EditCircleViewController::initWithCircleID(const QString &circleId) {
  auto *page = new EditCircleViewController;
  // initData() sends this ID from viewDidLoad(), so it has to be in place before the view loads.
  // The page is made without a parent.
  page->circleID_ = circleId;
  return page;
}

// A service set on the page takes precedence over the shared one from ChatSendHelper.
ImChatService &EditCircleViewController::chat() const { return chat_ ? *chat_ : ChatSendHelper::chatService(); }

void EditCircleViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子资料"));
  // The chat button exists only when a group ID was set before loading; the other uses of
  // chatItem_ therefore test it for null.
  if (!groupId_.isEmpty()) {
    QPointer<EditCircleViewController> self(this);
    chatItem_ = new ui::BarButtonItem(QStringLiteral("群聊"), ui::BarButtonItem::Style::Plain, [self] {
      if (self) self->rightItemPressed();
    });
    navigationItem()->setRightBarButtonItem(chatItem_);
  }
  // A palette, not a style sheet: a sheet on the page would restyle every
  // widget of each rebuild.
  QPalette white = view()->palette();
  white.setColor(QPalette::Window, Qt::white);
  view()->setPalette(white);
  view()->setAutoFillBackground(true);
  // The index in this list is the value searchChoice() returns, so the order carries meaning. It
  // is filled before initData(), whose reply builds the rows that read it.
  isAllowSearchedArr_ = {QStringLiteral("可被名称、标签和ID搜索"), QStringLiteral("仅可被ID搜索"),
                         QStringLiteral("禁止被搜索")};
  initData();
}

void EditCircleViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // rightItemPressed() disables the button and a successful start of the chat leaves it so. Coming
  // back to the page passes through here and enables it again.
  if (chatItem_) chatItem_->setEnabled(true);
}

// Loads the circle and rebuilds the page from the reply. It serves the first load and each later
// refresh, so what the reply handler calls must cope with sections that already exist.
void EditCircleViewController::initData() {
  QPointer<EditCircleViewController> self(this);
  HTTPRequest()->requestWithURL(
      QStringLiteral("/api/ViewData/GetMyCircleDetailsByID"),
      {{QStringLiteral("mcid"), circleID_}, {QStringLiteral("cruid"), SessionStore::memberId()}},
      ApiRequestHandle::POST, QString(), QStringLiteral("请稍后..."), QString(),
      [self](const QVariant &reply, bool) {
        if (!self) return;
        const QVariantMap map = reply.toMap();
        // A reply counts as usable only if Result is at least 1 and Data is a map. Otherwise info_
        // and the sections keep their previous content and the user gets a message.
        if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1 || !Value::isMap(map.value(QStringLiteral("Data")))) {
          UIAlertControllerShow::showWithMessage(QStringLiteral("数据加载失败，请返回重试"), self, [self] {
            if (!self) return;
            ui::NavigationController *nav = self->navigationController();
            // The page may have been destroyed or covered by another while the message was open.
            // Popping only when it is on top avoids closing a different page.
            if (nav && nav->topViewController() == self) nav->popViewController(true);
          });
          return;
        }
        self->info_ = map.value(QStringLiteral("Data")).toMap();
        // Despite its name, the flag is true when the member is hidden: a nonzero value makes the
        // row read 已隐身.
        self->isNotHidding_ = Value::longLongValue(self->info_.value(QStringLiteral("yl7"))) != 0;
        // Forgets the choice made on this page, so that searchChoice() goes back to the setting
        // just loaded.
        self->chosenSearch_ = -1;
        // The order matters: readState() sets dataSource_, which initUI() needs for the rows and
        // for the height of the table.
        self->readState();
        self->initUI();
      });
}

// The page stays as it is under the loading hint until the reply, which
// remakes only what changed.
void EditCircleViewController::refresh() { initData(); }

// Finds the current member in the list and picks the rows for the resulting state_. IDs are
// compared as numbers, so it does not matter whether the host sends them as text or as numbers.
void EditCircleViewController::readState() {
  const qint64 me = Value::longLongValue(SessionStore::memberId());
  for (const QVariant &v : members()) {
    const QVariantMap member = v.toMap();
    if (Value::longLongValue(member.value(QStringLiteral("cruid"))) != me) continue;
    const qint64 yl = Value::longLongValue(member.value(QStringLiteral("yl")));
    // The host's values are not in the order of state_: 1 becomes 0, 2 stays 2 and 3 becomes 1. An
    // entry with yl 3 thus gives state_ 1 and the five rows without 是否隐身.
    if (yl == 1) state_ = 0;
    else if (yl == 2) state_ = 2;
    else if (yl == 3) state_ = 1;
  }
  // The titles also identify the rows: cellForRowAtIndexPath() and didSelectRowAtIndexPath()
  // compare against these exact texts, so a changed title has to change there too.
  if (state_ == 1)
    dataSource_ = {QStringLiteral("成员管理"), QStringLiteral("身份验证"), QStringLiteral("编辑资料"),
                   QStringLiteral("搜索权限设置"), QStringLiteral("举报")};
  else if (state_ == 2)
    dataSource_ = {QStringLiteral("成员管理"), QStringLiteral("身份验证"), QStringLiteral("编辑资料"),
                   QStringLiteral("搜索权限设置"), QStringLiteral("是否隐身"), QStringLiteral("举报")};
  else
    dataSource_ = {QStringLiteral("是否隐身"), QStringLiteral("举报")};
}

// Runs after each successful load. The scroll area and its content widget are made once, which
// keeps the scroll position and the sections that did not change.
void EditCircleViewController::initUI() {
  if (!scrollView_) {
    auto *scroll = new QScrollArea(view());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // placeContent() sets the content's size itself. A resizable widget would be stretched to the
    // viewport instead.
    scroll->setWidgetResizable(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("editCircleContent"));
    editCircleFill(content, QColor(230, 230, 230, 178));
    scroll->setWidget(content);
    PageScroll::dragScroll(scroll);
    scroll->show();
    scrollView_ = scroll;
  }
  buildContent();
  report_.table();
  report_.background();
  // Called directly because a finished request does not by itself cause a layout pass; this gives
  // a new scroll area its geometry.
  viewDidLayoutSubviews();
  // The picker and its dimming view stay above the sections.
  report_.raise();
}

void EditCircleViewController::buildContent() {
  // Building comes before placing, since placeContent() looks up children in the sections without
  // testing for null. Placing always runs here, even at an unchanged width, because a new remark
  // or new tags alter the heights.
  QWidget *content = scrollView_->widget();
  buildHeader(content);
  buildSections(content);
  placeContent(view()->width());
}

void EditCircleViewController::viewDidLayoutSubviews() {
  // The sections are placed for the page's width, again for a new one; the
  // report sheet rests below the page.
  const int w = view()->width();
  // Layout can happen before the first reply, when there is no scroll area yet. The sections are
  // placed again only if the width differs, as a change of height moves none of them.
  if (scrollView_) {
    if (scrollView_->widget()->width() != w) placeContent(w);
    scrollView_->setGeometry(view()->rect());
  }
  report_.layout();
}

QVariantList EditCircleViewController::members() {
  const QString text = Value::text(info_.value(QStringLiteral("yl4")));
  // Parsing is repeated only when the JSON text changed. The separate flag is needed for the first
  // call: an empty text would equal the initial membersText_ and look as if it had been read
  // already.
  if (!membersRead_ || text != membersText_) {
    membersText_ = text;
    members_ = JsonText::parseText(text).toList();
    membersRead_ = true;
  }
  return members_;
}

QWidget *EditCircleViewController::keepOrRemake(QPointer<QWidget> &section, QString &key, const QString &newKey,
                                                 QWidget *content) {
  // Returns null when the section can stay, and otherwise a new empty widget for the caller to
  // fill. Testing the section as well as the key matters on the first build, when an empty remark
  // equals the empty initial key.
  if (section && key == newKey) return nullptr;
  if (section) {
    // The old section disappears at once but is deleted from the event loop, so a signal handler
    // of one of its children can still finish.
    section->hide();
    section->deleteLater();
  }
  key = newKey;
  // A child added to a visible parent stays hidden until it is shown, so the callers call show()
  // once the section is filled.
  section = new QWidget(content);
  return section;
}

// Avatar, name, number, time and the tag chips, remade only when one of them
// changed.
void EditCircleViewController::buildHeader(QWidget *content) {
  const QVariant qzID = info_.value(QStringLiteral("qzID"));
  // Null and absent values are treated alike here; both lead to the fallback text for the number
  // and to the single chip 无 for the tags.
  const bool noNumber = Value::isNull(qzID) || Value::isMissing(qzID);
  const QVariant bq = info_.value(QStringLiteral("bq"));
  const bool noTags = Value::isNull(bq) || Value::isMissing(bq);
  const QString headerImg = Value::text(info_.value(QStringLiteral("HeaderImg")));
  // The key holds what the header shows, including the host, because the picture's address is
  // built from it. The separator keeps neighbouring fields apart, so "ab" and "c" do not equal "a"
  // and "bc". The \x01 marker tells a missing value from an empty one.
  const QString key = QStringList{HostConfig::apiHost(), headerImg,
                                  Value::text(info_.value(QStringLiteral("qName"))),
                                  noNumber ? QStringLiteral("\x01") : Value::str(qzID),
                                  Value::str(info_.value(QStringLiteral("createTime"))),
                                  noTags ? QStringLiteral("\x01") : Value::text(bq)}
                          .join(QChar(0x1f));
  QWidget *header = keepOrRemake(header_, headerKey_, key, content);
  if (!header) return;
  header->setObjectName(QStringLiteral("editCircleHeader"));

  auto *avatar = new ui::ImageView(header);
  avatar->setObjectName(QStringLiteral("editCircleAvatar"));
  avatar->setCornerRadius(6);
  editCircleRemoteImage(avatar, headerImg, QStringLiteral("morenqun"), QSize(80, 80));
  editCircleLabel(header, Value::text(info_.value(QStringLiteral("qName"))), 16, Qt::black, Qt::AlignCenter)
      ->setObjectName(QStringLiteral("editCircleName"));
  const QString number = noNumber ? QStringLiteral("圈子ID暂时木有") : QStringLiteral("圈子ID:%1").arg(Value::str(qzID));
  editCircleLabel(header, number, 14, Qt::darkGray, Qt::AlignCenter)->setObjectName(QStringLiteral("editCircleNumber"));
  for (const char *name : {"editCircleLine1", "editCircleLine2"}) {
    auto *l = new QWidget(header);
    l->setObjectName(QLatin1String(name));
    editCircleFill(l, QColor(160, 160, 160, 128));
  }
  editCircleLabel(header, QStringLiteral("创建时间:%1").arg(Value::str(info_.value(QStringLiteral("createTime")))), 12,
                  Qt::darkGray, Qt::AlignCenter)
      ->setObjectName(QStringLiteral("editCircleTime"));
  const QStringList tags = noTags ? QStringList{QStringLiteral("无")} : Value::text(bq).split(QLatin1Char(','));
  for (const QString &tag : tags) {
    // getALabel() first attaches the chip to the scroll content. Moving it under the header lets
    // it be found by placeContent() and deleted together with the header.
    QLabel *chip = getALabel();
    chip->setParent(header);
    chip->setText(tag);
  }
  header->show();
}

// Notices and album, introduction, creator, members, the rows and the footer;
// a section is remade only when what it shows changed.
void EditCircleViewController::buildSections(QWidget *content) {
  // Captured by the click and tap handlers below in place of a bare pointer to the page.
  QPointer<EditCircleViewController> self(this);
  // Notices and album.
  if (QWidget *notices = keepOrRemake(notices_, noticesKey_, QStringLiteral("notices"), content)) {
    editCircleFill(notices, Qt::white);
    // The picture is created before the two buttons so that they lie above it and receive the
    // clicks. Their transparent background lets it show through.
    auto *gonggao = new ui::ImageView(notices);
    gonggao->setObjectName(QStringLiteral("editCircleNoticesPicture"));
    gonggao->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
    for (int tag : {kNoticesTag, kAlbumTag}) {
      auto *half = new QPushButton(notices);
      half->setFlat(true);
      half->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
      // The tag serves twice: placeContent() reads it to decide which half of the row the button
      // covers, and the click handler passes it on to GongGaoButtonPressed().
      half->setProperty("tag", tag);
      connect(half, &QPushButton::clicked, this, [self, tag] {
        if (self) self->GongGaoButtonPressed(tag);
      });
    }
  }
  notices_->show();

  // Introduction.
  const QString remark = Value::text(info_.value(QStringLiteral("remark")));
  if (QWidget *intro = keepOrRemake(intro_, introKey_, remark, content)) {
    editCircleFill(intro, Qt::white);
    QLabel *remarkLabel = editCircleLabel(intro, remark, 12, kEditLightGrey);
    remarkLabel->setObjectName(QStringLiteral("editCircleRemark"));
    remarkLabel->setWordWrap(true);
    editCircleLabel(intro, QStringLiteral("圈子介绍"), 15, Qt::black)->setObjectName(QStringLiteral("editCircleIntroTitle"));
    new ui::TapGestureRecognizer(intro, [self](ui::TapGestureRecognizer *) {
      if (self) self->GGPreseed();
    });
  }
  intro_->show();

  // Creator.
  const QString creator = Value::str(info_.value(QStringLiteral("cruid")));
  const QString creatorName = Value::text(info_.value(QStringLiteral("yl6")));
  if (QWidget *owner = keepOrRemake(owner_, ownerKey_, QStringList{creator, creatorName}.join(QChar(0x1f)), content)) {
    editCircleFill(owner, Qt::white);
    editCircleLabel(owner, QStringLiteral("创建者"), 15, Qt::black)->setGeometry(10, 5, 100, 20);
    QLabel *ownerArrow = getAJianTou();
    ownerArrow->setParent(owner);
    // The member strip uses the same name for its arrow. This causes no mix-up, as placeContent()
    // searches the direct children of one section at a time.
    ownerArrow->setObjectName(QStringLiteral("editCircleArrow"));
    ui::ImageView *ownerAvatar = editCircleRoundAvatar(owner, 10, 28);
    UIImageViewHeadImage::imageWithUsername(ownerAvatar, creator, ui::Image::named(QStringLiteral("moren")));
    editCircleLabel(owner, creatorName, 12, kEditLightGrey, Qt::AlignCenter)->setGeometry(0, 70, 60, 16);
    new ui::TapGestureRecognizer(owner, [self](ui::TapGestureRecognizer *) {
      if (self) self->ownerPreseed();
    });
  }
  owner_->show();

  // Members: their avatars are made as the strip has room for them.
  members();
  // The call to members() above has to come first, as it brings membersText_ up to date; otherwise
  // the key would describe the previous list and the strip would not be remade.
  const QString itemsKey = QStringList{HostConfig::apiHost(), Value::str(info_.value(QStringLiteral("y"))), membersText_}
                               .join(QChar(0x1f));
  if (QWidget *items = keepOrRemake(items_, itemsKey_, itemsKey, content)) {
    editCircleFill(items, Qt::white);
    editCircleLabel(items, QStringLiteral("圈子成员"), 15, Qt::black)->setGeometry(10, 5, 100, 20);
    editCircleLabel(items, QStringLiteral("%1人").arg(Value::str(info_.value(QStringLiteral("y")))), 10, kEditLightGrey,
                    Qt::AlignRight | Qt::AlignVCenter)
        ->setObjectName(QStringLiteral("editCircleCount"));
    QLabel *itemsArrow = getAJianTou();
    itemsArrow->setParent(items);
    itemsArrow->setObjectName(QStringLiteral("editCircleArrow"));
    new ui::TapGestureRecognizer(items, [self](ui::TapGestureRecognizer *) {
      if (self) self->itemsPressed();
    });
  }
  items_->show();

  // The rows: as high as all of them, so the list never scrolls itself. The
  // list and the held identity row stay; a rebuild asks the question anew.
  if (!tableview_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, content);
    table->setScrollEnabled(false);
    table->setDataSource(this);
    table->setDelegate(this);
    tableview_ = table;
  }
  if (cell_) cell_->detailTextLabel()->setText(QStringLiteral("需要身份验证"));
  tableview_->reloadData();
  tableview_->show();

  // Footer.
  if (QWidget *footer = keepOrRemake(footer_, footerKey_, QString(isCreator() ? u'1' : u'0'), content)) {
    editCircleFill(footer, Qt::white);
    auto *button = new QPushButton(isCreator() ? QStringLiteral("删除圈子") : QStringLiteral("退出圈子"), footer);
    button->setStyleSheet(QStringLiteral("QPushButton{background:rgb(226,77,83);color:white;border:none;border-radius:4px;}"));
    connect(button, &QPushButton::clicked, this, [self] {
      if (self) self->deleteButtonPressed();
    });
    footerButton_ = button;
  }
  footer_->show();
}

// Every section placed for the page's width `w`, one under the other.
void EditCircleViewController::placeContent(int w) {
  QWidget *content = scrollView_->widget();
  // Header: what spans the page, and the chips wrapped in it (one wider
  // than the page is left out without a gap).
  const auto part = [](QWidget *section, const char *name) {
    return section->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
  };
  part(header_, "editCircleAvatar")->setGeometry((w - 80) / 2, 10, 80, 80);
  part(header_, "editCircleName")->setGeometry(0, 93, w, 20);
  part(header_, "editCircleNumber")->setGeometry(0, 116, w, 18);
  part(header_, "editCircleLine1")->setGeometry(0, 135, w, 1);
  part(header_, "editCircleTime")->setGeometry(0, 137, w, 16);
  part(header_, "editCircleLine2")->setGeometry(0, 155, w, 1);
  // Chips flow from left to right and wrap when a chip and its gap of 8 would pass w - 10. With w
  // = 320 and three chips of width 100, x goes 10, 118, 226; the third would reach 334, beyond
  // 310, so it moves to x = 10, 20 pixels lower.
  int x = 10, y = kTagsTop;
  for (QLabel *chip : header_->findChildren<QLabel *>(kEditChipName, Qt::FindDirectChildrenOnly)) {
    // The measured text gets 15 extra pixels, which leave some colour on both sides of the centred
    // text.
    const int width = int(NSStringNow::getLengthFromString(chip->text(), chip->font(), w).width() + 15);
    // Set in both directions, so a chip left out on a narrow page comes back when the page gets
    // wider.
    chip->setVisible(width <= w - 20);
    if (width > w - 20) continue;
    if (x + width + 8 > w - 10) {
      y += 20;
      x = 10;
    }
    chip->setGeometry(x, y, width, 15);
    x += width + 8;
  }
  // y is the top of the last chip row and a chip is 15 high, so the header ends right below that
  // row. The notices start at y + 22, which leaves 7 pixels between them.
  header_->setGeometry(0, 0, w, y + 15);
  headerChipsTop_ = y;

  // Notices and album.
  const int noticesTop = y + 22;
  const double noticesScale = ui::Screen::scaledFor(w);
  const int noticesHeight = int(55 * noticesScale);
  notices_->setGeometry(0, noticesTop, w, noticesHeight);
  // The picture (both buttons' signs and words) keeps its own shape: across
  // the row at the phone sizes, in its middle on a wider page.
  const QSize picture(std::min(w, qRound(320 * noticesScale)), noticesHeight);
  auto *gonggao = static_cast<ui::ImageView *>(part(notices_, "editCircleNoticesPicture"));
  // The picture is fetched again only when its size changed, so placing at the same size costs no
  // new image.
  if (gonggao->size() != picture) gonggao->setImage(ui::Image::named(QStringLiteral("gonggao"), picture));
  gonggao->setGeometry(QRect(QPoint((w - picture.width()) / 2, 0), picture));
  // The right half takes w - w / 2 rather than w / 2, so an odd width leaves no column without a
  // button: 375 splits into 187 and 188.
  for (QPushButton *half : notices_->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
    half->setGeometry(half->property("tag").toInt() == kNoticesTag ? QRect(0, 0, w / 2, noticesHeight)
                                                                   : QRect(w / 2, 0, w - w / 2, noticesHeight));

  // Introduction.
  auto *remarkLabel = static_cast<QLabel *>(part(intro_, "editCircleRemark"));
  // Measured with the label's own font and the same w - 20 it is given below, so that the wrapped
  // text fits. The section is 50 higher than the text: 35 above and 15 below. A text of 30 gives a
  // section of 80.
  const int remarkHeight = int(NSStringNow::getLengthFromString(remarkLabel->text(), remarkLabel->font(), w - 20).height());
  part(intro_, "editCircleIntroTitle")->setGeometry(10, 8, w - 20, 20);
  remarkLabel->setGeometry(10, 35, w - 20, remarkHeight);
  intro_->setGeometry(0, noticesTop + noticesHeight + 10, w, remarkHeight + 50);

  // Creator.
  owner_->setGeometry(0, intro_->geometry().bottom() + 1 + 10, w, 90);
  part(owner_, "editCircleArrow")->setGeometry(w - 25, 37, 15, 15);

  // Members: as many as the strip has room for; those made for a wider page wait hidden.
  items_->setGeometry(0, owner_->geometry().bottom() + 1 + 10, w, 90);
  part(items_, "editCircleCount")->setGeometry(w - 130, 5, 100, 20);
  part(items_, "editCircleArrow")->setGeometry(w - 25, 37, 15, 15);
  const QVariantList all = members();
  // Avatars and names are created in pairs and in member order, so index i means the same member
  // in both lists and in members(). Both lists are taken before the loop and do not contain what
  // it adds.
  const QList<ui::ImageView *> made = items_->findChildren<ui::ImageView *>(kEditAvatarName, Qt::FindDirectChildrenOnly);
  const QList<QLabel *> names = items_->findChildren<QLabel *>(QStringLiteral("editCircleMemberName"), Qt::FindDirectChildrenOnly);
  for (qsizetype i = 0; i < all.size(); ++i) {
    const int ax = 10 + 45 * int(i);
    // Avatars stand 45 apart and must end by w - 10. At w = 320 the last one that fits is i = 5,
    // at 235, so six are shown; at w = 375 it is i = 7, at 325, so eight are.
    const bool room = ax + 40 <= w - 10;
    // Without room the loop stops only after the avatars already made, since those still have to
    // be hidden. Going from 375 to 320 hides numbers 6 and 7, and widening again merely shows
    // them.
    if (!room && i >= made.size()) break;
    if (i >= made.size()) {
      const QVariantMap member = all.at(i).toMap();
      ui::ImageView *avatar = editCircleRoundAvatar(items_, ax, 32);
      avatar->setObjectName(kEditAvatarName);
      editCircleRemoteImage(avatar, Value::text(member.value(QStringLiteral("yl5"))), QStringLiteral("moren"), QSize(40, 40));
      QLabel *name = editCircleLabel(items_, Value::text(member.value(QStringLiteral("yl4"))), 12, kEditLightGrey, Qt::AlignCenter);
      name->setObjectName(QStringLiteral("editCircleMemberName"));
      name->setGeometry(ax, 73, 40, 15);
      // The strip may be on screen already, and a child added to a visible parent would otherwise
      // stay hidden.
      avatar->setVisible(room);
      name->setVisible(room);
      continue;
    }
    made.at(i)->setVisible(room);
    if (i < names.size()) names.at(i)->setVisible(room);
  }

  // The rows, then the footer.
  const int listTop = items_->geometry().bottom() + 1 + 10;
  // The height is 40 for each row, the same value heightForRowAtIndexPath() returns. The two have
  // to change together, because the table does not scroll and would cut off its last rows.
  tableview_->setGeometry(0, listTop, w, 40 * int(dataSource_.size()));
  const int footerTop = listTop + 40 * int(dataSource_.size());
  footer_->setGeometry(0, footerTop, w, 50);
  if (footerButton_) footerButton_->setGeometry(15, 10, w - 30, 30);
  // The footer is 50 high, so 60 pixels of empty content remain below it at the end of the scroll.
  content->resize(w, footerTop + 110);
}

QLabel *EditCircleViewController::getALabel() {
  // The parent is provisional: buildHeader() moves the chip into the header. The object name set
  // next is what makes the chip findable there.
  auto *chip = new QLabel(scrollView_ ? scrollView_->widget() : nullptr);
  chip->setObjectName(kEditChipName);
  chip->setTextFormat(Qt::PlainText);
  QFont f = chip->font();
  f.setPixelSize(12);
  chip->setFont(f);
  chip->setAlignment(Qt::AlignCenter);
  chip->setStyleSheet(QStringLiteral("background:rgb(135,185,233);color:white;border-radius:2px;"));
  return chip;
}

QLabel *EditCircleViewController::getAJianTou() {
  // Also attached to the scroll content at first; the caller moves it into its section, and
  // placeContent() sets its position.
  auto *arrow = new ui::ImageView(scrollView_ ? scrollView_->widget() : nullptr);
  arrow->setImage(ui::Image::named(QStringLiteral("jiantou"), QSize(15, 15)));
  return arrow;
}

QList<QLabel *> EditCircleViewController::tagChips() const {
  QList<QLabel *> out;
  if (!header_) return out;
  for (QLabel *l : header_->findChildren<QLabel *>(kEditChipName, Qt::FindDirectChildrenOnly))
    if (!l->isHidden()) out << l;
  return out;
}

QList<ui::ImageView *> EditCircleViewController::memberAvatars() const {
  QList<ui::ImageView *> out;
  if (!items_) return out;
  for (ui::ImageView *a : items_->findChildren<ui::ImageView *>(kEditAvatarName, Qt::FindDirectChildrenOnly))
    if (!a->isHidden()) out << a;
  return out;
}

// ---- rows ----

// The search permission shown: the one just chosen, else the host's
// ("isSearchName" 4 reads as the first); -1 for none.
int EditCircleViewController::searchChoice() const {
  // The host counts from 1 and the list from 0, so 1, 2 and 3 become 0, 1 and 2, and 4 also
  // becomes 0. A setting of 0 gives -1. Larger values come out above 2, which is why the callers
  // check the range before using the result as an index.
  if (chosenSearch_ >= 0) return chosenSearch_;
  const qint64 setting = Value::longLongValue(info_.value(QStringLiteral("isSearchName")));
  return setting == 4 ? 0 : int(setting - 1);
}

int EditCircleViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

double EditCircleViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 40; }

ui::TableViewCell *EditCircleViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                   const ui::IndexPath &indexPath) {
  using Cell = ui::TableViewCell;
  // value() yields an empty string for a row outside the list, which matches none of the titles
  // below.
  const QString title = dataSource_.value(indexPath.row);
  if (title == QStringLiteral("身份验证")) {
    // The page holds this row: the answer to the question shows in it.
    if (!cell_) {
      cell_ = new EditCircleRowCell(Cell::CellStyle::Value1, kEditIdentityCellId);
      cell_->textLabel()->setText(title);
      cell_->detailTextLabel()->setText(QStringLiteral("需要身份验证"));
    }
    return cell_;
  }
  const bool search = title == QStringLiteral("搜索权限设置");
  // The search row has its own reuse identifier, so its cell is not exchanged with those of the
  // other rows.
  const QString id = search ? kSearchCellId : kCellId;
  Cell *cell = tableView->dequeueReusableCellWithIdentifier(id);
  if (!cell) cell = new EditCircleRowCell(Cell::CellStyle::Value1, id);
  cell->textLabel()->setText(title);
  // A dequeued cell may have served another row, so detail text, accessory and selection style
  // return to their defaults before the row sets its own.
  cell->detailTextLabel()->setText(QString());
  cell->setAccessoryType(Cell::AccessoryType::None);
  cell->setSelectionStyle(Cell::SelectionStyle::Default);
  if (search) {
    const int k = searchChoice();
    cell->detailTextLabel()->setText(k >= 0 && k <= 2 ? isAllowSearchedArr_.at(k) : QString());
    cell->setAccessoryType(Cell::AccessoryType::DisclosureIndicator);
  } else if (title == QStringLiteral("是否隐身")) {
    cell->detailTextLabel()->setText(isNotHidding_ ? QStringLiteral("已隐身") : QStringLiteral("未隐身"));
    cell->setAccessoryType(Cell::AccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(Cell::SelectionStyle::None);
  } else if (title == QStringLiteral("举报") && state_ == 0) {
    cell->setAccessoryType(Cell::AccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(Cell::SelectionStyle::None);
  }
  return cell;
}

void EditCircleViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // Deselecting first keeps the row from staying highlighted after a pushed page or a dialog
  // closes.
  tableView->deselectRowAtIndexPath(indexPath, true);
  const QString title = dataSource_.value(indexPath.row);
  if (title == QStringLiteral("成员管理")) return openMemberManagement();
  if (title == QStringLiteral("编辑资料")) return openChange();
  if (title == QStringLiteral("身份验证")) return askIdentity();
  if (title == QStringLiteral("搜索权限设置")) {
    if (!actionWindow_) {
      // Made on the first tap, because the window's rectangle is known only once the page is
      // shown; later taps reuse the same picker.
      actionWindow_ = ActionWindow::initWithFrame(view()->window()->rect());
      actionWindow_->setDelegate(this);
      actionWindow_->setTitleString(QStringLiteral("请选择被搜索权限"));
    }
    // The choice the row names is marked when the list opens.
    const int k = searchChoice();
    // Anything outside 0 to 2 opens the list with no row marked, in line with the empty detail
    // text the cell shows for such a value.
    actionWindow_->setSelectedRow(k >= 0 && k <= 2 ? k : ReportTableView::kNothingChosen);
    actionWindow_->showWithData(isAllowSearchedArr_);
    return;
  }
  if (title == QStringLiteral("是否隐身")) return askHiding();
  if (title == QStringLiteral("举报")) return showReport();
}

void EditCircleViewController::openMemberManagement() {
  ui::NavigationController *nav = navigationController();
  // Checked before the next page is created, since a page that cannot be pushed would have nobody
  // to take it.
  if (!nav) return;
  CircleDetailViewController *page = CircleDetailViewController::initWithData(info_, isCreator());
  // The group ID and the permission to add news are handed over only when isCreator() holds; for
  // others the page keeps its defaults.
  if (isCreator()) {
    if (!groupId_.isEmpty()) page->setGroupID(groupId_);
    page->setCanAddNews(true);
  }
  QPointer<EditCircleViewController> self(this);
  // The pushed page reports whether something changed, and only then is the circle loaded again,
  // so a mere visit causes no request.
  page->setNeedRefreshCircleDetailBlock([self](bool changed) {
    if (self && changed) self->refresh();
  });
  nav->pushViewController(page, true);
}

void EditCircleViewController::openChange() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *page = new CreateCircleViewController;
  page->setIsChangeOrCreate(true);
  // The editing page starts from the data loaded last, so it opens without a request from here.
  page->setInfo(info_);
  page->setGroupId(groupId_);
  QPointer<EditCircleViewController> self(this);
  page->setChangeCircleMessageSuccessedBlock([self](bool changed) {
    if (self && changed) self->initData();
  });
  nav->pushViewController(page, true);
}

void EditCircleViewController::GongGaoButtonPressed(int tag) {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  // The ID for both pages is taken from the loaded details, not from circleID_.
  const QString id = Value::str(info_.value(QStringLiteral("ID")));
  if (tag == kNoticesTag) {
    auto *page = new NoticesViewController;
    page->setCircleId(id);
    // The notices page is given the state found by readState(); the album page gets the circle's
    // ID alone.
    page->setState(state_);
    nav->pushViewController(page, true);
    return;
  }
  auto *page = new PicturesViewController;
  page->setCircleId(id);
  nav->pushViewController(page, true);
}

void EditCircleViewController::ownerPreseed() {
  // The creator is identified by the cruid of the circle itself, not by one of the entries in the
  // member list.
  pages::push(this, pages::MemberDetail{.cruid = Value::str(info_.value(QStringLiteral("cruid")))});
}

namespace {
void editCircleOpenMemberStatistics(ui::NavigationController *nav, const QString &circleId) {
  nav->pushViewController(CircleItemsViewController::initWIthCircleID(circleId), true);
}
}  // namespace

void EditCircleViewController::itemsPressed() {
  if (ui::NavigationController *nav = navigationController())
    editCircleOpenMemberStatistics(nav, Value::str(info_.value(QStringLiteral("ID"))));
}

void EditCircleViewController::GGPreseed() {}

// ---- group chat ----

void EditCircleViewController::rightItemPressed() {
  // Disabled for the whole sequence of two requests, so a second tap cannot start another chat.
  // Each failure enables it again through the handler below; after success viewWillAppear() does
  // so when the user returns.
  if (chatItem_) chatItem_->setEnabled(false);
  QPointer<EditCircleViewController> self(this);
  // Shared by the failure paths of both requests. It is copied into the callbacks and checks the
  // page itself, so they can call it without a test of their own.
  auto failed = [self](const QString &hint) {
    if (!self) return;
    self->showHint(hint);
    if (self->chatItem_) self->chatItem_->setEnabled(true);
  };
  // Two steps: the chat service delivers the group's accounts, then the host turns them into the
  // roster the chat page needs. An error or an empty group ID ends the sequence before the second
  // request.
  chat().fetchGroupInfoAsync(groupId_, [self, failed](const ImGroup &group, const ImError &error) {
    if (!self) return;
    if (error.isError() || group.groupId.isEmpty()) return failed(QStringLiteral("加载失败，请重试"));
    // Copied because group is just a reference given to this callback, while the title is needed
    // later, when the second reply arrives.
    const QString title = group.title;
    NetWorkingManager::postWithURLString(
        HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"),
        {{QStringLiteral("ids"), group.memberAccounts.join(QLatin1Char(','))}, {QStringLiteral("phone"), QStringLiteral("1")}},
        [self, failed, title](const QVariant &reply) {
          if (!self) return;
          // An empty roster counts as a failure too, so the chat does not open without member
          // data.
          if (!Value::isList(reply) || reply.toList().isEmpty()) return failed(QStringLiteral("加载失败，请重试"));
          self->openChat(reply.toList(), title);
        },
        [failed](const WebError &) { failed(QStringLiteral("网络异常")); });
  });
}

void EditCircleViewController::openChat(const QVariantList &roster, const QString &title) {
  // The chat is addressed by the group ID, while the circle ID travels along separately.
  pages::Chat chat{.chatter = groupId_,
                   .type = pages::Chat::kGroup,
                   .groupInfo = roster,
                   .title = title,
                   .isQZQ = true,
                   .circleID = circleID_};
  QPointer<EditCircleViewController> self(this);
  // Lets the chat page ask for a reload of the circle when something changed there.
  chat.needRefreshCircleDetail = [self](bool changed) {
    if (self && changed) self->refresh();
  };
  pages::push(this, chat);
}
