#include "CircleItemsViewController.h"
#include "EditCircleViewController.h"

#include <QPushButton>
#include <QScrollArea>

#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "ChatSendHelper.h"
#include "ChatViewController.h"
#include "CircleDetailViewController.h"
#include "CreateCircleViewController.h"
#include "FitScreen.h"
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
#include "PersonShowDetailViewController.h"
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
const QString kEditChipName = QStringLiteral("editCircleChip");
const QString kEditAvatarName = QStringLiteral("editCircleMemberAvatar");
const QString kEditIdentityCellId = QStringLiteral("editCircleIdentityCell");

QLabel *editCircleLabel(QWidget *parent, const QString &text, int pixelSize, const QColor &color,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  label->setFont(f);
  label->setAlignment(align);
  label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(color.name()));
  return label;
}

QWidget *editCircleSection(QWidget *parent, int top, int height) {
  auto *section = new QWidget(parent);
  section->setGeometry(0, top, int(ui::Screen::width()), height);
  section->setAutoFillBackground(true);
  section->setStyleSheet(QStringLiteral("background:white;"));
  return section;
}

ui::ImageView *editCircleRoundAvatar(QWidget *parent, int x, int y) {
  auto *avatar = new ui::ImageView(parent);
  avatar->setGeometry(x, y, 40, 40);
  avatar->setCornerRadius(20);
  avatar->setStyleSheet(QStringLiteral("border:2px solid rgba(128,128,128,0.4);border-radius:20px;"));
  return avatar;
}

// A picture under the API host; without a path the placeholder alone (no
// request for the host's root).
void editCircleRemoteImage(ui::ImageView *view, const QString &path, const QString &placeholder) {
  const QImage fallback = ui::Image::named(placeholder);
  if (path.isEmpty()) return view->setImage(fallback);
  RemoteImage::setImage(view, HostConfig::apiHost() + path, fallback);
}

const QColor kEditLightGrey(170, 170, 170);

// A row whose title takes its own width and whose detail the rest: the
// longest search-permission text does not fit half a row.
class EditCircleRowCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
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

EditCircleViewController::EditCircleViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
  setEdgesForExtendedLayout(EdgeBottom);
}

EditCircleViewController::~EditCircleViewController() {
  if (actionWindow_) actionWindow_->deleteLater();
}

EditCircleViewController *EditCircleViewController::initWithCircleID(const QString &circleId) {
  auto *page = new EditCircleViewController;
  page->circleID_ = circleId;
  return page;
}

ImChatService &EditCircleViewController::chat() const { return chat_ ? *chat_ : ChatSendHelper::chatService(); }

void EditCircleViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子资料"));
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
  isAllowSearchedArr_ = {QStringLiteral("可被名称、标签和ID搜索"), QStringLiteral("仅可被ID搜索"),
                         QStringLiteral("禁止被搜索")};
  initData();
}

void EditCircleViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  if (chatItem_) chatItem_->setEnabled(true);
}

void EditCircleViewController::initData() {
  QPointer<EditCircleViewController> self(this);
  HTTPRequest()->requestWithURL(
      QStringLiteral("/api/ViewData/GetMyCircleDetailsByID"),
      {{QStringLiteral("mcid"), circleID_}, {QStringLiteral("cruid"), SessionStore::memberId()}},
      ApiRequestHandle::POST, QString(), QStringLiteral("请稍后..."), QString(),
      [self](const QVariant &reply, bool) {
        if (!self) return;
        const QVariantMap map = reply.toMap();
        if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1 || !Value::isMap(map.value(QStringLiteral("Data")))) {
          UIAlertControllerShow::showWithMessage(QStringLiteral("数据加载失败，请返回重试"), self, [self] {
            if (!self) return;
            ui::NavigationController *nav = self->navigationController();
            if (nav && nav->topViewController() == self) nav->popViewController(true);
          });
          return;
        }
        self->info_ = map.value(QStringLiteral("Data")).toMap();
        self->isNotHidding_ = Value::longLongValue(self->info_.value(QStringLiteral("yl7"))) != 0;
        self->chosenSearch_ = -1;
        self->readState();
        self->initUI();
      });
}

