#pragma once
// The screen of one conversation: a member (type 0), a group (1) or a chat
// room (2). History comes from the local chat store in pages of 20 on the
// screen's serial queue "chat.messages" and shows as one table of time rows
// and message rows; the input bar sits at the bottom and keeps the unsent
// text as the chat's draft between openings.
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "DXChatBarMoreView.h"
#include "DXMessageToolBar.h"
#include "EMCDDeviceManager.h"
#include "EMChatViewBaseCell.h"
#include "ImCallListener.h"
#include "ImChatListener.h"
#include "ImConversation.h"
#include "ImageViewController.h"
#include "LocationViewController.h"
#include "MessageModel.h"
#include "ResponderRouter.h"
#include "ShowShowShow.h"
#include "SlimeRefreshView.h"
#include "TableView.h"

class ImChatService;
class ChatInputTextView;
class EMChatViewCell;
struct Notification;
namespace Dispatch {
class SerialQueue;
}
namespace ui {
class LongPressGestureRecognizer;
}

// Told when the member leaves a chat with its back button.
class ChatViewControllerDelegate {
 public:
  virtual ~ChatViewControllerDelegate() = default;
  virtual void didPoped() {}
  // Declared for chat screens that show other names; never asked.
  virtual QString avatarWithChatter(const QString &chatter) { return {}; }
  virtual QString nickNameWithChatter(const QString &chatter) { return chatter; }
};

// The unsent text of a chat, kept under "chatter:<own id>_<peer>".
class ChatDraft {
 public:
  static QString keyForChatter(const QString &chatter);
  // "" when none is stored.
  static QString textForChatter(const QString &chatter);
  static void storeText(const QString &chatter, const QString &text);
};

// One row of the message table: a time text or a message.
struct ChatRow {
  QString timeText;
  MessageModelPtr model;
  bool isTime() const { return !model; }
};

