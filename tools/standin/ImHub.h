#pragma once
// The messaging host of the stand-in: JSON frames over WebSocket (see
// docs/im-protocol.md). One signed-in account a socket; a new sign-in of the
// same account ends the older sockets with "kicked". Messages, queues and
// groups live in SQLite in the data folder (ImHubStore), attachments beside it.
#include <atomic>
#include <deque>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWebSocketProtocol>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Dispatch.h"
#include "ImHubGate.h"
#include "ImHubStore.h"
#include "SeedData.h"
#include "SignInFailures.h"

class ImAccountBook;
class StandinStore;
class QWebSocket;
class QWebSocketServer;
class ImHubListener;
class QTcpSocket;
class QTimer;

class ImHub : public QObject {
 public:
  ImHub(ImAccountBook &accounts, StandinStore &store, QObject *parent = nullptr);
  ~ImHub() override;

  bool listen(quint16 port);
  void close();
  quint16 port() const;
  // The bounds on the connections held (ImHubGate), set before listen().
  void setConnectionBounds(const ImHubGate::Bounds &bounds) { gate_.setBounds(bounds); }
  // Connections held now, and those of them not signed in (tests).
  size_t heldConnections() const { return gate_.size(); }
  size_t connectionsNotSignedIn() const { return gate_.waiting(); }
  // Connections waiting their turn, unread, behind their address's (tests).
  size_t connectionsParked() const { return gate_.parked(); }
  // Bytes of the account's links taken in and not yet read (tests).
  qint64 unreadBytes(const QString &account) const;
  // The same and those the system still holds for them (tests).
  qint64 waitingBytes(const QString &account) const;
  // Bytes written to every link the host still holds, closing ones too, that
  // the system has not taken yet: what the links hold of its memory (tests).
  qint64 unsentInAll() const;
  // Bytes the host holds unsent on the account's signed-in links (tests).
  qint64 unsentTo(const QString &account) const;
  // The HTTP host that takes uploads and serves the files.
  void setHttpPort(quint16 port) { httpPort_ = port; }

  // Any thread.
  bool isOnline(const QString &account) const;
  // Qt thread: tells every socket of the account it signed in elsewhere and
  // closes them; answers how many.
  int kick(const QString &account);
  // Qt thread: closes every connection without a word (a host going away).
  void dropAll();

  // Qt thread: told the account of a member who signed out on purpose (a
  // "logout" that also unbinds push; the forced and failed sign-ins keep it)
  // and the session his link had signed in with (AccountRoutes::Session::key).
  void setSignedOutHandler(std::function<void(const QString &account, const QString &sessionKey)> handler) {
    signedOut_ = std::move(handler);
  }

  // Told, off the messaging thread, of each group its owner dissolved: what
  // the API host keeps for it goes (its picture).
  void setGroupDissolvedHandler(std::function<void(const QString &groupId)> handler) {
    groupDissolved_ = std::move(handler);
  }

  // Any thread: the API session named by key ended, or is replaced and ends
  // at `at` at the latest (seconds of the clock). The links signed in with it
  // are closed once it is over (ImHubSessions.cpp).
  void sessionMayEnd(const QString &key, qint64 at);
  // The close code of a link whose session ended: the client signs in again
  // at once, with the session it holds now, and hears `badToken` when its
  // member's session is over.
  static constexpr int kSessionEndedCloseCode = 4001;
  // A first sign-in that finds the port's bound held wholly by signed-in
  // links (nobody may give way for it): answered `hostBusy` and closed with
  // this code, so the app can say the host is busy rather than unreachable.
  static constexpr int kHostBusyCloseCode = 4002;

  // Each robot sends its menu once to every account at its first sign-in, so
  // that every member has the robot's conversation (the stand-in program
  // turns it on; in-process hosts of tests keep it off unless they ask).
  void setRobotGreetings(bool on) { robotGreetings_ = on; }

  // Replaces the groups (tests); the fixture's are loaded at the first start.
  void setGroups(const QList<SeedData::Group> &groups) { hubStore_.replaceGroups(groups); }
  ImHubStore &hubStore() { return hubStore_; }

  // Control (any thread; events go out on the Qt thread). False: no such group
  // or member.
  bool renameGroup(const QString &groupId, const QString &title);
  bool removeMember(const QString &groupId, const QString &account);
  bool muteGroup(const QString &groupId, const QString &account, bool muted);
  // Puts a member into a group as another member's invitation would.
  bool inviteMember(const QString &groupId, const QString &account);