void EditCircleViewController::refresh() {
  if (scrollView_) scrollView_->deleteLater();
  initData();
}

void EditCircleViewController::readState() {
  const qint64 me = Value::longLongValue(SessionStore::memberId());
  for (const QVariant &v : JsonText::parseText(Value::text(info_.value(QStringLiteral("yl4")))).toList()) {
    const QVariantMap member = v.toMap();
    if (Value::longLongValue(member.value(QStringLiteral("cruid"))) != me) continue;
    const qint64 yl = Value::longLongValue(member.value(QStringLiteral("yl")));
    if (yl == 1) state_ = 0;
    else if (yl == 2) state_ = 2;
    else if (yl == 3) state_ = 1;
  }
  if (state_ == 1)
    dataSource_ = {QStringLiteral("成员管理"), QStringLiteral("身份验证"), QStringLiteral("编辑资料"),
                   QStringLiteral("搜索权限设置"), QStringLiteral("举报")};
  else if (state_ == 2)
    dataSource_ = {QStringLiteral("成员管理"), QStringLiteral("身份验证"), QStringLiteral("编辑资料"),
                   QStringLiteral("搜索权限设置"), QStringLiteral("是否隐身"), QStringLiteral("举报")};
  else
    dataSource_ = {QStringLiteral("是否隐身"), QStringLiteral("举报")};
}

void EditCircleViewController::initUI() {
  for (QWidget *child : view()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    child->hide();
    child->deleteLater();
  }
  reportShown_ = false;
  const int w = int(ui::Screen::width());
  auto *scroll = new QScrollArea(view());
  scroll->setGeometry(view()->rect());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(false);
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("editCircleContent"));
  content->setStyleSheet(QStringLiteral("#editCircleContent{background:rgba(230,230,230,0.7);}"));
  const int tagsBottom = buildHeader(content);
  const int end = buildSections(content, tagsBottom);
  content->resize(w, end);
  scroll->setWidget(content);
  scroll->show();
  scrollView_ = scroll;
  // The view fills the page once it stands in its navigation controller.
  view()->installEventFilter(this);

  backgroundView_ = BackGroundView::initWithFrame(view()->rect(), view());
  backgroundView_->hide();
  reportTable_ = ReportTableView::initWithFrame(reportRestingFrame(), ui::TableView::Style::Plain, view());
  reportTable_->setScrollEnabled(false);
  reportTable_->setTitleString(QStringLiteral("选择举报类型"));
  reportTable_->setBodyArray(ReportRequest::reasons());
  reportTable_->setReportDelegate(this);
  reportTable_->show();
}

bool EditCircleViewController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view() && event->type() == QEvent::Resize) {
    if (scrollView_) scrollView_->setGeometry(view()->rect());
    if (backgroundView_) backgroundView_->setGeometry(view()->rect());
    if (reportTable_ && !reportShown_) reportTable_->setGeometry(reportRestingFrame());
  }
  return BaseRootViewController::eventFilter(watched, event);
}

