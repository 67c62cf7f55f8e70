#include "SupplyDetailViewController.h"

#include <QColor>
#include <QPalette>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <limits>

#include "AddressOpener.h"
#include "BarButtonItem.h"
#include "ApiRequestHandle.h"
#include "Keyboard.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PhoneAddress.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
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
#include "UIAlertControllerShow.h"
#include "Util.h"
#include "Value.h"

const QString SupplyDetailViewController::kDetailPath = QStringLiteral("api/ViewData/Get_SupplyDemand");
const QString SupplyDetailViewController::kReplyOwnerHint = QStringLiteral("回复楼主");
const QString SupplyDetailViewController::kActionPath = QStringLiteral("api/ViewData/SupplyDemand_ActionData");
const QString SupplyDetailViewController::kEmptyTextHint = QStringLiteral("说点什么吧!!!");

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
  delete reportWindow_.data();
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
  QPointer<SupplyDetailViewController> self(this);
  navigationItem()->setRightBarButtonItem(
      new ui::BarButtonItem(QStringLiteral("举报"), ui::BarButtonItem::Style::Plain, [self] {
        if (self) self->rightItemPressed();
      }));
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
  // A keyboard of no height (a desktop's) still has the bar up, at the bottom.
  setScreenFrame(chatView(), barRaised_ ? chatViewFrameOverKeyboard(keyboardHeight_) : chatViewRestingFrame());
}

void SupplyDetailViewController::initData() {
  // The first title names the post's kind, as the page title and the callout do.
  supplyDetailTitleArr_ = {SupplyDemandPost::isSupply(supplyDic_) ? QStringLiteral("供应内容:")
                                                                   : QStringLiteral("需求内容:"),
                           QStringLiteral("位       置:"), QStringLiteral("发布日期:")};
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
    case 3: {
      // Every action reloads the table: a long thread is measured once.
      const QVariantMap comment = PLMutableArr_.value(indexPath.row).toMap();
      const QString key = SupplyCommentCell::textForComment(comment);
      auto it = commentHeights_.constFind(key);
      if (it == commentHeights_.constEnd()) it = commentHeights_.insert(key, SupplyCommentCell::cellHeightWithDic(comment));
      return it.value();
    }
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
  chatView()->setPlaceHolder(QStringLiteral("回复%1").arg(Value::text(comment.value(QStringLiteral("DiscussCRUName")))));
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
  barRaised_ = true;
  setScreenFrame(chatView(), chatViewFrameOverKeyboard(keyboardHeight_));
  chatView()->setFrames();
  chatView()->raise();
  if (isEmojiView_) isEmojiView_->resize(int(supplydetail::W()), EmojiKeyboard::kHeight);
}

