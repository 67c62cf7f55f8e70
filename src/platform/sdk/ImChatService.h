#pragma once
// The chat side of the messaging SDK: accounts, sign-in and sign-out,
// automatic sign-in, reconnection, push display options and listeners, and
// messages with the local chat store (docs/im-protocol.md).
// Lives on the main thread; calls from other threads are carried over to it,
// and every completion and listener event runs on the main queue. The store
// and the conversations may be used from any thread (serial queues).
#include "Clock.h"
#include "Dispatch.h"
#include "ImConversation.h"
#include "ImError.h"
#include "ImGroup.h"
#include "ImMessage.h"
#include "ImPushOptions.h"
#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <deque>
#include <memory>
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <vector>

class ImChatListener;
class ImChatStore;
class ImTransport;
class QJsonObject;
class QJsonValue;
class QNetworkAccessManager;

class ImChatService : public QObject {
 public:
  using LoginCompletion = std::function<void(const QVariantMap &loginInfo, const ImError &error)>;
  using RegisterCompletion = std::function<void(const QString &account, const QString &password, const ImError &error)>;
  using ErrorCompletion = std::function<void(const ImError &error)>;
  using GroupsCompletion = std::function<void(const ImGroupList &groups, const ImError &error)>;
  using GroupCompletion = std::function<void(const ImGroup &group, const ImError &error)>;
  using SendCompletion = std::function<void(const ImMessagePtr &message, const ImError &error)>;
  using AttachmentCompletion = std::function<void(const ImMessagePtr &message, const ImError &error)>;
  using ProgressCallback = std::function<void(double progress)>;
  using ContactsCompletion = std::function<void(const ImContactList &contacts, const ImError &error)>;
  using RobotsCompletion = std::function<void(const ImRobotList &robots, const ImError &error)>;
  enum class State { LoggedOut, SigningIn, LoggedIn, Reconnecting };

  // storageName keeps this service's saved sign-in apart from another one's.
  explicit ImChatService(const QString &storageName, QObject *parent = nullptr);
  ~ImChatService() override;

  void setAppKey(const QString &appKey);
  QString appKey() const;
  void setHostAddress(const QUrl &url);
  QUrl hostAddress() const;

  // The member's live API session token, sent with register and login: the host
  // lets an account in only together with its own member's session. Empty:
  // the token the app keeps in its preferences ("token").
  void setSessionToken(const QString &token);

  void registerAccount(const QString &account, const QString &password, RegisterCompletion completion = {});
  void signIn(const QString &account, const QString &password, LoginCompletion completion = {});
  // Signs in as signIn does, but a host that cannot be reached is tried again
  // as a dropped link is (onReconnecting, then after 1, 2 … 32 s): the
  // account's chat store opens at once, so what it keeps shows meanwhile, and
  // the completion answers success with the state Reconnecting. A refusal by
  // the host ends it: the completion's error at the first attempt,
  // onAccountRemoved at a later one.
  void signInKeepingTrying(const QString &account, const QString &password, LoginCompletion completion = {});
  // Signs out on this device at once; a sign-out cannot fail locally.
  ImError signOut(bool unbindPushToken);
  // Same, and completes once the host has acknowledged or cannot be reached.
  void signOutAsync(bool unbindPushToken, ErrorCompletion completion = {});

  bool isLoggedIn() const;  // also while reconnecting
  State state() const;
  // {"username": account, "loginTime": ms since 1970}; empty when signed out.
  QVariantMap currentLogin() const;

  bool autoLoginEnabled() const;
  void setAutoLoginEnabled(bool enabled);
  // Signs in with the saved account when automatic sign-in is on, trying
  // again while the host cannot be reached (signInKeepingTrying).
  void startAutoLogin();

  // Opens the signed-in account's chat store (sign-in opens it too); false
  // when nobody is signed in or the store cannot be opened.
  bool loadLocalData();
  bool isLocalDataLoaded() const;

