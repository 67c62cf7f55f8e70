#include "SupplyDetailViewController.h"
#include "SupplyDetailViewControllerKit.h"

#include <QColor>
#include <QPalette>
#include <QTextCursor>
#include <QTextEdit>
#include <limits>

#include "BarButtonItem.h"
#include "ApiRequestHandle.h"
#include "Keyboard.h"
#include "MessageReadManager.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SupplyCommentCell.h"
#include "SupplyContentCell.h"
#include "SupplyDemandPost.h"
#include "SupplyGiveYesCell.h"
#include "SupplyViewKit.h"
#include "TabBarController.h"
#include "Util.h"
#include "Value.h"

const QString SupplyDetailViewController::kDetailPath = QStringLiteral("api/ViewData/Get_SupplyDemand");
const QString SupplyDetailViewController::kReplyOwnerHint = QStringLiteral("回复楼主");
const QString SupplyDetailViewController::kActionPath = QStringLiteral("api/ViewData/SupplyDemand_ActionData");
const QString SupplyDetailViewController::kEmptyTextHint = QStringLiteral("说点什么吧!!!");
const QString SupplyDetailViewController::kCommentTooLongHint = QStringLiteral("评论不能超过2000字");

namespace supplydetail {
const QString kWillShow = QStringLiteral("UIKeyboardWillShowNotification");
const QString kWillHide = QStringLiteral("UIKeyboardWillHideNotification");
// The navigation bar over the page's top: the list starts below it.
constexpr int kBarBottom = 64;

// The height of one line of the bar's text on a page W wide.
double barLineHeight(double W) {
  const double u = ui::Screen::scaledFor(W);
  return Util::sizeWithString(QStringLiteral("lanzhoushaobing"),
                              QSizeF(W - 10 - 40 * u - 5, std::numeric_limits<double>::max()),
                              SupplyViewKit::font(14 * u))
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
    supplyDetailFooterView_ = new SupplyDetailFooterView(QRect(), view());
    supplyDetailFooterView_->setDelegate(this);
  }
  return supplyDetailFooterView_;
}

CircleShuoShuoFooterView *SupplyDetailViewController::chatView() {
  if (!chatView_) {
    chatView_ = new CircleShuoShuoFooterView(chatViewRestingFrame().toRect(), view());
    // Out of sight until a keyboard brings it up.
    chatView_->hide();
    chatView_->setDelegate(this);
    chatView_->setMaxLength(kCommentMaxLength, kCommentTooLongHint);
    // The list ends above the bar at every height the bar takes.
    QObject::connect(chatView_, &CircleShuoShuoFooterView::heightChanged, this, [this] { layoutSubviewsOnScreen(); });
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

QRectF SupplyDetailViewController::chatViewFrameOverKeyboard(double keyboardHeight) {
  // A long text scrolls inside the bar, which stops at a few lines.
  const double W = view()->width(), H = view()->height();
  const double h = std::max(supplydetail::barLineHeight(W) + 20, chatView_ ? chatView_->fittedHeight(W) : 0.0);
  return {0, H - h - keyboardHeight, W, h};
}

QRectF SupplyDetailViewController::chatViewRestingFrame() {
  const double W = view()->width();
  return {0, double(view()->height()), W, 40 * ui::Screen::scaledFor(W)};
}

void SupplyDetailViewController::focusCommentBar() {
  // The bar rests hidden, and a hidden field takes no focus: it shows first,
  // and the keyboard's coming places it.
  chatView()->show();
  chatView()->raise();
  chatView()->PLTF()->setFocus(Qt::OtherFocusReason);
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
  supplyDetailTabel()->show();
  supplyDetailFooterView()->show();
  chatView();
  layoutSubviewsOnScreen();
}

void SupplyDetailViewController::viewDidLayoutSubviews() {
  if (supplyDetailTabel_) layoutSubviewsOnScreen();
}

void SupplyDetailViewController::layoutSubviewsOnScreen() {
  // From the page's own size; the page lies under the navigation bar.
  const double W = view()->width(), H = view()->height(), u = ui::Screen::scaledFor(W);
  QRectF tableFrame(0, supplydetail::kBarBottom, W, H - supplydetail::kBarBottom - 40 * u);
  supplyDetailFooterView()->setGeometry(QRectF(0, tableFrame.bottom(), W, 40 * u).toRect());
  // A keyboard of no height (a desktop's) still has the bar up, at the bottom.
  const QRectF bar = barRaised_ ? chatViewFrameOverKeyboard(keyboardHeight_) : chatViewRestingFrame();
  const int barWidth = chatView()->width();
  chatView()->setGeometry(bar.toRect());
  // Its field and button follow a new width.
  if (chatView()->width() != barWidth) chatView()->setFrames();
  // Below the page it rests hidden, so that no resize brings it into sight.
  if (!barRaised_ && !chatView()->PLTF()->hasFocus()) chatView()->hide();
  // The list ends above a raised bar too.
  if (barRaised_) tableFrame.setBottom(std::min(tableFrame.bottom(), bar.top()));
  supplyDetailTabel()->setGeometry(tableFrame.toRect());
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
  const quint64 ticket = loads_.leave();
  QPointer<SupplyDetailViewController> self(this);
  HTTPRequest()->requestWithURL(kDetailPath, para, ApiRequestHandle::POST, QString(),
                                SupplyDemandQuery::kLoadingText, QString(), [self, ticket](const QVariant &reply, bool) {
                                  // Asked before a like, comment or favourite answered here: asked again.
                                  if (self && self->loads_.take(ticket, [&] { self->requestSupplyDetail(); }))
                                    self->handleDetailReply(reply);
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

// ---- keyboard and bar ----

void SupplyDetailViewController::keyboardWasShown(const Notification &notification) {
  const QRectF end = notification.userInfo.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF();
  keyboardHeight_ = int(end.height());
  if (isChangeKeyboard_) return;
  barRaised_ = true;
  chatView()->show();
  layoutSubviewsOnScreen();
  chatView()->setFrames();
  chatView()->raise();
  if (isEmojiView_) isEmojiView_->resize(view()->width(), EmojiKeyboard::kHeight);
}

void SupplyDetailViewController::keyboardWillBeHidden(const Notification &) {
  keyboardHeight_ = 0;
  if (chatView_) chatView_->PLTF()->clearFocus();
  if (isChangeKeyboard_) return;
  barRaised_ = false;
  layoutSubviewsOnScreen();
  if (isEmojiView_) isEmojiView_->resize(view()->width(), EmojiKeyboard::kHeight);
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