void SupplyDetailViewController::keyboardWillBeHidden(const Notification &) {
  keyboardHeight_ = 0;
  if (chatView_) chatView_->PLTF()->clearFocus();
  if (isChangeKeyboard_) return;
  barRaised_ = false;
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

// ---- actions ----

namespace supplydetail {
// Codes whose reply flips a like, dislike or favourite flag.
bool isFlagRequest(const QString &code) {
  return code == "1" || code == "2" || code == "5" || code == "6" || code == "7" || code == "8";
}
QString ownName() { return Value::str(SessionStore::userInfoRecord().value(QStringLiteral("sName"))); }
}  // namespace supplydetail

int SupplyDetailViewController::flag(int i) const { return Value::intValue(actionStatusArr_.value(i)); }
int SupplyDetailViewController::count(int i) const { return Value::intValue(actionMutableArr_.value(i)); }

void SupplyDetailViewController::setFlag(int i, int value) {
  if (i >= 0 && i < actionStatusArr_.size()) actionStatusArr_[i] = value;
}

void SupplyDetailViewController::addToCount(int i, int delta) {
  if (i >= 0 && i < actionMutableArr_.size()) actionMutableArr_[i] = std::max(0, count(i) + delta);
}

void SupplyDetailViewController::removeOwnLiker() {
  for (qsizetype i = 0; i < giveYesArray_.size(); ++i) {
    if (SupplyViewKit::isOwnId(giveYesArray_.at(i).toMap().value(QStringLiteral("CRUID")))) {
      giveYesArray_.removeAt(i);
      return;
    }
  }
}

QVariantMap SupplyDetailViewController::actionPara(const QString &requestType, const QString &state) const {
  return {{QStringLiteral("CRUID"), SessionStore::memberId()},
          {QStringLiteral("sdID"), Value::str(supplyDetailDic_.value(QStringLiteral("ID")))},
          {QStringLiteral("DiscussContent"), QString("")},
          {QStringLiteral("DiscussType"), QString("")},
          {QStringLiteral("Name"), supplydetail::ownName()},
          {QStringLiteral("bDespiseCRUID"), QString("")},
          {QStringLiteral("b_DiscussCRUID"), QString("")},
          {QStringLiteral("b_DiscussName"), QString("")},
          {QStringLiteral("psdsrID"), QString("")},
          {QStringLiteral("_requestType"), requestType},
          {QStringLiteral("sState"), state}};
}

void SupplyDetailViewController::requestSupplyActionsWithPara(const QVariantMap &para, const QString &completeString) {
  if (supplydetail::isFlagRequest(Value::str(para.value(QStringLiteral("_requestType"))))) ++flagRequestsOut_;
  QPointer<SupplyDetailViewController> self(this);
  HTTPRequest()->requestWithURL(kActionPath, para, ApiRequestHandle::POST, QString(), QString(), completeString,
                                [self, para, completeString](const QVariant &reply, bool) {
                                  if (self) self->handleActionReply(reply, para, completeString);
                                });
}

void SupplyDetailViewController::sendFlagRequests(const QList<QPair<QVariantMap, QString>> &requests) {
  for (const auto &r : requests) requestSupplyActionsWithPara(r.first, r.second);
}

void SupplyDetailViewController::handleActionReply(const QVariant &reply, QVariantMap para,
                                                   const QString &completeString) {
  if (supplydetail::isFlagRequest(Value::str(para.value(QStringLiteral("_requestType")))))
    flagRequestsOut_ = std::max(0, flagRequestsOut_ - 1);
  chatView()->sendBtn()->setEnabled(true);
  const QVariantMap r = reply.toMap();
  if (Value::intValue(r.value(QStringLiteral("Result"))) < 1) return;
  chatView()->PLTF()->setPlainText(QString(""));
  chatView()->PLTF()->clearFocus();

  const QString ownId = SessionStore::memberId();
  const QString ownName = supplydetail::ownName();
  if (completeString == QStringLiteral("评论成功")) {
    para.insert(QStringLiteral("byDiscussCRUName"), QString(""));
    para.insert(QStringLiteral("byDiscussCRUID"), QString(""));
    para.insert(QStringLiteral("DiscussCRUID"), ownId);
    para.insert(QStringLiteral("DiscussCRUName"), ownName);
    para.insert(QStringLiteral("discussContent"), para.value(QStringLiteral("DiscussContent")));
    para.insert(QStringLiteral("ID"), Value::str(r.value(QStringLiteral("Tag"))));
    PLMutableArr_.append(para);
    addToCount(2, 1);
  } else if (completeString == QStringLiteral("删除成功")) {
    // Ids compared as texts, as the records keep them.
    const QString id = Value::str(para.value(QStringLiteral("sdID")));
    for (qsizetype i = 0; i < PLMutableArr_.size(); ++i) {
      if (Value::str(PLMutableArr_.at(i).toMap().value(QStringLiteral("ID"))) != id) continue;
      PLMutableArr_.removeAt(i);
      addToCount(2, -1);
      break;
    }
  } else if (completeString == QStringLiteral("回复成功")) {
    para.insert(QStringLiteral("byDiscussCRUID"), para.value(QStringLiteral("b_DiscussCRUID")));
    para.insert(QStringLiteral("byDiscussCRUName"), para.value(QStringLiteral("b_DiscussName")));
    para.insert(QStringLiteral("DiscussCRUID"), ownId);
    para.insert(QStringLiteral("DiscussCRUName"), ownName);
    para.insert(QStringLiteral("discussContent"), para.value(QStringLiteral("DiscussContent")));
    para.insert(QStringLiteral("ID"), Value::str(r.value(QStringLiteral("Tag"))));
    // The list may have been reloaded or changed since the send: the reply
    // goes under the comment it answers, found by its id, else at the end.
    const QString answered = Value::str(para.value(QStringLiteral("psdsrID")));
    qsizetype at = PLMutableArr_.size();
    for (qsizetype i = 0; i < PLMutableArr_.size(); ++i) {
      if (Value::str(PLMutableArr_.at(i).toMap().value(QStringLiteral("ID"))) == answered) {
        at = i + 1;
        break;
      }
    }
    PLMutableArr_.insert(at, para);
    addToCount(2, 1);
  } else if (completeString.contains(QStringLiteral("赞"))) {
    if (flag(0)) {
      addToCount(0, -1);
      removeOwnLiker();
    } else {
      addToCount(0, 1);
      para.insert(QStringLiteral("CRUName"), para.value(QStringLiteral("Name")));
      giveYesArray_.prepend(para);
      if (flag(1)) addToCount(1, -1);
    }
    setFlag(0, flag(0) ? 0 : 1);
    setFlag(1, 0);
  } else if (completeString.contains(QStringLiteral("踩"))) {
    if (flag(1)) {
      addToCount(1, -1);
    } else {
      addToCount(1, 1);
      if (flag(0)) {
        addToCount(0, -1);
        removeOwnLiker();
      }
    }
    setFlag(1, flag(1) ? 0 : 1);
    setFlag(0, 0);
  } else if (completeString.contains(QStringLiteral("收藏"))) {
    setFlag(2, flag(2) ? 0 : 1);
  }
  supplyDetailTabel()->reloadData();
}

void SupplyDetailViewController::actionButtonPressedWithTag(int index) {
  if (index == 2) {
    chatView()->setTimes(0);
    chatView()->PLTF()->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A second tap before the first reply would flip the flags twice against
  // the server; nothing is known of the post before it has loaded.
  if (flagRequestsOut_ > 0 || actionStatusArr_.isEmpty()) return;
  if (index == 0) {
    if (flag(0)) return sendFlagRequests({{actionPara("6", "0"), QStringLiteral("取消赞成功")}});
    QList<QPair<QVariantMap, QString>> requests{{actionPara("5", "1"), QStringLiteral("点赞成功")}};
    if (flag(1)) requests.append({actionPara("2", "0"), QString()});
    return sendFlagRequests(requests);
  }
  if (index == 1) {
    if (flag(1)) return sendFlagRequests({{actionPara("2", "0"), QStringLiteral("取消踩成功")}});
    QList<QPair<QVariantMap, QString>> requests{{actionPara("1", "1"), QStringLiteral("踩成功")}};
    if (flag(0)) requests.append({actionPara("6", "0"), QString()});
    sendFlagRequests(requests);
  }
}

void SupplyDetailViewController::collectBtnPressedWithID(const QString &) {
  if (flagRequestsOut_ > 0 || actionStatusArr_.isEmpty()) return;
  if (flag(2)) sendFlagRequests({{actionPara("8", "0"), QStringLiteral("取消收藏成功")}});
  else sendFlagRequests({{actionPara("7", "1"), QStringLiteral("收藏成功")}});
}

void SupplyDetailViewController::sendPLToBuildOwnerWithString(const QString &text) { sendBtnPressedWithString(text); }

void SupplyDetailViewController::sendBtnPressedWithString(const QString &text) {
  if (text.isEmpty() || text == kReplyOwnerHint || text == CircleShuoShuoFooterView::kFirstHint) {
    showHint(kEmptyTextHint, float(-keyboardHeight_));
  } else {
    chatView()->PLTF()->clearFocus();
    chatView()->sendBtn()->setEnabled(false);
    QVariantMap para = actionPara("3", "1");
    para.insert(QStringLiteral("DiscussContent"), text);
    const QVariantMap answered = PLMutableArr_.value(selectedRow_).toMap();
    if (sendType_ == 1 && !answered.isEmpty()) {
      para.insert(QStringLiteral("DiscussType"), QStringLiteral("2"));
      para.insert(QStringLiteral("b_DiscussCRUID"), Value::text(answered.value(QStringLiteral("DiscussCRUID"))));
      para.insert(QStringLiteral("b_DiscussName"), Value::text(answered.value(QStringLiteral("DiscussCRUName"))));
      para.insert(QStringLiteral("psdsrID"), Value::text(answered.value(QStringLiteral("ID"))));
      para.insert(QStringLiteral("DiscussCRUID"), SessionStore::memberId());
      para.insert(QStringLiteral("DiscussCRUName"), supplydetail::ownName());
      requestSupplyActionsWithPara(para, QStringLiteral("回复成功"));
    } else {
      para.insert(QStringLiteral("DiscussType"), QStringLiteral("1"));
      requestSupplyActionsWithPara(para, QStringLiteral("评论成功"));
    }
  }
  chatView()->PLTF()->clearFocus();
  sendType_ = 0;
  chatView()->setPlaceHolder(kReplyOwnerHint);
}

bool SupplyDetailViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.section != 3) return false;
  // Ids compared as texts: only one's own comments can be deleted.
  return SupplyViewKit::isOwnId(PLMutableArr_.value(indexPath.row).toMap().value(QStringLiteral("DiscussCRUID")));
}