  // Conversations of the store. appendToChat: the service's list follows too.
  ImConversationList loadConversations(bool appendToChat = true);
  ImConversationList conversationList() const;
  // The conversation with a peer, made when missing; null without a store.
  ImConversationPtr openConversation(const QString &peer, ImChatType type);
  bool removeConversation(const QString &peer, bool deleteMessages, bool appendToChat = true);
  // Each conversation's latest message time and unread count, read in one
  // query each for lists of many conversations; empty without a store.
  QHash<QString, qint64> lastMessageTimes() const;
  QHash<QString, int> unreadCounts() const;
  // The latest message and unread count of each of these conversations, read
  // at once (ImChatStore::summaries); empty without a store.
  QHash<QString, std::pair<ImMessagePtr, int>> conversationSummaries(const QStringList &peers) const;
  // See ImChatStore: the change version of the stored conversations, and the
  // conversations written after a version (*everything when that is unknown).
  quint64 changeVersion() const;
  QStringList conversationsChangedSince(quint64 version, bool *everything) const;
  bool removeConversations(const ImConversationList &conversations, bool deleteMessages, bool appendToChat = true);

  // Stores the message (state 1) and answers it at once; a picture's file is
  // coded off this thread, then the attachments are uploaded and the message
  // sent, after the conversation's earlier ones. The outcome arrives on
  // onMessageSent / onSendRefused.
  ImMessagePtr sendMessageAsync(const ImMessagePtr &message, ProgressCallback progress = {},
                                SendCompletion completion = {});
  // Sends a failed message again under its id; the host never delivers it twice.
  ImMessagePtr resendMessageAsync(const ImMessagePtr &message, ProgressCallback progress = {},
                                  SendCompletion completion = {});
  // Marks the receipt sent and queues it for the message's sender (kept until
  // the host took it). False for an outgoing, group or unstored message.
  bool sendReadReceipt(const ImMessagePtr &message);
  // The same for many (a burst shown in an open chat): one store write for
  // all of them, made off the main thread; each receipt is sent once the
  // write holding it is done (those already marked are not sent again).
  void sendReadReceipts(const ImMessageList &messages);
  // Stores a message made on this device without sending it.
  bool insertLocalMessage(const ImMessagePtr &message);
  void downloadThumbnailAsync(const ImMessagePtr &message, ProgressCallback progress = {},
                              AttachmentCompletion completion = {});
  void downloadAttachmentAsync(const ImMessagePtr &message, ProgressCallback progress = {},
                               AttachmentCompletion completion = {});

  // Group and contact operations each go under an id the host does once,
  // answering a repeat as it answered the first (ImChatOps.cpp). opId: the
  // id a page keeps for its form (ImFormOps), so that the member's second
  // tap on the same form goes as the same operation; empty, a new one. An
  // operation under a kept id that was told Timeout or ConnectionLost is
  // told once more when its answer comes after all (late, or to the
  // member's retry): its page follows what the host did. Without a kept id
  // a late answer moves only what the service holds (joined groups, contacts).

  // Contacts (ImChatContacts.cpp). contactList is what the service holds:
  // the sign-in's list, kept by the fetches and the contact events since.
  void fetchContactsAsync(ContactsCompletion completion);
  ImContactList contactList() const;
  // Each completes once the host answered, or with Timeout / ConnectionLost;
  // none waits on the calling thread. The request's sender is the signed-in
  // account; only the addressee of a request answers it.
  void requestContact(const QString &account, const QString &message, ErrorCompletion completion = {},
                      const QString &opId = {});
  void acceptContactRequest(const QString &account, ErrorCompletion completion = {}, const QString &opId = {});
  void rejectContactRequest(const QString &account, const QString &reason, ErrorCompletion completion = {},
                            const QString &opId = {});
  // Ends the pair for both members; removeOnServer false only forgets it here.
  void removeContact(const QString &account, bool removeOnServer, ErrorCompletion completion = {},
                     const QString &opId = {});
  void fetchGroupInfoAsync(const QString &groupId, GroupCompletion completion);
  // The groups of the last group fetch or group event.
  ImGroupList joinedGroups() const;
  QStringList mutedGroupIds() const;
  void fetchRobotsAsync(RobotsCompletion completion);
  ImRobotList robotAccounts() const;
  void leaveChatRoomAsync(const QString &roomId, ErrorCompletion completion = {});

