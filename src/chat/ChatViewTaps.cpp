// The chat screen's reactions to taps on messages (links, numbers, circle
// post announcements, voice, pictures, positions, videos, avatars), the
// router events that carry them, and the long-press menu with copy and
// delete.
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include "AddressOpener.h"
#include "AlertController.h"
#include "AudioSession.h"
#include "ChatInputTextView.h"
#include "ChatViewController.h"
#include "ChatMessageExt.h"
#include "CircleTagsString.h"
#include "Dispatch.h"
#include "EMChatBaseBubbleView.h"
#include "EMChatViewBaseCell.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "LongPressGestureRecognizer.h"
#include "MenuController.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "OLDVideoPlayViewController.h"
#include "PageOpener.h"
#include "Pasteboard.h"
#include "PhoneAddress.h"
#include "Preferences.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"
#include "WFHudView.h"

namespace {
const QString kChatTapsWait = QStringLiteral("稍等...");
const QString kChatTapsNetworkFailed = QStringLiteral("网络异常");
const QString kChatTapsVoiceLoading = QStringLiteral("录音正在下载，请稍后");
const QString kChatTapsVideoLoading = QStringLiteral("视频正在下载，请稍后");
const QString kChatTapsVideoFailed = QStringLiteral("视频下载失败");
const QString kChatTapsNoBrowser = QStringLiteral("没有可以打开此链接的程序");
const QString kChatTapsNoDialer = QStringLiteral("没有可以打电话的程序");
const QString kChatTapsNoMessenger = QStringLiteral("没有可以发短信的程序");
const QString kChatTapsCopy = QStringLiteral("复制");
const QString kChatTapsDelete = QStringLiteral("删除");


// A local picture counts when its header names a size above 0 by 0; the
// pixels are decoded only when the browser shows its page.
bool chatTapsPictureReadable(const QString &path) {
  if (path.isEmpty()) return false;
  QImageReader reader(path);
  // An unreadable header gives a size of -1 by -1, so the comparison with 0 below also turns down
  // an unknown size.
  const QSize size = reader.size();
  return reader.canRead() && size.width() > 0 && size.height() > 0;
}

// What the browser gets for one image body: the local file when downloaded
// and readable, the remote address when not downloaded, nothing otherwise.
QVariant chatTapsBrowserItem(const ImMessageBody &body) {
  // A finished download with an unreadable file yields an invalid QVariant and does not fall back
  // to the remote address. Callers test isValid() and leave such a picture out.
  if (body.downloadState == ImAttachmentState::Done) {
    if (!chatTapsPictureReadable(body.localFile)) return {};
    return QUrl::fromLocalFile(body.localFile);
  }
  // Any state but Done lands here, so a picture whose download failed or is still running is also
  // shown by its remote address.
  const QUrl remote(body.remoteUrl);
  return remote.isValid() && !remote.isEmpty() ? QVariant(remote) : QVariant();
}

// The signed-in user's id as kept in the preferences. The caller must treat an empty result as
// "unknown", not as an id to compare.
QString chatTapsOwnId() {
  const QVariantMap me = Preferences::standard().dictionaryForKey(QStringLiteral("userInfo"));
  return Value::str(me.value(QStringLiteral("cruID")));
}
}  // namespace

// ---------------------------------------------------------------- router events