  // Group operations of a member (ImHubGroups.cpp; any thread, events go out
  // on the Qt thread): the refusal code, empty when done, and the group as it
  // is afterwards (as it was, for a dissolved one). With opId (the member's
  // client's id for it) the operation is kept with its change and answer: an
  // id kept before changes nothing and answers "serverError" (the frame's
  // handler answers the first answer).
  struct GroupOutcome {
    QString refused;
    SeedData::Group group;
  };
  GroupOutcome createGroup(const QString &owner, const QString &title, const QStringList &invitees, int maxMembers,
                           bool isPublic, const QString &opId = {});
  GroupOutcome renameGroupBy(const QString &actor, const QString &groupId, const QString &title,
                             const QString &opId = {});
  GroupOutcome addMembers(const QString &actor, const QString &groupId, const QStringList &accounts,
                          const QString &opId = {});
  GroupOutcome removeMembers(const QString &actor, const QString &groupId, const QStringList &accounts,
                             const QString &opId = {});
  GroupOutcome dissolveGroupBy(const QString &actor, const QString &groupId, const QString &opId = {});
  GroupOutcome quitGroupBy(const QString &actor, const QString &groupId, const QString &opId = {});
  static constexpr int kMaxGroupMembers = 500;
  static constexpr int kMaxGroupTitle = 10;  // the group pages' own limit
  // Groups one member owns at most (a circle's group among them); beyond,
  // groupCreate is refused `tooManyGroups` until he dissolves one.
  static constexpr int kMaxOwnedGroups = 100;

  // Contacts (any thread; events go out on the Qt thread). Each answers the
  // refusal code, empty when done. The acting member is the first argument:
  // the socket's account, or the seed member a control names; opId as for
  // the group operations.
  QString requestContact(const QString &from, const QString &to, const QString &message, const QString &opId = {});
  QString answerContactRequest(const QString &addressee, const QString &requester, bool accept,
                               const QString &opId = {});
  QString removeContact(const QString &account, const QString &other, const QString &opId = {});
  static constexpr int kMaxContactMessage = 200;
  // Read receipts one "receipt" frame may carry.
  static constexpr int kMaxReceiptBatch = 500;

  // A host notice (any thread; goes out on the Qt thread): an invisible
  // one-to-one command message from the host's own sender to each account,
  // queued for those offline. Accounts that do not exist, and `actor` (the
  // member whose act it tells), are skipped.
  void sendCommand(const QString &actor, const QStringList &to, const QString &action, const QJsonObject &ext = {});
  // The sender of host notices: no member id can be it, and no member may
  // send the host's commands.
  static inline const QString kHostSender = QStringLiteral("system");
  static inline const QString kCircleJoinChanged = QStringLiteral("circle join changed");
  static bool isHostCommand(const QJsonObject &body);
  // A message or call id a client makes: 1 to 64 letters, digits, "_" or "-".
  static bool isValidId(const QString &id);

  // Uploads (any thread): the account a ticket was given to, the session it
  // was asked with and its byte limit. A ticket serves until it expires, at
  // the latest when its session ends (sessionMayEnd); taking it uses it up.
  // What the upload stores is one of the account's unnamed uploads until a
  // message names it, bounded and swept as the image host's are
  // (UnnamedUploads.h).
  struct Ticket {
    QString account;
    QString session;
    qint64 bytes = 0;
    double expires = 0;
  };
  std::optional<Ticket> takeTicket(const QString &ticket);
  // The ticket while it serves, left in place (an upload's head is checked
  // with it: it looks at nothing but the tickets).
  std::optional<Ticket> ticket(const QString &ticket) const;
  static constexpr double kTicketSeconds = 600;
  QString fileDirectory() const;
  QString fileUrl(const QString &name) const;

  // Calls (ImHubCalls.cpp): media frames relayed, and refused because their
  // socket is no party of a connected call with that id (tests read these).
  qint64 relayedMediaFrames() const { return relayedMedia_; }
  qint64 refusedMediaFrames() const { return refusedMedia_; }
  int activeCalls() const { return int(calls_.size()); }