  // The groups of the signed-in account, as the host lists them ("groups").
  // NotLoggedIn when nobody is signed in; BadReply for a reply that is no list.
  void fetchMyGroupsAsync(GroupsCompletion completion);

  // Group operations (ImChatGroups.cpp). The asynchronous forms complete on
  // the main queue with the group as the host has it afterwards (a dissolved
  // or left group as it was); the joined groups follow. The blocking forms
  // wait on the calling thread for the same answer; called on the service's
  // own thread, where the answer arrives, they fail at once with WrongThread.
  // Only the owner renames, removes members or dissolves; the owner cannot leave.
  // opId as for the contacts above; the blocking forms hear one answer.
  ImGroup makeGroup(const QString &subject, const QString &description, const QStringList &invitees,
                    const QString &welcome, const ImGroupSettings &settings, ImError *error);
  void makeGroupAsync(const QString &subject, const QString &description, const QStringList &invitees,
                      const QString &welcome, const ImGroupSettings &settings, GroupCompletion completion,
                      const QString &opId = {});
  void renameGroup(const QString &groupId, const QString &subject, GroupCompletion completion = {},
                   const QString &opId = {});
  void addGroupMembersAsync(const QStringList &accounts, const QString &groupId, const QString &welcome,
                            GroupCompletion completion = {}, const QString &opId = {});
  void removeGroupMembersAsync(const QStringList &accounts, const QString &groupId, GroupCompletion completion = {},
                               const QString &opId = {});
  ImGroup dissolveGroup(const QString &groupId, ImError *error);
  void dissolveGroupAsync(const QString &groupId, GroupCompletion completion = {}, const QString &opId = {});
  ImGroup quitGroup(const QString &groupId, ImError *error);
  void quitGroupAsync(const QString &groupId, GroupCompletion completion = {}, const QString &opId = {});
  // Mutes (true) or unmutes the group's pushes for the signed-in member.
  void setGroupPushMuted(const QString &groupId, bool muted, GroupCompletion completion = {},
                         const QString &opId = {});

  ImPushOptions pushOptions() const;
  void updatePushOptionsAsync(const ImPushOptions &options, ErrorCompletion completion = {});

  void setPushToken(const QByteArray &token);
  // Tries the connection again now instead of waiting for the back-off.
  void reconnectNow();
  // A reconnection attempt waits for its back-off delay.
  bool isReconnectScheduled() const { return retryTimer_ != 0; }
  // Closes the connection without signing out (the process ends).
  void suspend();

  void attachListener(ImChatListener *listener);
  void detachListener(ImChatListener *listener);

  // The call service shares this connection: its "call" events, and the end
  // of the connection (dropped, signed out or signed in elsewhere).
  ImTransport &transport() { return *transport_; }
  std::function<void(const QJsonObject &event)> onCallEvent;
  std::function<void()> onConnectionLost;

  // Back-off of reconnection attempts, doubling from the first to the last.
  static constexpr double kFirstRetrySeconds = 1.0;
  static constexpr double kLastRetrySeconds = 32.0;
  // A link that stayed up this long starts the back-off again from the first wait.
  static constexpr double kSteadyLinkSeconds = 60.0;
  // The host's close of a link whose session ended (a password change, a
  // log-off, a newer sign-in of this copy): the link is made again at once,
  // with the session the app holds now, and the host's answer decides.
  static constexpr int kSessionEndedCloseCode = 4001;
  // Live messages written in one transaction at most (a burst keeps the loop turning).
  static constexpr int kIncomingBatch = 100;
  // Received messages written in one transaction at most, on the receive queue.
  static constexpr int kReceiveRun = 25;
  // Received messages told to the listeners in one turn of the event loop at
  // most; the rest of a burst waits, in order, for the next turns.
  static constexpr int kToldPerTurn = 100;
  // Messages whose frame went out unanswered (time-out or lost connection)
  // kept at most: a late answer or their frame sent again on the next
  // connection settles their send state.
  static constexpr int kUnansweredKept = 1000;
  // Largest attachment sent; the host refuses larger ones too.
  static constexpr qint64 kMaxAttachmentBytes = 10 * 1024 * 1024;
  // The sender of the host's own notices (no member id can be it); a host
  // command is heeded only from it.
  static inline const QString kHostSender = QStringLiteral("system");