class ChatViewController : public ImageViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public SlimeRefreshListener,
                           public ImChatListener,
                           public DXMessageToolBarDelegate,
                           public DXChatBarMoreViewDelegate,
                           public EMCDDeviceManagerDelegate,
                           public ImCallListener,
                           public EMChatViewCellDelegate,
                           public LocationViewDelegate,
                           public ShowShowShowDelegate,
                           public ResponderRouter {
  Q_OBJECT
 public:
  enum ConversationType { Chat = 0, GroupChat = 1, ChatRoom = 2 };

  // The base opening (the conversation search).
  static ChatViewController *initWithChatter(const QString &chatter, int conversationType);
  // Robots: a group chat when isGroup, else one-to-one.
  static ChatViewController *initWithChatterIsGroup(const QString &chatter, bool isGroup);
  // One-to-one chats: info is the peer's record or empty; kept, never read.
  static ChatViewController *initWithChatter(const QString &chatter, int conversationType, const QVariantMap &info);
  // Group chats: groupInfo is kept, never read.
  static ChatViewController *initWithChatterConversationTypeAndGroupInfo(const QString &chatter, int conversationType,
                                                                        const QVariantList &groupInfo);
  ~ChatViewController() override;

  QString chatter() const { return chatter_; }
  int conversationType() const { return int(conversationType_); }
  QVariantMap info() const { return info_; }
  QVariantList groupInfo() const { return groupInfo_; }
  ImConversationPtr conversation() const { return conversation_; }
  bool isChatGroup() const { return conversationType_ != 0; }
  // The chat type every send uses: the conversation type below 3, else 0.
  ImChatType messageType() const;

  bool isQZQ() const { return isQZQ_; }
  void setIsQZQ(bool on) { isQZQ_ = on; }
  QString circleID() const { return circleID_; }
  void setCircleID(const QString &id) { circleID_ = id; }
  std::function<void(bool)> needRefreshCircleDetail() const { return needRefreshCircleDetail_; }
  void setNeedRefreshCircleDetail(std::function<void(bool)> fn) { needRefreshCircleDetail_ = std::move(fn); }
  ChatViewControllerDelegate *delelgate() const { return delelgate_; }
  void setDelelgate(ChatViewControllerDelegate *d) { delelgate_ = d; }

  bool isInvisible() const { return isInvisible_; }
  // NO also marks every stored message read (burn-after-reading ones kept).
  void setIsInvisible(bool invisible);
  bool isScrollToBottom() const { return isScrollToBottom_; }
  void setIsScrollToBottom(bool on) { isScrollToBottom_ = on; }
  bool isYHJF() const { return isYHJF_; }
  bool isKicked() const { return isKicked_; }
  bool isPlayingAudio() const { return isPlayingAudio_; }
  qint64 YHJFTimes() const { return YHJFTimes_; }
  QStringList managers() const { return managers_; }

  // Loaded messages, oldest first, and the table rows made from them.
  ImMessageList messages() const { return messages_; }
  QList<ChatRow> dataSource() const { return dataSource_; }
  // Time of the last time row made; invalid when none.
  QDateTime chatTagDate() const;

  // History (see the .cpp for the seam rule): up to count stored messages
  // before `before` (null: the newest), as the older page (append) or as all
  // the rows.
  void loadMessagesBefore(const ImMessagePtr &before, int count, bool append);
  // Models of `shown` (by message id) are kept for messages whose state they
  // still show; the others are built anew.
  using ShownModels = QHash<QString, MessageModelPtr>;
  QList<ChatRow> formatMessages(const ImMessageList &messages, const ShownModels &shown = {});
  QList<ChatRow> formatMessage(const ImMessagePtr &message, const ShownModels &shown = {});
  // The models the rows show now, by message id (main thread).
  ShownModels shownModels() const;
  void addMessage(const ImMessagePtr &message);
  // Appends messages in order: their rows are made off this thread and go
  // into the table together, with one scroll to the bottom.
  void addMessages(const ImMessageList &messages);
  // Rows of messages the last reloaded page did not bring (main thread).
  QList<ChatRow> rowsNotReloaded(const QList<ChatRow> &rows) const;
  // Rebuilds the message's row; reveal also scrolls the row into view (an
  // opened burn-after-reading message grows and must not hide under the bar).
  void reloadTableViewDataWithMessage(const ImMessagePtr &message, bool reveal = false);
  void downloadMessageAttachments(const ImMessagePtr &message);
  void reloadData();
  void scrollViewToBottom(bool animated);
  // DXMessageToolBarDelegate: the bar's new height; the table takes the rest.
  void didChangeFrameToHeight(double toHeight) override;
  // Sets the local read flag of every stored message, burn-after-reading
  // ones left out.
  void _markAllMessageAsRead(bool read);

  // Navigation and the operations nothing in the app reaches.
  void pop();
  void ziliao();
  void manageGroup();
  void keyBoardHidden();
  void back();
  void showRoomContact();
  void hideImagePicker();
  void forwardMenuAction() {}

  // Views (made on first use).
  ui::TableView *tableView();
  SlimeRefreshView *slimeView();
  // The input bar at the bottom, its more panel set.
  DXMessageToolBar *chatToolBar();
  ChatInputTextView *inputTextView();

  // Sending (ChatViewSending.cpp)
  void didSendText(const QString &text) override;
  void should_AT_SomeBody() override;
  void didStartRecordingVoiceAction(QWidget *recordView) override;
  void didCancelRecordingVoiceAction(QWidget *recordView) override;
  void didFinishRecoingVoiceAction(QWidget *recordView) override;
  void moreViewPhotoAction(DXChatBarMoreView *moreView) override;
  void moreViewTakePicAction(DXChatBarMoreView *moreView) override;
  void moreViewLocationAction(DXChatBarMoreView *moreView) override;
  // Each answers the message sent, or null when nothing went out.
  ImMessagePtr sendTextMessage(const QString &text);
  ImMessagePtr sendImageMessage(const QImage &image);
  ImMessagePtr sendAudioMessage(const ImVoiceContent &voice);
  ImMessagePtr sendVideoMessage(const ImVideoContent &video);
  ImMessagePtr sendLocationMessage(double latitude, double longitude, const QString &address);
  void sendLocationLatitude(double latitude, double longitude, const QString &address) override;
  // The one recording check of the app (the conversation list asks it too):
  // the microphone permission, which no microphone refuses.
  static bool canRecord();
  void imagePickerController(QObject *picker, const QVariant &info) override;
  void imagePickerControllerDidCancel(QObject *picker) override;
  void yesButtonPressedWithImages(const QVariantList &images) override;
  void sendImagesFrom(const QVariantList &images, qsizetype first);
  void noButtonPressed() override;
  // A failed or unsent message goes out again under its id.
  void resendMessageOfCell(EMChatViewCell *cell);
  // The picture viewer on show after a pick (tests).
  ShowShowShow *pictureViewer() const { return pictureViewer_; }
  static constexpr int kMaxTextLength = 1500;
  static constexpr long kMaxAlbumPictures = 15;
  static constexpr double kMaxVideoSeconds = 30;

  // Events (ChatViewEvents.cpp)
  bool shouldAckMessage(const ImMessagePtr &message, bool read) const;
  void sendHasReadResponseForMessages(const ImMessageList &messages);
  void markMessagesAsRead(const ImMessageList &messages);
  bool shouldMarkMessageAsRead() const;
  void onMessageReceived(const ImMessagePtr &message) override;
  // What arrived since the last turn, at most kArrivalsPerTurn of it: rows,
  // read marks and receipts go together; the rest waits for the next turn.
  void takeArrived();
  // All of them now: before a row of the member's own, before a full reload.
  void takeAllArrived();
  static constexpr int kArrivalsPerTurn = 50;
  void onOfflineMessagesReceived(const ImMessageList &messages) override;
  void onMessageSent(const ImMessagePtr &message, const ImError &error) override;
  void onSendRefused(const QString &messageId, const QString &peer, const ImError &error) override;
  void onReadReceipt(const ImReadReceipt &receipt) override;
  void onAttachmentStateChanged(const ImMessagePtr &message, const ImError &error) override;
  void onAttachmentProgress(const ImMessagePtr &, double) override {}
  void onLoggedInElsewhere() override;
  void onAccountRemoved() override;
  void applicationDidEnterBackground();
  void didInterruptionRecordAudio();
  // The messages of `candidates` whose receipt is due with the flag NO.
  ImMessageList messagesToAck(const ImMessageList &candidates) const;
  void ackLoaded(const ImMessageList &candidates);

  static constexpr int kPageSize = 20;
  static constexpr double kToolBarDefaultHeight = 46;
  static constexpr double kTimeRowHeight = 40;
  static inline const QString kMessageQueueLabel = QStringLiteral("chat.messages");

  // Removes a message from the store and from `messages`, then its row and
  // the time row above it when no message is left under that time row, as
  // one faded table update. Answers whether a row went.
  bool removeMessageAndRows(const QString &messageId);
  // Only the rows, as above.
  bool removeRowsOfMessage(const QString &messageId);

  // Taps, router events and the menu (ChatViewTaps.cpp).
  // Cells and bubbles raise named events; each known name has its reaction.
  void routerEventWithName(const QString &name, const QVariantMap &userInfo) override;
  // Only http and https addresses open ("www." ones as http).
  void chatTextCellUrlPressed(const QUrl &url);
  // The copy / call / SMS sheet of a number in a text.
  void chatTextCellNumberPressed(const QString &number);
  // A circle post announcement opens the post once the circle's tags came.
  void chatTextCellMessagePressed(const ImMessagePtr &message);
  void chatAudioCellBubblePressed(const MessageModelPtr &model);
  void chatImageCellBubblePressed(const MessageModelPtr &model);
  void chatLocationCellBubblePressed(const MessageModelPtr &model);
  void chatVideoCellPressed(const MessageModelPtr &model);
  void chatHeadImagePressed(const MessageModelPtr &model);
  // EMCDDeviceManagerDelegate: the earpiece near the face, else the speaker.
  void proximitySensorChanged(bool isCloseToUser) override;
  // The table's 0.5-second press on a message row shows the edit menu.
  void handleLongPress(ui::LongPressGestureRecognizer *recognizer);
  void copyMenuAction();
  void deleteMenuAction();
  void inputTextViewWillBeginEditing(ChatInputTextView *inputTextView) override;
  // The number of the last number sheet.
  QString phoneNumber() const { return phoneNumber_; }
  // The row the menu was shown for; -1 when none.
  int longPressIndexPath() const { return longPressIndexPath_; }
  // The circle's managers: the "Tags" parts up to and including the first
  // one holding "#".
  static QStringList managersFromTags(const QString &tags);
  // What the picture browser gets for a tapped picture: local files as file
  // addresses (decoded when their page shows), the others by their remote
  // address; index is where it opens. Empty when nothing can show.
  QVariantList browserItemsForPicture(const MessageModelPtr &model, int *index) const;

  // Burn-after-reading and clearing (ChatViewBurn.cpp).
  // At most this many own burn texts unopened by the peer.
  static constexpr qint64 kMaxUnopenedBurnTexts = 15;
  static inline const QString kBurnTitleSuffix = QStringLiteral("(阅后即焚)");
  // DXChatBarMoreViewDelegate: switches burn-after-reading on or off.
  void moreViewYHJFAction(DXChatBarMoreView *moreView) override;
  // Counts the own unopened burn messages; drops those the peer opened
  // while the chat was closed.
  void getYHJFNumber();
  // The receiver opens a closed burn-after-reading message.
  void chatYHJFCellPressed(const ImMessagePtr &message);
  // EMChatViewCellDelegate: a burn-after-reading countdown has ended.
  void shouldDeleteCellModel(const MessageModelPtr &model) override;
  // DXChatBarMoreViewDelegate: asks, then clears the chat here and at the peer.
  void moreViewCleanAction(DXChatBarMoreView *moreView) override;
  // The peer cleared the chat: clears it here when the command is trusted.
  void didReceiveCmdMessage(const ImMessagePtr &message);
  void onCommandMessageReceived(const ImMessagePtr &message) override;
  void onOfflineCommandMessagesReceived(const ImMessageList &messages) override;
  // The notification "RemoveAllMessages" (a group chat named by its object).
  void removeAllMessages(const Notification &notification);
  // A direct call: asks first.
  void removeAllMessages();

  // Blocks until the history queue is idle (tests and benchmarks).
  void waitForMessageQueue();

  // ui::ViewController
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // ui::TableViewDataSource / ui::TableViewDelegate
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;
  void scrollViewDidEndDragging(ui::TableView *tableView) override;
  // The wheel at the top loads the next older page, as the pull does.
  void scrollViewDidWheelToTop(ui::TableView *tableView) override;

  // SlimeRefreshListener: the next older page.
  void onRefreshStart(SlimeRefreshView *view) override;
  void slimeRefreshStartRefresh(SlimeRefreshView *view) { onRefreshStart(view); }


  // Groups and calls (ChatViewGroupsAndCalls.cpp).
  void didChangeGroupName(const QString &name);
  void onGroupInfoUpdated(const ImGroup &group, const ImError &error) override;
  void onGroupLeft(const ImGroup &group, int reason, const ImError &error) override;
  void exitGroup();
  void moreViewAudioCallAction(DXChatBarMoreView *moreView) override;
  void moreViewVideoCallAction(DXChatBarMoreView *moreView) override;
  // Only the screen that posted the request places the call.
  void callOutWithChatter(const Notification &n);
  void callControllerClose(const Notification &n);
  void handleCallNotification(const Notification &n);
  // Shows a call text to this chat's peer; the call screen stored it.
  void insertCallMessage(const Notification &n);

 protected:
  ChatViewController(const QString &chatter, int conversationType);

 private:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // The long-press menu goes with its message as rows are filled again.
  void menuFollowsMessage(EMChatViewCell *cell, const QString &messageId);
  ImChatService &chatService() const;
  void setupBarButtonItem();
  void restoreDraft();
  void storeDraft();
  // Groups and calls.
  void observeCallRequests();
  void observeGroupsAndCalls();
  void postCallRequest(int type);
  void applyPage(const ImMessageList &page, const QList<ChatRow> &rows, bool append);
  // The time of the newest time row left (after one was removed).
  void restoreChatTagDate();
  void scrollToRowAtTop(int row);
  std::shared_ptr<MessageModel> modelFor(const ImMessagePtr &message) const;
  // After rows were replaced: heights of rebuilt models are measured again.
  void forgetHeightsOfRebuilt(const QList<ChatRow> &before);
  void setNavigationBarColor(const QColor &color);

  // State in the order the screen keeps it.
  std::unique_ptr<Dispatch::SerialQueue> messageQueue_;
  ImMessageList messages_;
  ImMessageList arrived_;  // received, not yet taken
  bool arrivedPosted_ = false;
  bool isScrollToBottom_ = true;
  // The mention chooser put names into the input: typing goes on there once back.
  bool inputFocusOnReturn_ = false;
  bool isYHJF_ = false;
  qint64 YHJFTimes_ = 0;
  // Own burn messages sent uncounted, and those whose opening was taken off.
  QSet<QString> uncountedBurnIds_, openedBurnIds_;
  bool isInvisible_ = false;
  bool isQZQ_ = false;
  bool isPlayingAudio_ = false;
  bool isKicked_ = false;
  QString chatter_;
  QList<ChatRow> dataSource_;
  // An older page is being read: another pull or wheel at the top asks none.
  bool olderPageComing_ = false;
  // The messages of the last reloaded page: one stored before that page was
  // read and added after it was shown already has its row.
  QSet<QString> reloadedIds_;
  ChatViewControllerDelegate *delelgate_ = nullptr;
  ImConversationPtr conversation_;
  QString circleID_;
  std::function<void(bool)> needRefreshCircleDetail_;
  qint64 conversationType_ = 0;
  QPointer<SlimeRefreshView> slimeView_;
  QPointer<ui::TableView> tableView_;
  QPointer<DXMessageToolBar> chatToolBar_;
  mutable QMutex tagMutex_;
  QDateTime chatTagDate_;
  QVariantMap info_;
  QVariantList groupInfo_;
  QStringList managers_;

  // Sending
  void presentCameraPicker();
  void finishPick();
  void sendCameraMovie(const QUrl &movURL);
  void showPictureViewer(ShowShowShow *viewer);
  // The extras every message of this screen carries.
  virtual QVariantMap sendExtras() const;
  QPointer<CameraPicker> cameraPicker_;
  QPointer<ShowShowShow> pictureViewer_;
  // Burn-after-reading and clearing.
  void observeBurnAndClear();
  QString ownMemberId() const;
  // Leaves the mode after the limit: no hint.
  void leaveYHJFMode(const QString &justSent);
  // A new input bar for the current mode, the typed text carried over
  // (not the text just sent from it).
  void rebuildChatToolBar(const QString &justSent = {});
  // Sends the clearing command to the peer, then clears locally.
  void clearBothSides();
  // Empties the stored conversation and the table.
  void clearChatLocally();
  // The own burn message the peer opened goes from the store and the table.
  void removeOpenedOwnBurnMessage(const QString &messageId);
  // A burn picture, voice clip, video or position goes out without counting.
  void noteUncountedBurn(const ImMessagePtr &sent);
  // Takes an opened own burn message off YHJFTimes once, and only when it
  // was counted.
  void uncountOpenedBurn(const QString &messageId);
  // Own burn messages a page brought back after their receipt: they go.
  void dropOpenedOwnBurn(const ImMessageList &page);
  // Events
  void observeEvents();
  void stopMovieCapture();
  // A refused send's words above the input bar. A run of refusals (forty
  // pictures beyond the member's bounds) puts up one hint of each kind while
  // it shows, not one a message.
  void sayRefusal(const ImError &error);
  QHash<QString, double> refusalSaidAt_;

  // Taps and the menu
  void playVideoAtPath(const QString &path);
  void setUpLongPress();
  QString phoneNumber_;
  int longPressIndexPath_ = -1;
  // The message of that row: rows move when older history comes in.
  QString longPressMessageId_;
  QPointer<ui::LongPressGestureRecognizer> longPress_;

  // A row's height is measured once per message and kept (by message id).
  QHash<QString, double> rowHeights_;
  // The draft was stored on leaving (or needs no storing).
  bool draftSettled_ = true;
};