  static constexpr qint64 kMaxFrameBytes = 1024 * 1024;
  static constexpr qint64 kMaxUploadBytes = 10 * 1024 * 1024;
  // Wrong sign-ins (bad token or password) within the window before the
  // socket that made them, or the address they came from, gets
  // "tooManyAttempts" for its wrong ones. They never count against the account
  // they named: a member's own live session always signs in.
  static constexpr int kMaxFailedSignIns = 10;
  static constexpr int kMaxFailedSignInsPerSource = 100;
  static constexpr double kFailedSignInWindowSeconds = 600;
  // Sockets and addresses the failure tables keep at most.
  static constexpr int kMaxFailureKeys = 4096;
  // Keys held in the failure tables now (tests).
  int failureEntries() const { return socketFailures_.size() + sourceFailures_.size(); }
  // Queued frames a sign-in sends per "offline" frame, and the bytes of their
  // items: half the client's 4 MB frame limit. The next frame goes once the
  // link holds less than kOfflineRefillBytes unsent (looked at again when it
  // takes bytes or confirms a batch); they are kept apart from kMaxUnsentBytes.
  static constexpr int kOfflineBatch = 200;
  static constexpr qint64 kOfflineBatchBytes = 2 * 1024 * 1024;
  static constexpr qint64 kOfflineRefillBytes = 64 * 1024;
  // Longest message frame as delivered (with its group fields and qid), so
  // that one alone always fits in an offline frame.
  static constexpr qint64 kMaxDeliveredBytes = kMaxFrameBytes + 16 * 1024;
  // Bytes a link may leave unread of what the host wrote to it (replies,
  // pongs, events), beside the one frame of its sign-in's queue it may hold:
  // beyond, it is closed with 1008 and signs in again for what is queued. Media frames of a call are
  // dropped once its peer is behind by a quarter of it.
  static constexpr qint64 kMaxUnsentBytes = kMaxDeliveredBytes + 64 * 1024;
  // Bytes of a link the host takes in ahead of reading them, unless one
  // frame is longer: the rest waits in the system, and its sender with it.
  static constexpr qint64 kReadAheadBytes = 64 * 1024;

