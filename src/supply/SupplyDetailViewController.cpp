#include "SupplyDetailViewController.h"

#include <QColor>
#include <QPalette>
#include <QTextCursor>
#include <QTextEdit>
#include <limits>

#include "ApiRequestHandle.h"
#include "Keyboard.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SupplyCommentCell.h"
#include "SupplyContentCell.h"
#include "SupplyDemandPost.h"
#include "SupplyGiveYesCell.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplyViewKit.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Util.h"
#include "Value.h"

const QString SupplyDetailViewController::kDetailPath = QStringLiteral("api/ViewData/Get_SupplyDemand");
const QString SupplyDetailViewController::kReplyOwnerHint = QStringLiteral("回复楼主");

namespace supplydetail {
double W() { return ui::Screen::width(); }
double H() { return ui::Screen::height(); }
double u() { return SupplyViewKit::u(); }
const QString kWillShow = QStringLiteral("UIKeyboardWillShowNotification");
const QString kWillHide = QStringLiteral("UIKeyboardWillHideNotification");
const QString kHeaderId = QStringLiteral("SupplyHeaderCell");
const QString kImagesId = QStringLiteral("SupplyImagesCell");
const QString kContentId = QStringLiteral("SupplyContentCell");
const QString kActionId = QStringLiteral("SupplyActionCell");
const QString kGiveYesId = QStringLiteral("SupplyGiveYesCell");
const QString kCommentId = QStringLiteral("SupplyCommentCell");

// The height of one line of the bar's text.
double barLineHeight() {
  return Util::sizeWithString(QStringLiteral("lanzhoushaobing"),
                              QSizeF(W() - 10 - 40 * u() - 5, std::numeric_limits<double>::max()),
                              SupplyViewKit::font(14 * u()))
      .height();
}
}  // namespace supplydetail

SupplyDetailViewController::SupplyDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

SupplyDetailViewController::~SupplyDetailViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
  // The emoji keyboard may stand on the window while it is up.
  if (isEmojiView_ && chatView_) ui::Keyboard::setInputView(chatView_->PLTF(), nullptr);
  delete isEmojiView_.data();
}

// ---- views ----

ui::TableView *SupplyDetailViewController::supplyDetailTabel() {
  if (!supplyDetailTabel_) {
    supplyDetailTabel_ = new ui::TableView(ui::TableView::Style::Plain, view());
    supplyDetailTabel_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    supplyDetailTabel_->setDataSource(this);
    supplyDetailTabel_->setDelegate(this);
    QPointer<SupplyDetailViewController> self(this);
    PullRefresh::addPullDown(supplyDetailTabel_, [self] {
      if (self) self->requestSupplyDetail();
    });
  }
  return supplyDetailTabel_;
}

SupplyDetailFooterView *SupplyDetailViewController::supplyDetailFooterView() {
  if (!supplyDetailFooterView_) {
    const QRectF frame(0, supplydetail::H() - 40 * supplydetail::u(), supplydetail::W(), 40 * supplydetail::u());
    supplyDetailFooterView_ = new SupplyDetailFooterView(frame.toRect(), view());
    supplyDetailFooterView_->setDelegate(this);
  }
  return supplyDetailFooterView_;
}

CircleShuoShuoFooterView *SupplyDetailViewController::chatView() {
  if (!chatView_) {
    chatView_ = new CircleShuoShuoFooterView(chatViewRestingFrame().toRect(), view());
    chatView_->setDelegate(this);
  }
  return chatView_;
}

EmojiKeyboard *SupplyDetailViewController::isEmojiView() {
  if (!isEmojiView_) {
    isEmojiView_ = new EmojiKeyboard(QRect(0, 0, int(view()->width()), 216), {}, view());
    isEmojiView_->hide();
    // It stands over the page: opaque, on the keyboard's grey.
    QPalette pal = isEmojiView_->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    isEmojiView_->setPalette(pal);
    isEmojiView_->setAutoFillBackground(true);
    isEmojiView_->setListener(this);
    isEmojiView_->setTargetInput(chatView()->PLTF());
  }
  return isEmojiView_;
}

void SupplyDetailViewController::setScreenFrame(QWidget *w, const QRectF &screenFrame) {
  // The page's view starts under the navigation bar; frames here are the
  // screen's.
  const QPoint offset = view()->mapTo(view()->window(), QPoint(0, 0));
  w->setGeometry(screenFrame.translated(-offset).toRect());
}

QRectF SupplyDetailViewController::chatViewFrameOverKeyboard(double keyboardHeight) {
  const double h = supplydetail::barLineHeight();
  return {0, supplydetail::H() - h - 20 - keyboardHeight, supplydetail::W(), h + 20};
}