void ChatViewController::routerEventWithName(const QString &name, const QVariantMap &userInfo) {
  // An event without a model gives a null pointer here. The handlers below check for that
  // themselves, so the lookup can be done once for all events.
  const MessageModelPtr model = userInfo.value(QStringLiteral("message")).value<MessageModelPtr>();
  if (name == QLatin1String(kRouterEventTextURLTapEventName)) {
    // One event name covers three kinds of tap, told apart by the key present. The order decides:
    // a map with both "url" and "phoneNumber" opens the link.
    if (userInfo.contains(QStringLiteral("url")))
      chatTextCellUrlPressed(userInfo.value(QStringLiteral("url")).toUrl());
    else if (userInfo.contains(QStringLiteral("phoneNumber")))
      chatTextCellNumberPressed(userInfo.value(QStringLiteral("phoneNumber")).toString());
    else if (userInfo.contains(QStringLiteral("messages")))
      chatTextCellMessagePressed(userInfo.value(QStringLiteral("messages")).value<ImMessagePtr>());
  } else if (name == QLatin1String(kRouterEventAudioBubbleTapEventName)) {
    chatAudioCellBubblePressed(model);
  } else if (name == QLatin1String(kRouterEventImageBubbleTapEventName)) {
    chatImageCellBubblePressed(model);
  } else if (name == QLatin1String(kRouterEventLocationBubbleTapEventName)) {
    chatLocationCellBubblePressed(model);
  } else if (name == QLatin1String(kResendButtonTapEventName)) {
    // The cell travels as a plain QObject pointer. If the entry is absent or the object is of
    // another class, the cast gives null, and that null is passed on.
    resendMessageOfCell(
        qobject_cast<EMChatViewCell *>(userInfo.value(QString::fromLatin1(kShouldResendCell)).value<QObject *>()));
  } else if (name == QLatin1String(kRouterEventChatCellVideoTapEventName)) {
    chatVideoCellPressed(model);
  } else if (name == QLatin1String(kRouterEventMenuTapEventName)) {
    sendTextMessage(userInfo.value(QStringLiteral("text")).toString());
  } else if (name == QLatin1String(kRouterEventChatHeadImageTapEventName)) {
    chatHeadImagePressed(model);
  } else if (name == QLatin1String(kRouterEventChatCellTHJFTapEventName)) {
    // This handler takes the message rather than the model, so the model has to be checked before
    // it is dereferenced.
    if (model) chatYHJFCellPressed(model->message);
  }
  // Any other event ends here.
}

// ---------------------------------------------------------------- links and numbers