 private:
  bool onOwnThread() const;
  void setState(State s, const QString &account = QString());
  // The token a sign-in presents: the one set, else the app's "token".
  QString currentToken() const;
  void sendLogin(const QString &account, const QString &password,
                 std::function<void(const QJsonObject &, const ImError &)> done);
  void handleEvent(const QJsonObject &event);
  // Why a sign-in cannot start; no error when it may.
  ImError signInRefusal(const QString &account, const QString &password) const;
  void handleDropped();
  void scheduleReconnect();
  // A read (contacts, groups, a group, robots): one the host dropped with the
  // link of a session this copy has replaced since (its own new sign-in,
  // whose first use ends the old session's link) goes again, once, on the
  // link made at once with the new session; any other end fails it as before.
  void requestRead(const QJsonObject &frame, std::function<void(const QJsonObject &, const ImError &)> done);
  // The reads waiting for that link: sent on it (true) or failed (false).
  void settleReadsAfterHandoff(bool linkBack);
  std::vector<std::function<void(bool)>> readsAfterHandoff_;
  // first: the completion of a signInKeepingTrying that has no outcome yet.
  void attemptReconnect(LoginCompletion first = {});
  void endSession();
  void saveCredentials();
  void forgetCredentials();
  void notify(std::function<void(ImChatListener *)> fn);
  // Every listener, in attach order, on this thread now.
  void tellListeners(const std::function<void(ImChatListener *)> &fn);
  // New messages for onMessageReceived, told kToldPerTurn a turn behind
  // whatever waits to be told; events notified meanwhile wait behind them.
  void tellReceived(const ImMessageList &run);
  void tellWaiting();
  QString key(const char *name) const;
  // Messaging (ImChatMessaging.cpp) and attachments (ImChatAttachments.cpp).
  std::shared_ptr<ImChatStore> store() const;
  bool openStore(const QString &account);
  // Whether a sign-in of this copy took the account's greetings (the robots'
  // menus), kept per account in the preferences: until one did, each sign-in asks.
  bool greetingTaken(const QString &account) const;
  void setGreetingTaken(const QString &account);
  void closeStore();
  QString ownAccount() const;
  void startSend(const ImMessagePtr &m, ProgressCallback progress, SendCompletion completion);
  // earlierUploads: the message names files an earlier send uploaded, which
  // the host sweeps an hour after, while no message names them.
  void sendFrame(const ImMessagePtr &m, SendCompletion finish, bool earlierUploads = false);
  // Forgets the addresses of the message's uploads (false: it had none).
  bool forgetUploads(const ImMessagePtr &m);
  // After a message frame timed out: ends the link with what it still holds.
  void dropStalledLink();
  // Unanswered frames (kUnansweredKept): kept, settled by a late reply, sent
  // again under their ids once signed in again, forgotten when sent anew.
  void keepUnanswered(const ImMessagePtr &m, qint64 seq);
  void handleLateReply(qint64 seq, const QJsonObject &reply, const ImError &e);
  void resendUnanswered();
  void forgetUnanswered(const QString &msgId);
  // Those of a conversation the member deleted.
  void forgetUnansweredOf(const QString &peer);
  // False once the member deleted it (it left the open store).
  bool isStillStored(const ImMessagePtr &m) const;
  void settleDelivered(const ImMessagePtr &m);
  struct Unanswered {
    ImMessagePtr message;
    qint64 seq = 0;
  };
  std::deque<Unanswered> unanswered_;  // oldest first
  void uploadAttachments(const ImMessagePtr &m, std::function<void(const ImError &)> done);
  void uploadFile(const QString &path, std::function<void(const QString &url, const ImError &)> done);
  // The row's part, at once on this thread: a picture's thumbnail, a video's first frame.
  ImError prepareAttachmentPreview(const ImMessagePtr &m);
  // The rest (a picture's full file) on the thread pool; done runs on this thread.
  void prepareAttachmentsAsync(const ImMessagePtr &m, std::function<void(const ImError &)> done);
  // Sends the frames of a conversation's ready messages in the order they were sent.
  void deliverInOrder(const QString &peer);
  void download(const ImMessagePtr &m, bool thumbnail, ProgressCallback progress, AttachmentCompletion completion);
  ImMessagePtr readIncoming(const QJsonObject &frame) const;
  static ImMessagePtr readIncoming(const QJsonObject &frame, const QString &me);
  // Events are handled in the order they came: one that comes while earlier
  // messages are still being written waits for them (held_).
  void handleEventNow(const QJsonObject &event);
  void releaseHeld();
  // Messages are collected over one turn of the event loop (at most
  // kIncomingBatch) and written together on the receive queue, off this
  // thread; they are told and confirmed here once written.
  void handleIncoming(const QJsonObject &frame);
  void flushIncoming();
  struct ReceiveOutcome;
  // On the receive queue: reads, writes and sorts one batch of frames.
  static ReceiveOutcome writeIncoming(const std::shared_ptr<ImChatStore> &store, const QString &me,
                                      const QList<QJsonObject> &frames);
  void finishIncoming(const ReceiveOutcome &outcome);
  // Tells and confirms the batches written so far, in order.
  void takeReceived();
  // Waits for the batches being written and confirms them (before a sign-out).
  void settleIncoming();
  void handleReceipt(const QJsonObject &frame, QList<ImReadReceipt> *collect);
  void handleOffline(const QJsonObject &frame);
  void handleGroupEvent(const QJsonObject &frame);
  // Contact requests, answers, removals and group invitations (queued frames).
  static bool isContactEvent(const QString &op);
  void handleContactEvent(const QJsonObject &frame);
  void setContacts(const ImContactList &contacts);
  static ImContactList contactsFromWire(const QJsonValue &list);
  void contactRequestOp(const QJsonObject &frame, ErrorCompletion completion, const QString &opId,
                        std::function<void()> onSuccess = {});
  // Sends a group or contact operation under keptId (a new id when empty).
  // `answer` hears the host's answer, or that none came (Timeout,
  // ConnectionLost) and then, for a kept id, the answer that comes after all
  // (late, or to a retry under the same id). tell is false where only what
  // the service holds should follow: nobody waits for that answer.
  using OpAnswer = std::function<void(const QJsonObject &reply, const ImError &e, bool tell)>;
  void requestOp(QJsonObject frame, const QString &keptId, OpAnswer answer);
  struct OpAttempt;
  // Tells an answer for the kept id: to every attempt still waiting, or,
  // when all were told none came, once more to the newest.
  void settleOp(const QString &id, const std::shared_ptr<OpAttempt> &mine, const QJsonObject &reply, const ImError &e);
  struct OpWait {
    quint64 serial = 0;
    std::vector<std::shared_ptr<OpAttempt>> attempts;
  };
  // Kept ids whose answer has not come, at most kOpsWaiting (oldest first in
  // opWaitOrder_, with the serial of their entry).
  QHash<QString, OpWait> opWaits_;
  std::deque<std::pair<QString, quint64>> opWaitOrder_;
  quint64 opSerial_ = 0;
  static constexpr int kOpsWaiting = 100;
  void acknowledge(const QList<qint64> &qids);
  // Live receipts are confirmed together, once a turn (or every
  // kReceiptBatch): a run of them costs a few frames, not one each.
  void acknowledgeReceipt(const QList<qint64> &qids);
  void flushReceiptAcks();
  QList<qint64> receiptAcks_;
  bool receiptAcksPosted_ = false;
  // Sends every receipt the store keeps (at sign-in), or those given since
  // the last turn; an id already sent and not yet answered is not sent again.
  void flushReceipts();
  void sendQueuedReceipts();
  void queueReceipts(const QStringList &ids);
  void sendReceipts(const QStringList &ids);
  // Takes the ids the host answered out of the store (on the receive queue).
  void forgetReceipts(const std::shared_ptr<ImChatStore> &s, const QStringList &ids, quint64 round);
  static constexpr int kReceiptBatch = 200;
  QStringList receiptsQueued_;
  QSet<QString> receiptsInFlight_;
  bool receiptFlushQueued_ = false;
  quint64 receiptRound_ = 0;  // bumped by each sign-in's flush
  // Sends the commands kept while the connection was down.
  void flushCommands();
  static QJsonObject wireFrame(const ImMessagePtr &m);
  void unreadChanged();
  void setGroups(const ImGroupList &groups);
  // One group request: the reply's group replaces the joined entry, or leaves
  // the joined groups when leaves is set.
  void groupOp(QJsonObject frame, bool leaves, GroupCompletion completion, const QString &opId);
  // Asks for a group once signed in (on this service's thread); a reply
  // without a well-formed group is BadReply.
  void requestGroup(const QJsonObject &frame, GroupCompletion completion);
  // Runs start's request and waits for its completion on this (other) thread.
  ImGroup waitForGroup(const std::function<void(GroupCompletion)> &start, ImError *error);