QRectF SupplyDetailViewController::chatViewRestingFrame() {
  return {0, supplydetail::H(), supplydetail::W(), 40 * supplydetail::u()};
}

QRect SupplyDetailViewController::chatViewScreenFrame() {
  if (!chatView_) return {};
  return QRect(chatView_->mapTo(view()->window(), QPoint(0, 0)), chatView_->size());
}

// ---- set-up ----

void SupplyDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // Under the navigation bar, as the frames below count from the screen top.
  setEdgesForExtendedLayout(EdgeAll);
  setNavigations();
  addSubviews();
  initData();
  requestSupplyDetail();
}

void SupplyDetailViewController::setNavigations() {
  setTitle(SupplyDemandPost::isSupply(supplyDic_) ? QStringLiteral("供应详情") : QStringLiteral("需求详情"));
}

void SupplyDetailViewController::addSubviews() {
  layoutSubviewsOnScreen();
  supplyDetailTabel()->show();
  supplyDetailFooterView()->show();
  chatView()->show();
}

void SupplyDetailViewController::layoutSubviewsOnScreen() {
  const double u = supplydetail::u();
  const QRectF tableFrame(0, 64, supplydetail::W(), supplydetail::H() - 64 - 40 * u);
  setScreenFrame(supplyDetailTabel(), tableFrame);
  setScreenFrame(supplyDetailFooterView(), QRectF(0, tableFrame.bottom(), supplydetail::W(), 40 * u));
  if (keyboardHeight_ == 0) setScreenFrame(chatView(), chatViewRestingFrame());
}

void SupplyDetailViewController::initData() {
  supplyDetailTitleArr_ = {QStringLiteral("供应内容:"), QStringLiteral("位       置:"), QStringLiteral("发布日期:")};
  reportArr_ = {QStringLiteral("欺诈骗钱"), QStringLiteral("色情暴力"), QStringLiteral("广告骚扰"),
                QStringLiteral("其他")};
  showEmojiKeyboard_ = false;
  isChangeKeyboard_ = false;
  sendType_ = 0;
  selectedRow_ = -1;
}

void SupplyDetailViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  // Held only while the page shows: a page under another must not move its
  // bar for the other page's keyboard.
  auto &center = NotificationCenter::defaultCenter();
  center.removeObserver(this, supplydetail::kWillShow);
  center.removeObserver(this, supplydetail::kWillHide);
  center.addObserver(this, supplydetail::kWillShow, [this](const Notification &n) { keyboardWasShown(n); });
  center.addObserver(this, supplydetail::kWillHide, [this](const Notification &n) { keyboardWillBeHidden(n); });
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // The page's place under the navigation bar is known once it is shown.
  layoutSubviewsOnScreen();
}

void SupplyDetailViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  auto &center = NotificationCenter::defaultCenter();
  center.removeObserver(this, supplydetail::kWillShow);
  center.removeObserver(this, supplydetail::kWillHide);
}

// ---- loading ----

QVariantMap SupplyDetailViewController::detailQuery(const QString &cruid, const QString &postId) {
  QVariantMap q;
  for (const QString &key : SupplyDemandQuery::keys()) q.insert(key, QString(""));
  q.insert(QStringLiteral("cruid"), cruid);
  q.insert(QStringLiteral("sdID"), postId);
  q.insert(QStringLiteral("type"), QStringLiteral("3"));
  return q;
}

void SupplyDetailViewController::requestSupplyDetail() {
  const QVariantMap para = detailQuery(SessionStore::memberId(), Value::str(supplyDic_.value(QStringLiteral("ID"))));
  QPointer<SupplyDetailViewController> self(this);
  HTTPRequest()->requestWithURL(kDetailPath, para, ApiRequestHandle::POST, QString(),
                                SupplyDemandQuery::kLoadingText, QString(), [self](const QVariant &reply, bool) {
                                  if (self) self->handleDetailReply(reply);
                                });
}

void SupplyDetailViewController::handleDetailReply(const QVariant &reply) {
  if (supplyDetailTabel_) PullRefresh::endPullDown(supplyDetailTabel_);
  const QVariantMap r = reply.toMap();
  if (Value::intValue(r.value(QStringLiteral("Result"))) != 1) return;
  // A success without a post record changes nothing either.
  const QVariant data = r.value(QStringLiteral("Data"));
  if (data.typeId() != QMetaType::QVariantMap || data.toMap().isEmpty()) return;
  handleDataWithData(data.toMap());
  setSupplyDetailDic(data.toMap());
}