// Avatar, name, number, time and the tag chips; answers the top of the last chip row.
int EditCircleViewController::buildHeader(QWidget *content) {
  const int w = int(ui::Screen::width());
  auto *avatar = new ui::ImageView(content);
  avatar->setGeometry((w - 80) / 2, 10, 80, 80);
  avatar->setCornerRadius(6);
  editCircleRemoteImage(avatar, Value::text(info_.value(QStringLiteral("HeaderImg"))), QStringLiteral("morenqun"));
  editCircleLabel(content, Value::text(info_.value(QStringLiteral("qName"))), 16, Qt::black, Qt::AlignCenter)
      ->setGeometry(0, 93, w, 20);
  const QVariant qzID = info_.value(QStringLiteral("qzID"));
  const QString number = Value::isNull(qzID) || Value::isMissing(qzID) ? QStringLiteral("圈子ID暂时木有")
                                                                      : QStringLiteral("圈子ID:%1").arg(Value::str(qzID));
  editCircleLabel(content, number, 14, Qt::darkGray, Qt::AlignCenter)->setGeometry(0, 116, w, 18);
  auto line = [&](int y) {
    auto *l = new QWidget(content);
    l->setGeometry(0, y, w, 1);
    l->setStyleSheet(QStringLiteral("background:rgba(160,160,160,0.5);"));
  };
  line(135);
  editCircleLabel(content, QStringLiteral("创建时间:%1").arg(Value::str(info_.value(QStringLiteral("createTime")))), 12,
                  Qt::darkGray, Qt::AlignCenter)
      ->setGeometry(0, 137, w, 16);
  line(155);

  const QVariant bq = info_.value(QStringLiteral("bq"));
  const QStringList tags = Value::isNull(bq) || Value::isMissing(bq) ? QStringList{QStringLiteral("无")}
                                                                     : Value::text(bq).split(QLatin1Char(','));
  int x = 10, y = kTagsTop;
  for (const QString &tag : tags) {
    QLabel *chip = getALabel();
    chip->setParent(content);
    chip->setText(tag);
    const int width = int(NSStringNow::getLengthFromString(tag, chip->font()).width() + 15);
    if (width > w - 20) {
      delete chip;
      continue;
    }
    if (x + width + 8 > w - 10) {
      y += 20;
      x = 10;
    }
    chip->setGeometry(x, y, width, 15);
    chip->show();
    x += width + 8;
  }
  return y;
}