  QString storage_;
  QString appKey_;
  ImTransport *transport_;
  mutable QMutex mutex_;  // guards what other threads read
  State state_ = State::LoggedOut;
  QString account_;
  QString password_;  // in memory for reconnection; saved only in the secure store
  qint64 loginTime_ = 0;
  quint64 session_ = 0;  // bumped when a sign-in starts or a session ends
  // The sign-in under way asks for the account's greetings (the host sends
  // what it keeps for every copy); settled by the offline batch that follows.
  bool askGreeting_ = false;
  bool localDataLoaded_ = false;
  QByteArray pushToken_;
  double retryDelay_ = kFirstRetrySeconds;
  double linkUpSince_ = 0;  // clock time the link was last made
  Clock::TimerId retryTimer_ = 0;
  std::vector<ImChatListener *> listeners_;
  // Events waiting behind a burst's messages: an event, or a run of messages.
  struct Telling {
    std::function<void(ImChatListener *)> event;
    ImMessageList messages;
  };
  std::deque<Telling> telling_;
  bool tellingPosted_ = false;
  QString sessionToken_;
  std::shared_ptr<ImChatStore> store_;  // under mutex_
  ImConversationList conversations_;    // under mutex_
  ImGroupList groups_;                  // under mutex_
  ImContactList contacts_;              // under mutex_
  ImRobotList robots_;                  // under mutex_
  std::atomic<bool> unreadPosted_{false};
  QList<QJsonObject> incoming_;         // messages waiting for flushIncoming
  bool incomingPosted_ = false;
  int receiving_ = 0;                   // batches being written
  quint64 receiveEpoch_ = 0;            // bumped when the store closes
  // The same, read by the receive queue, which skips batches of a closed store.
  std::shared_ptr<std::atomic<quint64>> liveEpoch_ = std::make_shared<std::atomic<quint64>>(0);
  std::deque<QJsonObject> held_;        // events waiting for the batches before them
  QMutex receivedMutex_;
  QList<std::shared_ptr<ReceiveOutcome>> received_;  // written, under receivedMutex_
  // Declared last: drained (in the destructor) while the rest is still there.
  Dispatch::SerialQueue receiveQueue_{QStringLiteral("messaging receive")};
  bool offlineOpen_ = false;            // an offline batch is arriving
  ImMessageList offlineMessages_, offlineCommands_;
  QList<ImReadReceipt> offlineReceipts_;
  QNetworkAccessManager *net_ = nullptr;
  // Messages being sent, by conversation, oldest first: a frame goes out only
  // after those of the messages before it, however long each took to prepare.
  struct OutgoingSend;
  QHash<QString, std::deque<std::shared_ptr<OutgoingSend>>> outgoing_;
};