 private:
  struct Robot {
    QString account, nickname, menuTitle;
    QStringList choices;
    QHash<QString, QString> answers;
  };
  void accept();
  void handleText(QWebSocket *socket, const QString &text);
  void handleClosed(QWebSocket *socket);
  void reply(QWebSocket *socket, const QJsonValue &seq, const QJsonObject &fields = {});
  void fail(QWebSocket *socket, const QJsonValue &seq, const QString &code);
  void send(QWebSocket *socket, const QJsonObject &frame);
  void doRegister(QWebSocket *socket, const QJsonObject &frame);
  void doLogin(QWebSocket *socket, const QJsonObject &frame);
  void doLogout(QWebSocket *socket, const QJsonObject &frame);
  void doMessage(QWebSocket *socket, const QJsonObject &frame);
  void doAck(QWebSocket *socket, const QJsonObject &frame);
  void doReceipt(QWebSocket *socket, const QJsonObject &frame);
  void doUpload(QWebSocket *socket, const QJsonObject &frame);
  void doPushOptions(QWebSocket *socket, const QJsonObject &frame);
  void doGroups(QWebSocket *socket, const QJsonObject &frame);
  void doGroupInfo(QWebSocket *socket, const QJsonObject &frame);
  void doContacts(QWebSocket *socket, const QJsonObject &frame);
  void doContactOp(QWebSocket *socket, const QJsonObject &frame);
  void queueEvents(QList<ImHubStore::Queued> items);
  void doGroupOp(QWebSocket *socket, const QJsonObject &frame);
  // Changes the stored group under change (which may refuse with a code, or
  // set gone to dissolve it) and stores the frames it queues with it.
  using GroupChange = std::function<QString(SeedData::Group &g, QList<ImHubStore::Queued> &items, bool &gone)>;
  GroupOutcome changeGroupBy(const QString &actor, const QString &groupId, GroupChange change, const QString &opId);
  // The record of a member's operation under opId, with its answer (none
  // without an id).
  std::optional<ImHubStore::Done> doneAs(const QString &account, const QString &opId, const QJsonObject &answer) const;
  // A group or contact frame's id: the first answer for one done before
  // (true: answered), or a refusal for a frame without a well-formed one.
  bool answeredBefore(QWebSocket *socket, const QJsonObject &frame);
  // After a change refused as not stored: the first answer, when the id was
  // taken meanwhile (true: answered).
  bool answerIfDone(QWebSocket *socket, const QJsonObject &frame);
  QList<ImHubStore::Queued> groupFrames(const SeedData::Group &g, const QStringList &to, const QString &op,
                                        int reason = 0);
  QString inviteesProblem(const QStringList &accounts) const;
  void doRobots(QWebSocket *socket, const QJsonObject &frame);
  void setAccount(QWebSocket *socket, const QString &account);
  // Refusal code when the account may not sign in now, else empty; the
  // session key of the token it signed in with into *sessionKey.
  QString checkSignIn(QWebSocket *socket, const QString &account, const QJsonObject &frame,
                      QString *sessionKey = nullptr);
  // Links and the sessions they signed in with (ImHubSessions.cpp).
  void holdSession(QWebSocket *socket, const QString &key);
  QString releaseSession(QWebSocket *socket);
  void checkSession(const QString &key);
  void scheduleSessionCheck(const QString &key, qint64 at);
  // True (and the link closed) when the socket's session has ended: what it
  // sent is not acted on.
  bool sessionGone(QWebSocket *socket);
  void endLink(QWebSocket *socket);
  QHash<QWebSocket *, QString> linkSessions_;        // signed-in socket -> session key
  QMultiHash<QString, QWebSocket *> sessionLinks_;  // session key -> its signed-in sockets
  QHash<QString, std::pair<qint64, quint64>> sessionChecks_;  // key -> (when, timer)
  // A wrong sign-in of the socket: counted against it and its address; the
  // code to answer ("tooManyAttempts" once either is over its limit).
  QString signInFailed(QWebSocket *socket, const QString &code);
  // freshStore: no sign-in of the signing-in copy has taken the greetings yet.
  void sendQueue(QWebSocket *socket, const QString &account, bool freshStore);
  // A sign-in's queue, going out a frame at a time as its link takes them.
  struct Offline {
    QString account;
    qint64 after = 0;   // the last qid a frame held
    bool done = false;  // its last frame went
    bool posted = false;  // the next frame goes at the next turn
    QSet<QString> requestsSent;  // senders of the contact requests its frames held
    QList<QJsonObject> greetings;  // kept greetings still to come
  };
  void sendOfflineBatch(QWebSocket *socket);
  // The next frame, when the link holds little enough unsent.
  void offlineMore(QWebSocket *socket);
  // Whether the queued frame comes to the link in its sign-in's frames
  // instead of on its own.
  bool inOfflineBatches(QWebSocket *socket, qint64 qid) const;
  QHash<QWebSocket *, Offline> offline_;
  // The queue keys of a group's changes and of a member's contact request:
  // a later one replaces the one still queued.
  static QString groupKey(const QString &groupId);
  static QString requestKey(const QString &from);
  // A signed-in link the host ends: closed with code and why after what it
  // holds, reset once it takes nothing for a while.
  void closeSignedIn(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &why);
  // What the link's peer has not taken of what was written to it: the
  // host's buffer and the system's.
  static qint64 notTaken(const QTcpSocket *tcp);
  // Resets a closing link that takes nothing of what it holds for a while.
  static void resetWhenStalled(QWebSocket *socket, QPointer<QTcpSocket> tcp);
  void deliver(const QList<ImHubStore::Queued> &items);
  void greetFromRobots(const QString &account);
  void robotAnswer(const Robot &robot, const QString &to, const QJsonObject &body);
  QString bodyProblem(const QJsonObject &body) const;
  QJsonObject groupEntry(const SeedData::Group &g, const QString &forAccount);
  void groupEvent(const SeedData::Group &g, const QStringList &to, const QString &op, int reason = 0);
  void loadFixtures();
  struct Call {
    QString callId, caller, callee;
    int kind = 0;
    int phase = 5;  // 5 ringing, 6 connected
    QWebSocket *callerSocket = nullptr;
    QWebSocket *calleeSocket = nullptr;  // the socket that answered
  };
  void doCallStart(QWebSocket *socket, const QJsonObject &frame);
  void doCallAnswer(QWebSocket *socket, const QJsonObject &frame);
  void doCallEnd(QWebSocket *socket, const QJsonObject &frame);
  void handleMedia(QWebSocket *socket, const QByteArray &bytes);
  // Ends every call the socket takes part in; the other party hears `reason`.
  void endCallsOf(QWebSocket *socket, int reason);
  QString callOf(const QString &account) const;