// Notices and album, introduction, creator, members, the rows and the footer;
// answers the content's height.
int EditCircleViewController::buildSections(QWidget *content, int chipsTop) {
  const int w = int(ui::Screen::width());
  QPointer<EditCircleViewController> self(this);
  // Notices and album.
  const int noticesTop = chipsTop + 22;
  const int noticesHeight = int(FitScreen::floatFromIphone5Float(55));
  auto *gonggao = new ui::ImageView(content);
  gonggao->setGeometry(0, noticesTop, w, noticesHeight);
  gonggao->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
  gonggao->setImage(ui::Image::named(QStringLiteral("gonggao"), QSize(w, noticesHeight)));
  for (int tag : {kNoticesTag, kAlbumTag}) {
    auto *half = new QPushButton(content);
    half->setFlat(true);
    half->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    half->setGeometry(tag == kNoticesTag ? 0 : w / 2, noticesTop, w / 2, noticesHeight);
    half->setProperty("tag", tag);
    connect(half, &QPushButton::clicked, this, [self, tag] {
      if (self) self->GongGaoButtonPressed(tag);
    });
  }

  // Introduction.
  const int introTop = noticesTop + noticesHeight + 10;
  const QString remark = Value::text(info_.value(QStringLiteral("remark")));
  QLabel *remarkLabel = editCircleLabel(content, remark, 12, kEditLightGrey);
  remarkLabel->setWordWrap(true);
  const int remarkHeight = int(NSStringNow::getLengthFromString(remark, remarkLabel->font(), w - 20).height());
  QWidget *intro = editCircleSection(content, introTop, remarkHeight + 50);
  remarkLabel->setParent(intro);
  remarkLabel->show();
  editCircleLabel(intro, QStringLiteral("圈子介绍"), 15, Qt::black)->setGeometry(10, 8, w - 20, 20);
  remarkLabel->setGeometry(10, 35, w - 20, remarkHeight);
  new ui::TapGestureRecognizer(intro, [self](ui::TapGestureRecognizer *) {
    if (self) self->GGPreseed();
  });

  // Creator.
  QWidget *owner = editCircleSection(content, introTop + remarkHeight + 50 + 10, 90);
  editCircleLabel(owner, QStringLiteral("创建者"), 15, Qt::black)->setGeometry(10, 5, 100, 20);
  QLabel *ownerArrow = getAJianTou();
  ownerArrow->setParent(owner);
  ownerArrow->setGeometry(w - 25, 37, 15, 15);
  ownerArrow->show();
  ui::ImageView *ownerAvatar = editCircleRoundAvatar(owner, 10, 28);
  UIImageViewHeadImage::imageWithUsername(ownerAvatar, Value::str(info_.value(QStringLiteral("cruid"))),
                                          ui::Image::named(QStringLiteral("moren")));
  editCircleLabel(owner, Value::text(info_.value(QStringLiteral("yl6"))), 12, kEditLightGrey, Qt::AlignCenter)
      ->setGeometry(0, 70, 60, 16);
  new ui::TapGestureRecognizer(owner, [self](ui::TapGestureRecognizer *) {
    if (self) self->ownerPreseed();
  });

  // Members.
  QWidget *items = editCircleSection(content, owner->geometry().bottom() + 1 + 10, 90);
  editCircleLabel(items, QStringLiteral("圈子成员"), 15, Qt::black)->setGeometry(10, 5, 100, 20);
  editCircleLabel(items, QStringLiteral("%1人").arg(Value::str(info_.value(QStringLiteral("y")))), 10, kEditLightGrey,
                  Qt::AlignRight | Qt::AlignVCenter)
      ->setGeometry(w - 130, 5, 100, 20);
  QLabel *itemsArrow = getAJianTou();
  itemsArrow->setParent(items);
  itemsArrow->setGeometry(w - 25, 37, 15, 15);
  itemsArrow->show();
  const QVariantList members = JsonText::parseText(Value::text(info_.value(QStringLiteral("yl4")))).toList();
  for (qsizetype i = 0; i < members.size(); ++i) {
    const int x = 10 + 45 * int(i);
    if (x + 40 > w - 10) break;
    const QVariantMap member = members.at(i).toMap();
    ui::ImageView *avatar = editCircleRoundAvatar(items, x, 32);
    avatar->setObjectName(kEditAvatarName);
    editCircleRemoteImage(avatar, Value::text(member.value(QStringLiteral("yl5"))), QStringLiteral("moren"));
    editCircleLabel(items, Value::text(member.value(QStringLiteral("yl4"))), 12, kEditLightGrey, Qt::AlignCenter)
        ->setGeometry(x, 73, 40, 15);
  }
  new ui::TapGestureRecognizer(items, [self](ui::TapGestureRecognizer *) {
    if (self) self->itemsPressed();
  });

  // The rows: as high as all of them, so the list never scrolls itself.
  const int listTop = items->geometry().bottom() + 1 + 10;
  auto *table = new ui::TableView(ui::TableView::Style::Plain, content);
  table->setGeometry(0, listTop, w, 40 * int(dataSource_.size()));
  table->setScrollEnabled(false);
  table->setDataSource(this);
  table->setDelegate(this);
  tableview_ = table;
  cell_ = nullptr;
  table->reloadData();

  // Footer.
  const int footerTop = listTop + 40 * int(dataSource_.size());
  QWidget *footer = editCircleSection(content, footerTop, 50);
  auto *button = new QPushButton(isCreator() ? QStringLiteral("删除圈子") : QStringLiteral("退出圈子"), footer);
  button->setGeometry(15, 10, w - 30, 30);
  button->setStyleSheet(QStringLiteral("QPushButton{background:rgb(226,77,83);color:white;border:none;border-radius:4px;}"));
  connect(button, &QPushButton::clicked, this, [self] {
    if (self) self->deleteButtonPressed();
  });
  footerButton_ = button;
  return footerTop + 110;
}

QLabel *EditCircleViewController::getALabel() {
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
  auto *arrow = new ui::ImageView(scrollView_ ? scrollView_->widget() : nullptr);
  arrow->setImage(ui::Image::named(QStringLiteral("jiantou"), QSize(15, 15)));
  return arrow;
}

QList<QLabel *> EditCircleViewController::tagChips() const {
  QList<QLabel *> out;
  if (!scrollView_ || !scrollView_->widget()) return out;
  for (QLabel *l : scrollView_->widget()->findChildren<QLabel *>(kEditChipName, Qt::FindDirectChildrenOnly))
    if (!l->isHidden()) out << l;
  return out;
}

QList<ui::ImageView *> EditCircleViewController::memberAvatars() const {
  if (!scrollView_ || !scrollView_->widget()) return {};
  return scrollView_->widget()->findChildren<ui::ImageView *>(kEditAvatarName);
}

// ---- rows ----

int EditCircleViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

double EditCircleViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 40; }