void SupplyDetailViewController::handleDataWithData(const QVariantMap &data) {
  giveYesArray_.clear();
  PLMutableArr_.clear();
  supplyDetailDetailArr_.clear();
  actionMutableArr_.clear();
  actionStatusArr_.clear();
  const QVariantList likers = data.value(QStringLiteral("ZanList")).toList();
  const QVariantList dislikes = data.value(QStringLiteral("DespiseList")).toList();
  const QVariantList comments = data.value(QStringLiteral("DiscussList")).toList();
  for (const QVariant &v : likers) giveYesArray_.append(v);
  for (const QVariant &v : comments) PLMutableArr_.append(v);
  supplyDetailDetailArr_ << SupplyDemandPost::text(data, QStringLiteral("Content"))
                         << SupplyDemandPost::text(data, QStringLiteral("dataPublishAddress"))
                         << SupplyDemandPost::text(data, QStringLiteral("create_Time"));
  actionMutableArr_ << int(likers.size()) << int(dislikes.size()) << int(comments.size());
  for (const char *key : {"IsLike", "IsDespise", "IsCollect"})
    actionStatusArr_ << Value::intValue(data.value(QLatin1String(key)));
}

void SupplyDetailViewController::setSupplyDetailDic(const QVariantMap &detail) {
  supplyDetailDic_ = detail;
  supplyDetailTabel()->reloadData();
  supplyDetailFooterView()->setSupplyDic(detail);
}

// ---- table ----

QVariantList SupplyDetailViewController::flagsOrBlanks() const {
  if (!actionStatusArr_.isEmpty()) return actionStatusArr_;
  return {QString(""), QString(""), QString("")};
}

int SupplyDetailViewController::numberOfSectionsInTableView(ui::TableView *) { return 4; }

int SupplyDetailViewController::numberOfRowsInSection(ui::TableView *, int section) {
  switch (section) {
    case 0: return 2;
    case 1: return 3;
    case 2: return giveYesArray_.isEmpty() ? 1 : 2;
    case 3: return int(PLMutableArr_.size());
    default: return 0;
  }
}

ui::TableViewCell *SupplyDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  using namespace supplydetail;
  const int section = indexPath.section, row = indexPath.row;
  if (section == 0 && row == 0) {
    auto *cell = qobject_cast<SupplyHeaderCell *>(tableView->dequeueReusableCellWithIdentifier(kHeaderId));
    if (!cell) cell = new SupplyHeaderCell(ui::TableViewCell::CellStyle::Default, kHeaderId);
    cell->setDelegate(this);
    cell->setSupplyDic(supplyDetailDic_);
    cell->setHeadImgStr(SupplyDemandPost::text(supplyDic_, QStringLiteral("HeadImg")));
    cell->setActionStatusArr(flagsOrBlanks());
    return cell;
  }
  if (section == 0) {
    auto *cell = qobject_cast<SupplyImgsCell *>(tableView->dequeueReusableCellWithIdentifier(kImagesId));
    if (!cell) cell = new SupplyImgsCell(ui::TableViewCell::CellStyle::Default, kImagesId);
    cell->setDelegate(this);
    cell->setSupplyDic(supplyDetailDic_);
    return cell;
  }
  if (section == 1) {
    auto *cell = qobject_cast<SupplyContentCell *>(tableView->dequeueReusableCellWithIdentifier(kContentId));
    if (!cell) cell = new SupplyContentCell(ui::TableViewCell::CellStyle::Default, kContentId);
    cell->setTitleString(supplyDetailTitleArr_.value(row));
    cell->setDetailString(supplyDetailDetailArr_.value(row));
    cell->setAccessoryType(row == 1 ? ui::TableViewCell::AccessoryType::DisclosureIndicator
                                    : ui::TableViewCell::AccessoryType::None);
    return cell;
  }
  if (section == 2 && row == 0) {
    auto *cell = qobject_cast<SupplyActionCell *>(tableView->dequeueReusableCellWithIdentifier(kActionId));
    if (!cell) cell = new SupplyActionCell(ui::TableViewCell::CellStyle::Default, kActionId);
    cell->setDelegate(this);
    cell->setActionSumArr(actionMutableArr_.isEmpty() ? QVariantList{QString(""), QString(""), QString("")}
                                                      : actionMutableArr_);
    cell->setActionStatusArr(flagsOrBlanks());
    return cell;
  }
  if (section == 2) {
    auto *cell = qobject_cast<SupplyGiveYesCell *>(tableView->dequeueReusableCellWithIdentifier(kGiveYesId));
    if (!cell) cell = new SupplyGiveYesCell(ui::TableViewCell::CellStyle::Default, kGiveYesId);
    cell->setGiveYesArr(giveYesArray_);
    return cell;
  }
  auto *cell = qobject_cast<SupplyCommentCell *>(tableView->dequeueReusableCellWithIdentifier(kCommentId));
  if (!cell) cell = new SupplyCommentCell(ui::TableViewCell::CellStyle::Default, kCommentId);
  cell->setPLDic(PLMutableArr_.value(row).toMap());
  return cell;
}

double SupplyDetailViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  const double u = supplydetail::u();
  switch (indexPath.section) {
    case 0: return indexPath.row == 0 ? SupplyHeaderCell::cellHeight() : SupplyImgsCell::cellHeightWithSupplyDic(supplyDetailDic_);
    case 1:
      if (supplyDetailDetailArr_.isEmpty()) return 0;
      return SupplyContentCell::cellHeightWithDetailString(supplyDetailDetailArr_.value(indexPath.row));
    case 2: return indexPath.row == 0 ? 15 * u + 20 : 10 * u + 12;
    case 3: return SupplyCommentCell::cellHeightWithDic(PLMutableArr_.value(indexPath.row).toMap());
    default: return 0;
  }
}

void SupplyDetailViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section == 1 && indexPath.row == 1) {
    auto *vc = new SupplyOrDemandAddressViewController;
    vc->setDataSource(supplyDetailDic_);
    if (ui::NavigationController *nav = navigationController()) nav->pushViewController(vc, true);
    else delete vc;
    return;
  }
  if (indexPath.section != 3) return;
  const QVariantMap comment = PLMutableArr_.value(indexPath.row).toMap();
  // Ids compared as texts; one's own comment is deleted by swiping instead.
  if (comment.isEmpty() || SupplyViewKit::isOwnId(comment.value(QStringLiteral("DiscussCRUID")))) return;
  sendType_ = 1;
  selectedRow_ = indexPath.row;
  chatView()->setPlaceHolder(QStringLiteral("回复%1").arg(Value::str(comment.value(QStringLiteral("DiscussCRUName")))));
  chatView()->PLTF()->setFocus(Qt::OtherFocusReason);
}

void SupplyDetailViewController::scrollViewDidScroll(ui::TableView *) {
  chatView()->PLTF()->clearFocus();
  sendType_ = 0;
  chatView()->setPlaceHolder(kReplyOwnerHint);
}

// ---- keyboard and bar ----

void SupplyDetailViewController::keyboardWasShown(const Notification &notification) {
  const QRectF end = notification.userInfo.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF();
  keyboardHeight_ = int(end.height());
  if (isChangeKeyboard_) return;
  setScreenFrame(chatView(), chatViewFrameOverKeyboard(keyboardHeight_));
  chatView()->setFrames();
  chatView()->raise();
  if (isEmojiView_) isEmojiView_->resize(int(supplydetail::W()), EmojiKeyboard::kHeight);
}

void SupplyDetailViewController::keyboardWillBeHidden(const Notification &) {
  keyboardHeight_ = 0;
  if (chatView_) chatView_->PLTF()->clearFocus();
  if (isChangeKeyboard_) return;
  setScreenFrame(chatView(), chatViewRestingFrame());
  if (isEmojiView_) isEmojiView_->resize(int(supplydetail::W()), EmojiKeyboard::kHeight);
}

void SupplyDetailViewController::emojiBtnPressed() {
  isChangeKeyboard_ = true;
  showEmojiKeyboard_ = !showEmojiKeyboard_;
  QTextEdit *input = chatView()->PLTF();
  // Focusing again starts a new editing, which empties the bar: what the
  // member was typing stays across the swap.
  const bool wasEditing = input->hasFocus();
  const QString typed = input->toPlainText();
  input->clearFocus();
  ui::Keyboard::setInputView(input, showEmojiKeyboard_ ? isEmojiView() : nullptr);
  isChangeKeyboard_ = false;
  input->setFocus(Qt::OtherFocusReason);
  if (wasEditing && !typed.isEmpty()) {
    input->setPlainText(typed);
    input->moveCursor(QTextCursor::End);
  }
  chatView()->setEmojiBackground(showEmojiKeyboard_ ? QStringLiteral("keyboard") : QStringLiteral("emoji"));
}

void SupplyDetailViewController::onEmojiPicked(const QString &emoji) {
  QTextEdit *input = chatView()->PLTF();
  QTextCursor cursor(input->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(emoji);
}

void SupplyDetailViewController::onDeletePressed() {
  QTextEdit *input = chatView()->PLTF();
  const QString text = input->toPlainText();
  if (text.isEmpty()) return;
  input->setPlainText(EmojiKeyboard::textByDeletingLastCharacter(text));
  input->moveCursor(QTextCursor::End);
}

// ---- pictures ----

void SupplyDetailViewController::imgButtonPressedWithTag(int index) {
  QVariantList urls;
  for (const QUrl &url : Util::getSupplyBigImageUrl(supplyDetailDic_.value(QStringLiteral("Img")))) urls.append(url);
  if (index < 0 || index >= urls.size()) return;
  MessageReadManager::defaultManager().showBrowserWithImages(urls, index);
}