  // Incoming frames (ImHubFrames.cpp): read and checked by the host, not by
  // QWebSocket, which takes unmasked ones from clients.
  struct Reader {
    QTcpSocket *tcp = nullptr;
    quint64 id = 0;        // the connection's in the gate
    QByteArray message{};  // a fragmented message so far
    int opcode = 0;      // its kind, 0 when none is open
    bool closed = false;
    bool queued = false;  // in freshReads_ or busyReads_
    qint64 queuedOut = 0;  // of the bytes it holds unsent, those of its sign-in's queue (a frame at most)
  };
  // What a link may read at a turn of the loop, and all links together:
  // message frames, other frames (control frames, fragments that do not end
  // a message) and bytes. The frame that takes the bytes below zero is read
  // whole.
  struct Allowance {
    int messages;
    int others;
    qint64 bytes;
    bool spent() const { return messages <= 0 || others <= 0 || bytes <= 0; }
  };
  // A link's at a turn and all links' (ImHubFrames.cpp).
  static const Allowance kLinkTurn, kLoopTurn;
  // What a message frame makes the host write counts toward the turn too:
  // each kRowsPerMessage items beyond its first (a group's members, a
  // receipt's ids, an acknowledgement's qids) as one more message. The
  // frame's handler says its items in frameRows_.
  static constexpr int kRowsPerMessage = 16;
  int frameRows_ = 1;
  void takeReading(QWebSocket *socket);
  // The connection's buffered whole frames, within *left when given (all of
  // them without); true when it stopped for *left, with more perhaps waiting.
  bool readFrames(QWebSocket *socket, Allowance *left = nullptr);
  // The frame at the front of the link needs frameBytes and only part of it
  // is here: the socket takes the rest from the system, and the link is read
  // again once it comes, or at a later turn when the system holds it already.
  void awaitRest(QWebSocket *socket, qint64 frameBytes);
  // Its frames are read at the next turns: ahead when it had read all it
  // sent (heard after a quiet spell), behind the busy ones when it used its
  // whole share.
  void queueReading(QWebSocket *socket, bool busy = false);
  void readSome();
  // Reads a turn's share of the link now, out of turn, with what the system
  // holds for it.
  void readWaiting(QWebSocket *socket);
  void refuseFrames(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &why);
  // Whether the link a frame came on can still carry its answer: its peer
  // has neither reset it nor closed its side (a frame read after either is
  // one its sender gave up on).
  bool canAnswer(QWebSocket *socket) const;
  // After a write to the link: one holding more than kMaxUnsentBytes unsent
  // (its sign-in's frame in flight aside) reads nothing more and is closed at
  // the next turn.
  void checkUnsent(QWebSocket *socket);
  // Whether the link has fallen behind what is written to it by more than
  // `bytes` (its sign-in's queue aside).
  bool unsentAbove(QWebSocket *socket, qint64 bytes) const;
  // What the link holds unsent.
  qint64 unsentBytes(QWebSocket *socket) const;
  // A frame of its sign-in's queue was written, when it held `before`
  // unsent: the one frame in flight does not count against the bound.
  void queueWritten(QWebSocket *socket, qint64 before);
  void closeUnread(QWebSocket *socket);

  // A turn's writes go in one transaction of the store (ImHubStore::
  // openBatch), and what the turn answers and delivers (and what waits for
  // its messages to be stored) goes out once it is committed, in order
  // (ImHubFrames.cpp). Turns nest; the outermost commits.
  // A turn of readSome (`mayGoOn`) leaves its transaction open for the next
  // turn while links wait to be read, kBatchMs at most since it began; the
  // others commit when they end. Whatever writes or answers on the host's
  // thread meanwhile (a timer, a posted delivery) goes with it.
  class TurnBatch {
   public:
    explicit TurnBatch(ImHub &hub, bool mayGoOn = false);
    ~TurnBatch();
    TurnBatch(const TurnBatch &) = delete;
    TurnBatch &operator=(const TurnBatch &) = delete;