void ChatViewController::chatTextCellUrlPressed(const QUrl &url) {
  if (url.isEmpty()) return;
  // A link in someone's text opens only as a web page.
  QUrl address = url;
  if (address.scheme().isEmpty() && url.toString().startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    address = QUrl(QStringLiteral("http://") + url.toString(), QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  // Schemes such as file or tel end here without a hint, and so does an http address without a
  // host. The hint further down is kept for addresses that were acceptable but could not be
  // opened.
  if (!address.isValid() || address.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return;
  // On a machine without a browser nothing opens: say so.
  if (!AddressOpener::openURL(address)) showHint(kChatTapsNoBrowser);
}

void ChatViewController::chatTextCellNumberPressed(const QString &number) {
  // The member holds the number tapped last. The actions below capture their own copy, so a later
  // tap cannot change what an open sheet copies or dials.
  phoneNumber_ = number;
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  sheet->addAction(ui::AlertAction(QStringLiteral("复制号码"), ui::AlertAction::Style::Default, [number] {
    ui::Pasteboard::general().setString(number);
    WFHudView::showMsg(QStringLiteral("号码复制成功"), nullptr);
  }));
  // The sheet's actions may run after this screen is gone, hence the guarded pointer. The copy
  // action above needs none because it does not touch the screen.
  QPointer<ChatViewController> self(this);
  sheet->addAction(ui::AlertAction(QStringLiteral("打电话"), ui::AlertAction::Style::Default, [number, self] {
    const QUrl tel = PhoneAddress::tel(number);
    // The order of the conditions matters: dialling is tried even when the screen no longer
    // exists, and only the hint depends on it. A number that gives no valid address ends quietly.
    if (tel.isValid() && !AddressOpener::openURL(tel) && self) self->showHint(kChatTapsNoDialer);
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("发短信"), ui::AlertAction::Style::Default, [number, self] {
    const QUrl sms = PhoneAddress::sms(number);
    if (sms.isValid() && !AddressOpener::openURL(sms) && self) self->showHint(kChatTapsNoMessenger);
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel));
  keyBoardHidden();
  presentViewController(sheet, true);
  // Without a presenter the sheet was not put on screen and nothing else will dispose of it, so it
  // is freed here.
  if (!sheet->presentingViewController()) delete sheet;
}

// ---------------------------------------------------------------- circle posts

QStringList ChatViewController::managersFromTags(const QString &tags) { return CircleTagsString::managers(tags); }

void ChatViewController::chatTextCellMessagePressed(const ImMessagePtr &message) {
  if (!message) return;
  const QVariantMap extras = message->customFields();
  // Both ids are needed to ask for the circle and to open the post. A message lacking either one
  // is not a post announcement, and the tap does nothing.
  if (!extras.contains(QStringLiteral("TID")) || !extras.contains(QStringLiteral("CircleID"))) return;
  const QString circleId = Value::text(extras.value(QStringLiteral("CircleID")));
  const QString postId = Value::text(extras.value(QStringLiteral("TID")));
  ui::StatusHud::showBusyText(kChatTapsWait);
  QPointer<ChatViewController> self(this);
  // The request serves to learn who manages the circle. Of the reply, only Result and Tags are
  // read, and the post page is opened with the ids taken from the message.
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetMyCircleTitles"),
      {{QStringLiteral("id"), circleId}, {QStringLiteral("pageIndex"), QStringLiteral("1")}},
      [self, circleId, postId](const QVariant &reply) {
        // The busy sign is shared and not part of this screen, so it is taken down before the
        // check on self. The other way round it would stay up when the screen was closed during
        // the request.
        ui::StatusHud::hideStatus();
        if (!self) return;
        const QVariantMap r = reply.toMap();
        if (Value::intValue(r.value(QStringLiteral("Result"))) < 1) return;
        self->managers_ = managersFromTags(Value::str(r.value(QStringLiteral("Tags"))));
        // Ids compare as texts: "0100231" is not "100231".
        const QString me = chatTapsOwnId();
        // The page is pushed only after the manager list is in, since isManager is fixed at this
        // point. An unknown own id counts as no manager, even if the list held an empty entry.
        pages::push(self, pages::CirclePost{.circleId = circleId,
                                            .postId = postId,
                                            .isManager = !me.isEmpty() && self->managers_.contains(me)});
      },
      [self](const WebError &) {
        ui::StatusHud::hideStatus();
        if (self) self->showHint(kChatTapsNetworkFailed);
      });
}

// ---------------------------------------------------------------- voice

void ChatViewController::chatAudioCellBubblePressed(const MessageModelPtr &model) {
  if (!model) return;
  const ImMessagePtr message = model->message;
  // The message's own body is preferred because it carries the current download state. The model's
  // copy serves only when there is no message.
  const ImMessageBody body = message ? message->firstBody() : model->messageBody;
  // A clip that arrived while the chat was open is not fetched yet: fetch it
  // as a failed one, rather than play a file that is not there.
  if (body.downloadState == ImAttachmentState::Failed || body.downloadState == ImAttachmentState::NotDownloaded) {
    showHint(kChatTapsVoiceLoading);
    // No completion is passed, so this tap does not lead to playback. The user taps again once the
    // clip is there.
    if (message) chatService().downloadAttachmentAsync(message);
    return;
  }
  // A running download is not started a second time; the user just gets the same hint.
  if (body.downloadState == ImAttachmentState::Downloading) {
    showHint(kChatTapsVoiceLoading);
    return;
  }
  if (model->type != qint64(ImBodyType::Voice)) return;
  // The read receipt goes out before playback is prepared, so it is sent even when the tap then
  // starts nothing.
  if (message && shouldAckMessage(message, true)) sendHasReadResponseForMessages({message});
  QPointer<ChatViewController> self(this);
  // The manager is told which model was tapped and answers whether a clip should start now. Its
  // callback names the models whose playing state changed, and the table is reloaded so their rows
  // show it.
  const bool play = MessageReadManager::defaultManager().prepareMessageAudioModel(
      model, [self](MessageModelPtr previous, MessageModelPtr current) {
        if (self && (previous || current)) self->tableView()->reloadData();
      });
  if (!play) {
    // With the flag cleared, proximitySensorChanged may switch the sensor off the next time the
    // device is moved away.
    isPlayingAudio_ = false;
    return;
  }
  // Set before playback starts: while it is true, moving the device away from the ear leaves the
  // proximity sensor on, so a return to the ear is still noticed.
  isPlayingAudio_ = true;
  EMCDDeviceManager &device = EMCDDeviceManager::sharedInstance();
  device.enableProximitySensor();
  device.asyncPlayingWithPath(model->chatVoice.localPath, [self](EMVoiceResult) {
    MessageReadManager::defaultManager().stopMessageAudioModel();
    // The table and the flag are touched only on the main thread. The screen may go away before
    // the queued block runs, so self is tested inside it and not before.
    Dispatch::mainAsync([self] {
      if (self) {
        self->tableView()->reloadData();
        self->isPlayingAudio_ = false;
      }
      // Outside the test on self, because the sensor belongs to the shared device manager and
      // would stay on if the screen was closed during playback.
      EMCDDeviceManager::sharedInstance().disableProximitySensor();
    });
  });
}

// Held close, the session changes to play-and-record, and moved away it returns to plain playback.
// The sensor is released only in the second case and only when no clip is playing, as the end of a
// clip may come while the device is still at the ear.
void ChatViewController::proximitySensorChanged(bool isCloseToUser) {
  AudioSession &session = AudioSession::sharedInstance();
  if (isCloseToUser) {
    session.setCategory(AudioSession::Category::PlayAndRecord);
  } else {
    session.setCategory(AudioSession::Category::Playback);
    if (!isPlayingAudio_) EMCDDeviceManager::sharedInstance().disableProximitySensor();
  }
  // The category is chosen first, so the session becomes active with the new one.
  session.setActive(true, false);
}

// ---------------------------------------------------------------- pictures

QVariantList ChatViewController::browserItemsForPicture(const MessageModelPtr &model, int *index) const {
  // Set at the start so that each early return below leaves the caller a defined index.
  if (index) *index = 0;
  QVariantList items;
  if (!model || !model->message) return items;
  const ImMessagePtr tapped = model->message;
  // A burn-after-reading picture is shown alone, and this works without a conversation. The loop
  // below leaves such pictures out, so they cannot be reached by paging from an ordinary one.
  if (ChatMessageExt::isBurnAfterReading(tapped)) {
    const QVariant one = chatTapsBrowserItem(tapped->firstBody());
    if (one.isValid()) items << one;
    return items;
  }
  if (!conversation_) return items;
  int start = -1;
  for (const ImMessagePtr &m : conversation_->fetchStoredMessagesOfKind(ImBodyType::Image)) {
    if (!m || ChatMessageExt::isBurnAfterReading(m) || m->firstBody().bodyKind != ImBodyType::Image) continue;
    // The position is noted before the tapped picture's own item is judged. With A, tapped B and C
    // all usable, start is 1 and names B. If B is unusable, C moves into place 1. If C is missing
    // too, only A is left and the bound turns 1 into 0. A tapped message not found in the store
    // leaves -1, which becomes 0, the first picture.
    if (m->msgId() == tapped->msgId()) start = int(items.size());
    const QVariant item = chatTapsBrowserItem(m->firstBody());
    if (item.isValid()) items << item;
  }
  // An unreadable tapped picture opens on the next one (the last when none follows).
  if (index && !items.isEmpty()) *index = qBound(0, start, int(items.size()) - 1);
  return items;
}

void ChatViewController::chatImageCellBubblePressed(const MessageModelPtr &model) {
  if (!model) return;
  // A video bubble can send the image event too, so it is passed to the video handler before the
  // type check drops everything that is not an image.
  if (model->type == qint64(ImBodyType::Video)) {
    chatVideoCellPressed(model);
    return;
  }
  if (model->type != qint64(ImBodyType::Image)) return;
  // Ordinary pictures clear the flag even if the list turns out empty; a burn-after-reading
  // picture leaves it as it was.
  if (!ChatMessageExt::isBurnAfterReading(model->message)) isScrollToBottom_ = false;
  int index = 0;
  const QVariantList items = browserItemsForPicture(model, &index);
  // An empty list would show the pictures of the last show again.
  if (items.isEmpty()) return;
  // A burn-after-reading picture is only looked at, never kept.
  MessageReadManager::defaultManager().showBrowserWithImages(items, index,
                                                             !ChatMessageExt::isBurnAfterReading(model->message));
}

// ---------------------------------------------------------------- positions and videos

void ChatViewController::chatLocationCellBubblePressed(const MessageModelPtr &model) {
  if (!model) return;
  isScrollToBottom_ = false;
  GeoCoordinate at;
  at.latitude = model->latitude;
  at.longitude = model->longitude;
  // The navigation controller takes the page over when it is pushed. Without one the page has no
  // owner and is deleted.
  LocationViewController *page = LocationViewController::initWithLocation(at);
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(page, true);
  else
    delete page;
}

void ChatViewController::chatVideoCellPressed(const MessageModelPtr &model) {
  if (!model) return;
  const ImMessagePtr message = model->message;
  const ImMessageBody body = message ? message->firstBody() : model->messageBody;
  // The recorded state alone is not enough: a file removed from disk after its download fails this
  // test and is fetched again below.
  if (body.downloadState == ImAttachmentState::Done && !body.localFile.isEmpty() && QFile::exists(body.localFile)) {
    // Without a message the path comes from the model, which may differ from the body path just
    // tested. That is why emptiness is checked once more.
    const QString path = message ? message->firstBody().localFile : model->localPath;
    if (path.isEmpty()) return;
    if (message && shouldAckMessage(message, true)) sendHasReadResponseForMessages({message});
    playVideoAtPath(path);
    return;
  }
  showHudInView(view(), kChatTapsVideoLoading);
  // Without a message there is nothing to download, so the progress sign just shown has to be
  // removed before the failure hint.
  if (!message) {
    hideHud();
    showHint(kChatTapsVideoFailed);
    return;
  }
  QPointer<ChatViewController> self(this);
  // The model is captured by value, which keeps its message available as a fallback when the
  // service hands back none.
  chatService().downloadAttachmentAsync(message, {}, [self, model](const ImMessagePtr &got, const ImError &error) {
    if (!self) return;
    self->hideHud();
    if (error.isError()) {
      self->showHint(kChatTapsVideoFailed);
      return;
    }
    const ImMessagePtr m = got ? got : model->message;
    // The receipt waits for a successful download, so a video that could not be fetched is not
    // reported as read.
    if (m && self->shouldAckMessage(m, true)) self->sendHasReadResponseForMessages({m});
    const QString path = m ? m->firstBody().localFile : model->localPath;
    if (!path.isEmpty()) self->playVideoAtPath(path);
  });
}

void ChatViewController::playVideoAtPath(const QString &path) {
  isScrollToBottom_ = false;
  auto *player = new OLDVideoPlayViewController;
  // The player takes its address as text, so the plain path is first turned into a file URL.
  player->setVideoURL(QUrl::fromLocalFile(path).toString());
  presentViewController(player, true);
  // As with the number sheet, a player that was not presented has no one to dispose of it.
  if (!player->presentingViewController()) delete player;
}

// ---------------------------------------------------------------- avatars

void ChatViewController::chatHeadImagePressed(const MessageModelPtr &model) {
  // The username is the key the member page is opened with, so a model without one leads nowhere.
  if (!model || model->username.isEmpty()) return;
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  pages::push(this, pages::MemberDetail{.cruid = model->username, .donotShowChatButton = false});
}

// ---------------------------------------------------------------- long-press menu

void ChatViewController::setUpLongPress() {
  // May be called repeatedly: a call before the table exists does nothing, and once the recognizer
  // is stored further calls do not add a second one.
  if (longPress_ || !tableView_) return;
  // The callback holds a bare pointer to this screen, so the recognizer must not outlive it.
  auto *recognizer = new ui::LongPressGestureRecognizer(
      tableView_->viewport(), [this](ui::LongPressGestureRecognizer *r) { handleLongPress(r); });
  recognizer->setMinimumPressDuration(0.5);
  longPress_ = recognizer;
}

void ChatViewController::handleLongPress(ui::LongPressGestureRecognizer *recognizer) {
  // One press passes through several states. Reacting to Began alone builds the menu once and
  // ignores the later movement and release.
  if (!recognizer || recognizer->state() != ui::LongPressGestureRecognizer::State::Began) return;
  if (dataSource_.isEmpty() || !tableView_) return;
  // The press is the menu's now: the table neither selects nor scrolls with it.
  tableView_->cancelTouch();
  // The press is measured in the visible area, while rows are looked up in the whole content. At y
  // 120 with the table scrolled by 300, the row sought is the one at 420.
  const QPoint at = recognizer->locationInView(tableView_->viewport()) + tableView_->contentOffset();
  const ui::IndexPath path = tableView_->indexPathForRowAtPoint(at);
  const int row = path.row;
  // Rows without a model exist in the list and get no menu. The remembered row and id of an
  // earlier press are left untouched in that case.
  if (row < 0 || row >= dataSource_.size() || !dataSource_[row].model) return;
  const MessageModelPtr model = dataSource_[row].model;
  auto *cell = qobject_cast<EMChatViewCell *>(tableView_->cellForRowAtIndexPath(path));
  if (cell) cell->setFocus(Qt::OtherFocusReason);
  // Both are kept because the row number goes stale when rows are added or removed, while the id
  // does not. The menu actions use the row as a first guess and the id as the proof.
  longPressIndexPath_ = row;
  longPressMessageId_ = model->messageId();

  // The items act on whichever chat screen showed the menu last.
  QPointer<ChatViewController> self(this);
  const ui::MenuItem copyItem(kChatTapsCopy, [self] {
    if (self) self->copyMenuAction();
  });
  const ui::MenuItem deleteItem(kChatTapsDelete, [self] {
    if (self) self->deleteMenuAction();
  });
  QList<ui::MenuItem> items;
  // Tested before the type, so that a burn-after-reading text does not get the copy item.
  if (ChatMessageExt::isBurnAfterReading(model->message))
    items = {deleteItem};
  else if (model->type == qint64(ImBodyType::Text))
    items = {copyItem, deleteItem};
  else
    items = {deleteItem};
  ui::MenuController &menu = ui::MenuController::sharedMenuController();
  menu.setMenuItems(items);
  // A row without a cell has no bubble, and the menu then points at the row's rectangle. That is
  // in content coordinates, so the offset added above is taken off again: 420 becomes 120.
  QWidget *bubble = cell ? cell->bubbleView() : nullptr;
  // In the bubble's own frame, so the menu moves with the bubble.
  if (bubble)
    menu.setTargetRect(bubble->rect(), bubble);
  else
    menu.setTargetRect(tableView_->rectForRowAtIndexPath(path).translated(-tableView_->contentOffset()),
                       tableView_->viewport());
  menu.setMenuVisible(true, true);
}

// Older history above, a new width: the rows are filled again and a bubble
// may now show another message. The menu goes to its own message's bubble, or
// away from a bubble that shows another one (gone unless its message's row
// is filled in the same turn).
void ChatViewController::menuFollowsMessage(EMChatViewCell *cell, const QString &messageId) {
  ui::MenuController &menu = ui::MenuController::sharedMenuController();
  QWidget *bubble = cell ? cell->bubbleView() : nullptr;
  if (!bubble || !menu.isMenuVisible() || longPressMessageId_.isEmpty()) return;
  // A null target is let through on purpose: it is what the last branch below leaves behind, and a
  // later call for the right message can then attach the menu again.
  QWidget *target = menu.targetView();
  // Only a menu this screen showed.
  if (target && (!tableView_ || !tableView_->isAncestorOf(target))) return;
  // The order in which rows are filled does not matter. Say the menu is for message 7 on bubble X.
  // If X is filled with message 5 first, the menu is detached, and the call for 7 in bubble Y
  // attaches it there. If Y comes first, the menu moves to Y, and the call for X then finds a
  // different target and changes nothing.
  if (messageId == longPressMessageId_) {
    if (target != bubble) menu.setTargetRect(bubble->rect(), bubble);
  } else if (target == bubble) {
    menu.setTargetRect(QRect(), nullptr);
  }
}

namespace {
// The row the menu was shown for, found again by its message; -1 when it
// went or is row 0.
int chatTapsMenuRow(const QList<ChatRow> &rows, int remembered, const QString &messageId) {
  // An empty id means no menu is pending, for instance because its action has already run.
  if (messageId.isEmpty()) return -1;
  int row = -1;
  if (remembered >= 0 && remembered < rows.size() && rows[remembered].model &&
      rows[remembered].model->messageId() == messageId)
    row = remembered;
  // Searches only when the remembered row no longer holds the message. If 20 older rows were put
  // above remembered row 5, the id is found at row 25.
  for (int i = 0; row < 0 && i < rows.size(); ++i)
    if (rows[i].model && rows[i].model->messageId() == messageId) row = i;
  return row > 0 ? row : -1;
}
}  // namespace

void ChatViewController::copyMenuAction() {
  const int row = chatTapsMenuRow(dataSource_, longPressIndexPath_, longPressMessageId_);
  if (row > 0) ui::Pasteboard::general().setString(dataSource_[row].model->content);
  // Clearing both ends the menu's hold on the message: a repeated action finds no row, and
  // menuFollowsMessage returns early.
  longPressIndexPath_ = -1;
  longPressMessageId_.clear();
}

void ChatViewController::deleteMenuAction() {
  // The row is looked up afresh, since the list may have changed while the menu was open and the
  // old number could name another message.
  const int row = chatTapsMenuRow(dataSource_, longPressIndexPath_, longPressMessageId_);
  if (row > 0) removeMessageAndRows(dataSource_[row].model->messageId());
  longPressIndexPath_ = -1;
  longPressMessageId_.clear();
}

void ChatViewController::inputTextViewWillBeginEditing(ChatInputTextView *) {
  // The menu controller is shared, so the message items would otherwise still be set in it while
  // the input text is edited. The next long press on a message sets them again.
  ui::MenuController::sharedMenuController().setMenuItems({});
}