ui::TableViewCell *EditCircleViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                   const ui::IndexPath &indexPath) {
  using Cell = ui::TableViewCell;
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
  const QString id = search ? kSearchCellId : kCellId;
  Cell *cell = tableView->dequeueReusableCellWithIdentifier(id);
  if (!cell) cell = new EditCircleRowCell(Cell::CellStyle::Value1, id);
  cell->textLabel()->setText(title);
  cell->detailTextLabel()->setText(QString());
  cell->setAccessoryType(Cell::AccessoryType::None);
  cell->setSelectionStyle(Cell::SelectionStyle::Default);
  if (search) {
    const qint64 setting = Value::longLongValue(info_.value(QStringLiteral("isSearchName")));
    const int k = chosenSearch_ >= 0 ? chosenSearch_ : setting == 4 ? 0 : int(setting - 1);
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
  tableView->deselectRowAtIndexPath(indexPath, true);
  const QString title = dataSource_.value(indexPath.row);
  if (title == QStringLiteral("成员管理")) return openMemberManagement();
  if (title == QStringLiteral("编辑资料")) return openChange();
  if (title == QStringLiteral("身份验证")) return askIdentity();
  if (title == QStringLiteral("搜索权限设置")) {
    if (!actionWindow_) {
      actionWindow_ = ActionWindow::initWithFrame(ui::Screen::bounds().toRect());
      actionWindow_->setDelegate(this);
      actionWindow_->setTitleString(QStringLiteral("请选择被搜索权限"));
    }
    actionWindow_->showWithData(isAllowSearchedArr_);
    return;
  }
  if (title == QStringLiteral("是否隐身")) return askHiding();
  if (title == QStringLiteral("举报")) return showReport();
}

void EditCircleViewController::openMemberManagement() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  CircleDetailViewController *page = CircleDetailViewController::initWithData(info_, isCreator());
  if (isCreator()) {
    if (!groupId_.isEmpty()) page->setGroupID(groupId_);
    page->setCanAddNews(true);
  }
  QPointer<EditCircleViewController> self(this);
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
  const QString id = Value::str(info_.value(QStringLiteral("ID")));
  if (tag == kNoticesTag) {
    auto *page = new NoticesViewController;
    page->setCircleId(id);
    page->setState(state_);
    nav->pushViewController(page, true);
    return;
  }
  auto *page = new PicturesViewController;
  page->setCircleId(id);
  nav->pushViewController(page, true);
}

void EditCircleViewController::ownerPreseed() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  nav->pushViewController(
      PersonShowDetailViewController::initWithUserCRUID(Value::str(info_.value(QStringLiteral("cruid")))), true);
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
  if (chatItem_) chatItem_->setEnabled(false);
  QPointer<EditCircleViewController> self(this);
  auto failed = [self](const QString &hint) {
    if (!self) return;
    self->showHint(hint);
    if (self->chatItem_) self->chatItem_->setEnabled(true);
  };
  chat().fetchGroupInfoAsync(groupId_, [self, failed](const ImGroup &group, const ImError &error) {
    if (!self) return;
    if (error.isError() || group.groupId.isEmpty()) return failed(QStringLiteral("加载失败，请重试"));
    const QString title = group.title;
    NetWorkingManager::postWithURLString(
        HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"),
        {{QStringLiteral("ids"), group.memberAccounts.join(QLatin1Char(','))}, {QStringLiteral("phone"), QStringLiteral("1")}},
        [self, failed, title](const QVariant &reply) {
          if (!self) return;
          if (!Value::isList(reply) || reply.toList().isEmpty()) return failed(QStringLiteral("加载失败，请重试"));
          self->openChat(reply.toList(), title);
        },
        [failed](const WebError &) { failed(QStringLiteral("网络异常")); });
  });
}

void EditCircleViewController::openChat(const QVariantList &roster, const QString &title) {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  ChatViewController *page = ChatViewController::initWithChatterConversationTypeAndGroupInfo(groupId_, 1, roster);
  page->setTitle(title);
  page->setCircleID(circleID_);
  page->setIsQZQ(true);
  QPointer<EditCircleViewController> self(this);
  page->setNeedRefreshCircleDetail([self](bool changed) {
    if (self && changed) self->refresh();
  });
  nav->pushViewController(page, true);
}