   private:
    ImHub &hub_;
    const bool mayGoOn_;
  };
  static constexpr int kBatchMs = 10;
  // Commits what the open batch wrote and sends what waited for it; a turn
  // under way goes on in a new transaction. Before a link is closed (what
  // waits for it goes first), before a sign-in's queue is read and before the
  // host closes.
  void settle();
  // Runs `action` once the turn's writes are committed (now outside a turn).
  void afterCommit(std::function<void()> action);
  void writeText(QWebSocket *socket, const QString &text);
  struct Waiting {
    QPointer<QWebSocket> socket;
    QString text;
    QByteArray binary;
    std::function<void()> action;
  };
  std::vector<Waiting> waiting_;
  int turnDepth_ = 0;
  bool batchOpen_ = false;  // the store's batch, open for this thread
  QElapsedTimer batchSince_;
  // The store's log beyond its bound: reading waits for the worker's pass,
  // kLogWaitMs at most (a disk kept busy by others can take seconds over it;
  // the turns go on meanwhile and the next pass is waited for again), and one
  // turn reads after each wait.
  static constexpr int kLogWaitMs = 100;
  void endLogWait();
  bool awaitingLog_ = false;
  bool logWaited_ = false;
  bool logPassRunning_ = false;
  quint64 logWaits_ = 0;
  QHash<QWebSocket *, Reader> readers_;
  std::deque<QWebSocket *> freshReads_;  // links heard after reading all they had, in turn
  std::deque<QWebSocket *> busyReads_;   // links that used their whole share, in turn
  bool readPosted_ = false;

  // Connections held (ImHubConnections.cpp), by their id in the gate: taken
  // in, then upgraded to a WebSocket; those not yet upgraded are found by
  // their peer's end.
  using Endpoint = std::pair<QHostAddress, quint16>;
  struct Held {
    QPointer<QTcpSocket> tcp;
    QWebSocket *socket = nullptr;
    Endpoint peer;
  };
  // Connections are taken in from the listening socket's descriptors (the
  // peer's address as text): one the gate refuses is closed before Qt makes
  // anything of it.
  ImHubListener *makeListener();
  void takeIn(int descriptor, const std::string &peer);
  // Makes a socket of a connection the gate let in.
  void hold(quint64 id, int descriptor);
  // Those parked whose turn came are let in (ImHubGate::takeParked).
  void takeParked();
  void armParked();
  // Tells the gate a connection is gone.
  void letGo(quint64 id);
  void handshakeGone(quint64 id);
  void closeConnection(quint64 id);
  quint64 connectionOf(QWebSocket *socket) const;
  void armDeadline();
  void closeOverdue();
  ImHubGate gate_;
  QHash<quint64, Held> held_;
  QHash<Endpoint, quint64> handshaking_;
  quint64 lastConnection_ = 0;
  QTimer *deadline_ = nullptr;
  QHash<quint64, int> parked_;  // connections waiting their turn: their descriptors
  QTimer *parkedTimer_ = nullptr;

  ImAccountBook &accounts_;
  StandinStore &store_;
  ImHubStore hubStore_;
  QWebSocketServer *server_;
  ImHubListener *listener_;
  quint16 httpPort_ = 0;
  QHash<QWebSocket *, QString> sessions_;  // socket -> signed-in account ("" before sign-in)
  QMultiHash<QString, QWebSocket *> accountLinks_;  // signed-in account -> its sockets
  mutable std::mutex onlineMutex_;
  QHash<QString, int> online_;  // account -> number of signed-in sockets
  std::function<void(const QString &, const QString &)> signedOut_;
  std::function<void(const QString &)> groupDissolved_;
  SignInFailures socketFailures_{kMaxFailedSignIns, kFailedSignInWindowSeconds, kMaxFailureKeys};
  SignInFailures sourceFailures_{kMaxFailedSignInsPerSource, kFailedSignInWindowSeconds, kMaxFailureKeys};
  QStringList sensitiveWords_;
  QHash<QString, Robot> robots_;
  std::atomic<bool> robotGreetings_{false};
  // Under ticketMutex_: the tickets past their time go; one changes its time;
  // one goes (taken by value: a caller may name it by a key of the sets it
  // leaves).
  void dropOldTickets(double now);
  void expireTicket(const QString &ticket, double at);
  void forgetTicket(QString ticket);
  mutable std::mutex ticketMutex_;
  QHash<QString, Ticket> tickets_;
  std::set<std::pair<double, QString>> ticketsByEnd_;
  QMultiHash<QString, QString> sessionTickets_;               // session key -> its tickets
  QHash<QString, std::set<std::pair<double, QString>>> accountTickets_;  // by expiry
  // Attachments a message named leave their sender's unnamed uploads here,
  // off the messaging thread (each is a write of the uploads' document), and
  // a dissolved group's picture goes.
  Dispatch::SerialQueue namings_{QStringLiteral("im-namings")};
  QHash<QString, Call> calls_;  // by call id
  qint64 relayedMedia_ = 0;
  qint64 refusedMedia_ = 0;
};