void SupplyDetailViewController::commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                                                    const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete || !canEditRowAtIndexPath(tableView, indexPath)) return;
  QVariantMap para = actionPara("4", "0");
  para.insert(QStringLiteral("sdID"), Value::str(PLMutableArr_.value(indexPath.row).toMap().value(QStringLiteral("ID"))));
  requestSupplyActionsWithPara(para, QStringLiteral("删除成功"));
}

// ---- report and contact ----

ActionWindow *SupplyDetailViewController::reportWindow() {
  if (!reportWindow_) {
    reportWindow_ = ActionWindow::initWithFrame(ui::Screen::bounds().toRect());
    reportWindow_->setDelegate(this);
    reportWindow_->setTitleString(QStringLiteral("请选择举报类型"));
    reportWindow_->setSelectedRow(100);
  }
  return reportWindow_;
}

void SupplyDetailViewController::rightItemPressed() {
  if (chatView_) chatView_->PLTF()->clearFocus();
  reportWindow()->showWithData(reportArr_);
}

void SupplyDetailViewController::selectedRow(int row) {
  ReportRequest::sendFromActionWindow(HTTPRequest(), this, row, QStringLiteral("2"),
                                      Value::str(supplyDetailDic_.value(QStringLiteral("ID"))));
}

void SupplyDetailViewController::makePhoneBtnPressedWithPhone(const QString &phone) {
  // The number is another member's text: only a dialable form is opened.
  const QUrl address = PhoneAddress::tel(phone);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定拨打 %1").arg(phone), this,
      [address] {
        if (address.isValid()) AddressOpener::openURL(address);
      },
      [] {});
}

void SupplyDetailViewController::makeMessageBtnPressedWithPhone(const QString &phone) {
  const QUrl address = PhoneAddress::sms(phone);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定发送短信到 %1").arg(phone), this,
      [address] {
        if (address.isValid()) AddressOpener::openURL(address);
      },
      [] {});
}

void SupplyDetailViewController::chatBtnPressedWithCruid(const QString &cruid, const QString &name) {
  if (cruid.isEmpty()) return;
  if (cruid == SessionStore::memberId()) {
    showHint(QString::fromUtf8(SupplyDetailFooterView::kSelfChatHint));
    return;
  }
  pages::Chat args{cruid, 0};
  args.title = name;
  ui::ViewController *chat = pages::make(args);
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(chat, true);
  else delete chat;
}
