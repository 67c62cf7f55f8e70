/*
 * Runs the sign-in session of the chat service and hands its events on. A sign-in opens the
 * transport, sends a login frame, then opens the store and flushes what waited there; a dropped
 * link moves the state to Reconnecting and retries with growing delays until the host accepts or
 * refuses. Callbacks compare the session number they started with to session_, so answers to an
 * ended session change nothing. Incoming frames pass through handleEvent, which keeps their order
 * while message batches are being written, and listeners hear of them through a queue told in
 * bounded shares. State, account and contacts are guarded by mutex_; the rest belongs to the
 * service's own thread.
 */
#include "ImChatService.h"
#include "Dispatch.h"
#include "ImBusyTrace.h"
#include "ImChatListener.h"
#include "ImChatMessagingChecks.h"
#include "ImChatStore.h"
#include "ImSignOutRefusal.h"
#include "ImTransport.h"
#include "Log.h"
#include "Preferences.h"
#include "SecureStore.h"
#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <optional>
#include <utility>

namespace {
// Entries that are no object or carry no text id are left out; a title that is no text reads as empty.
std::optional<ImGroupList> readGroups(const QJsonObject &reply) {
  const QJsonValue list = reply.value(QStringLiteral("groups"));
  // A reply without an array is told apart from an empty one: nullopt becomes BadReply in
  // fetchMyGroupsAsync and leaves the known groups alone, while an empty array is a valid answer
  // and replaces them with none.
  if (!list.isArray()) return std::nullopt;
  ImGroupList groups;
  for (const QJsonValue &entry : list.toArray()) {
    if (std::optional<ImGroup> g = ImGroup::fromWire(entry.toObject())) groups.append(*g);
  }
  return groups;
}
// The size counts UTF-16 units, so a character outside the basic plane takes two of the 128.
bool validPassword(const QString &p) { return !p.isEmpty() && p.size() <= 128; }
// What passes by itself: the link, or a host holding all the links it can.
// A saved sign-in refused so is tried again later, as an unreachable one is.
bool isPassingFailure(const ImError &e) {
  // HostBusy is what this adds to imMessagingTransportError. An error not listed here counts as a
  // refusal, and in attemptReconnect a refusal ends the session, so a new temporary error code has
  // to be added here.
  return e.code() == ImError::ConnectionLost || e.code() == ImError::Timeout ||
         e.code() == ImError::ServerNotReachable || e.code() == ImError::HostBusy;
}

}  // namespace

// The app refuses no sign-out; see ImSignOutRefusal.h.
__attribute__((weak)) std::optional<ImError> imSignOutRefusal(const ImChatService *) { return std::nullopt; }

ImChatService::ImChatService(const QString &storageName, QObject *parent)
    : QObject(parent), storage_(storageName), transport_(new ImTransport(this)) {
  // The callbacks capture this without a guard; the transport is created as a child of this
  // object.
  transport_->onEvent = [this](const QJsonObject &e) { handleEvent(e); };
  transport_->onDropped = [this]() { handleDropped(); };
  transport_->onLateReply = [this](qint64 seq, const QJsonObject &reply, const ImError &e) {
    handleLateReply(seq, reply, e);
  };
}

// The epoch moves before the drain: jobs still queued see that *live differs from their own epoch
// and return at once, so the drain waits for little more than the job already running. The store's
// callbacks are cleared after that, since a running job may still use them.
ImChatService::~ImChatService() {
  // Its writes may still tell this service of unread counts.
  *liveEpoch_ = ++receiveEpoch_;
  receiveQueue_.drain();
  Dispatch::cancel(retryTimer_);
  // The store may outlive this service (its conversations hold it).
  if (std::shared_ptr<ImChatStore> s = store()) {
    s->onUnreadChanged = nullptr;
    s->onMessagesRemoved = nullptr;
  }
  // Listeners hold raw pointers back to the services they are attached to; removing this one keeps
  // them from reaching a destroyed service.
  for (ImChatListener *l : listeners_) {
    auto &s = l->services_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }
}

// Prefixes each setting with the storage name, so services with different names keep separate
// settings: with the name "chat", "autoLogin" is stored as "chat.autoLogin".
QString ImChatService::key(const char *name) const { return storage_ + QLatin1Char('.') + QLatin1String(name); }
bool ImChatService::onOwnThread() const { return QThread::currentThread() == thread(); }

// The live link is not touched; the token goes out with the next login or register frame.
void ImChatService::setSessionToken(const QString &token) { sessionToken_ = token; }

void ImChatService::setAppKey(const QString &appKey) { appKey_ = appKey; }
QString ImChatService::appKey() const { return appKey_; }
void ImChatService::setHostAddress(const QUrl &url) { transport_->setAddress(url); }
QUrl ImChatService::hostAddress() const { return transport_->address(); }

void ImChatService::setState(State s, const QString &account) {
  QMutexLocker lock(&mutex_);
  state_ = s;
  // Account, sign-in time and contacts go together with the state under one lock, so another
  // thread cannot see a signed-out state with the old account. Reconnecting keeps them, and an
  // empty account leaves the present one in place.
  if (s == State::LoggedOut || s == State::SigningIn) {
    account_.clear();
    loginTime_ = 0;
    contacts_.clear();
  } else if (!account.isEmpty()) {
    account_ = account;
  }
}

ImChatService::State ImChatService::state() const {
  QMutexLocker lock(&mutex_);
  return state_;
}

// Reconnecting counts as signed in: the member keeps the account and the local store while the
// link is away. Code that needs a working link must test for LoggedIn and an open transport
// instead.
bool ImChatService::isLoggedIn() const {
  const State s = state();
  return s == State::LoggedIn || s == State::Reconnecting;
}

QVariantMap ImChatService::currentLogin() const {
  // Reads state_ directly rather than through isLoggedIn(), which would lock mutex_ a second time;
  // one lock also makes the account and the time belong to the same session.
  QMutexLocker lock(&mutex_);
  if (state_ != State::LoggedIn && state_ != State::Reconnecting) return {};
  return {{QStringLiteral("username"), account_}, {QStringLiteral("loginTime"), loginTime_}};
}

// A call from another thread is posted to the service's thread with its arguments copied, so the
// completion runs on the service's thread and not on the caller's. The other asynchronous calls
// here begin the same way.
void ImChatService::registerAccount(const QString &account, const QString &password, RegisterCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { registerAccount(account, password, completion); }, Qt::QueuedConnection);
    return;
  }
  auto finish = [this, account, password, completion](const ImError &e) {
    if (completion) completion(account, password, e);
    notify([account, password, e](ImChatListener *l) { l->onAccountRegistered(account, password, e); });
  };
  ImError early;
  if (appKey_.isEmpty()) early = ImError::make(ImError::NotStarted);
  else if (!imMessagingValidAccount(account) || !validPassword(password)) early = ImError::make(ImError::InvalidArgument);
  if (early.isError()) {
    // Even an immediate refusal is posted, so the completion does not run before this call has
    // returned.
    Dispatch::mainAsync(this, [finish, early]() { finish(early); });
    return;
  }
  transport_->open([this, account, password, finish](const ImError &openError) {
    if (openError.isError()) return finish(openError);
    QJsonObject frame{{"op", "register"}, {"account", account}, {"password", password}, {"appKey", appKey_},
                      {"token", sessionToken_.isEmpty() ? Preferences::standard().stringForKey("token") : sessionToken_}};
    transport_->request(frame, [finish](const QJsonObject &, const ImError &e) { finish(e); });
  });
}

// Read afresh for each login, so a reconnection uses the token held at that moment. A token set on
// the service goes before the saved one.
QString ImChatService::currentToken() const {
  return sessionToken_.isEmpty() ? Preferences::standard().stringForKey("token") : sessionToken_;
}

// Repeats itself only when the token changed while the request was out. Sent with token A and
// refused after B replaced it, the login goes again with B; if B is refused too and is still the
// current token, the refusal reaches done. That keeps a stale token from being taken for a
// rejected account.
void ImChatService::sendLogin(const QString &account, const QString &password,
                              std::function<void(const QJsonObject &, const ImError &)> done) {
  const QString token = currentToken();
  QJsonObject frame{{"op", "login"}, {"account", account}, {"password", password}, {"appKey", appKey_}, {"token", token}};
  if (!pushToken_.isEmpty()) frame.insert(QStringLiteral("pushToken"), QString::fromLatin1(pushToken_.toHex()));
  // The host sends the account's kept greetings to a copy that asks.
  if (askGreeting_) frame.insert(QStringLiteral("freshStore"), true);
  transport_->request(frame, [this, account, password, token, done = std::move(done)](const QJsonObject &reply,
                                                                                      const ImError &e) {
    // Refused for a session this copy has replaced since it sent (its API
    // sign-in answered meanwhile): asked again with the one it holds now.
    if (e.code() == ImError::Unauthorized && currentToken() != token && transport_->isOpen())
      return sendLogin(account, password, done);
    done(reply, e);
  });
}

// Signs in with one attempt and falls back to LoggedOut when the host cannot be reached;
// signInKeepingTrying is the variant that goes on retrying.
void ImChatService::signIn(const QString &account, const QString &password, LoginCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { signIn(account, password, completion); }, Qt::QueuedConnection);
    return;
  }
  auto finish = [this, completion](const QVariantMap &info, const ImError &e) {
    if (completion) completion(info, e);
    notify([info, e](ImChatListener *l) { l->onLoginCompleted(info, e); });
  };
  if (const ImError early = signInRefusal(account, password); early.isError()) {
    Dispatch::mainAsync(this, [finish, early]() { finish({}, early); });
    return;
  }
  setState(State::SigningIn);
  askGreeting_ = !greetingTaken(account);
  // Each sign-in takes a new number. A callback that finds another number reports a lost
  // connection and leaves the state and the transport alone, because they now belong to whatever
  // came after.
  const quint64 attempt = ++session_;
  transport_->open([this, account, password, finish, attempt](const ImError &openError) {
    if (attempt != session_) return finish({}, ImError::make(ImError::ConnectionLost));
    if (openError.isError()) {
      setState(State::LoggedOut);
      return finish({}, openError);
    }
    sendLogin(account, password, [this, account, password, finish, attempt](const QJsonObject &reply, const ImError &e) {
      if (attempt != session_) return finish({}, e.isError() ? e : ImError::make(ImError::ConnectionLost));
      if (e.isError()) {
        setState(State::LoggedOut);
        transport_->close();
        return finish({}, e);
      }
      // Kept in memory because attemptReconnect has to send it again after a drop; endSession
      // clears it.
      password_ = password;
      retryDelay_ = kFirstRetrySeconds;
      linkUpSince_ = Clock::instance().now();
      {
        QMutexLocker lock(&mutex_);
        state_ = State::LoggedIn;
        account_ = account;
        // Milliseconds since the epoch. When the reply has no usable time the local clock, in
        // seconds, stands in: 1700000000.5 becomes 1700000000500.
        loginTime_ = reply.value(QStringLiteral("loginTime")).toInteger(qint64(Clock::instance().now() * 1000));
      }
      // The reply carries the contacts, so they are known when the sign-in completes.
      setContacts(contactsFromWire(reply.value(QStringLiteral("contacts"))));
      if (autoLoginEnabled()) saveCredentials();
      // Opened before the queued messages that follow the reply are read.
      openStore(account);
      // Needs both steps above: the pending receipts are read from the store, and sendReceipts
      // sends nothing unless the state is LoggedIn.
      flushReceipts();
      flushCommands();
      finish(currentLogin(), ImError());
    });
  });
}

// Checks in order the app key, the arguments and the state. SigningIn gives Busy, while a session
// that is merely reconnecting gives AlreadyLoggedIn, so it has to be signed out before another
// account can enter.
ImError ImChatService::signInRefusal(const QString &account, const QString &password) const {
  if (appKey_.isEmpty()) return ImError::make(ImError::NotStarted);
  if (!imMessagingValidAccount(account) || !validPassword(password)) return ImError::make(ImError::InvalidArgument);
  if (state() == State::SigningIn) return ImError::make(ImError::Busy);
  if (isLoggedIn()) return ImError::make(ImError::AlreadyLoggedIn);
  return ImError();
}

// Enters the account before the host has answered: the state goes straight to Reconnecting, the
// store opens, and the first attempt runs as a reconnection. An unreachable host therefore
// completes with success and more attempts follow, whereas a refusal by the host ends the session
// and completes with the error.
void ImChatService::signInKeepingTrying(const QString &account, const QString &password, LoginCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { signInKeepingTrying(account, password, completion); },
                              Qt::QueuedConnection);
    return;
  }
  if (const ImError early = signInRefusal(account, password); early.isError()) {
    Dispatch::mainAsync(this, [this, completion, early]() {
      if (completion) completion({}, early);
      notify([early](ImChatListener *l) { l->onLoginCompleted({}, early); });
    });
    return;
  }
  ++session_;
  {
    QMutexLocker lock(&mutex_);
    state_ = State::Reconnecting;
    account_ = account;
    // Zero marks a session that has not connected yet; attemptReconnect fills in the host's time
    // on the first success and keeps it through later reconnections.
    loginTime_ = 0;
    contacts_.clear();
  }
  password_ = password;
  retryDelay_ = kFirstRetrySeconds;
  Dispatch::cancel(retryTimer_);
  retryTimer_ = 0;
  askGreeting_ = !greetingTaken(account);
  // What the store keeps shows while the host cannot be reached.
  openStore(account);
  // An empty completion is replaced by one that does nothing, because attemptReconnect takes an
  // empty one to mean an ordinary reconnection and would report the outcome to the listeners
  // differently.
  attemptReconnect(completion ? completion : [](const QVariantMap &, const ImError &) {});
}

// Shared by sign-out, being signed in elsewhere and a refused login. The session number moves
// before the transport closes, so a callback that runs during or after the close finds itself out
// of date. Saved credentials are not touched; callers that want them gone call forgetCredentials
// themselves.
void ImChatService::endSession() {
  if (onConnectionLost) onConnectionLost();
  ++session_;
  Dispatch::cancel(retryTimer_);
  retryTimer_ = 0;
  transport_->close();
  settleReadsAfterHandoff(false);
  password_.clear();
  unanswered_.clear();
  // No answer comes after the link: the operations waiting for one are let go of.
  opWaits_.clear();
  opWaitOrder_.clear();
  localDataLoaded_ = false;
  closeStore();
  setState(State::LoggedOut);
}

// Blocks until the session has ended. From another thread it waits for the service's thread, which
// must be running its event loop and must not itself be waiting for the caller, or both stop for
// good. The wait is also why the lambda may capture by reference.
ImError ImChatService::signOut(bool unbindPushToken) {
  if (!onOwnThread()) {
    ImError result;
    QMetaObject::invokeMethod(this, [&]() { result = signOut(unbindPushToken); }, Qt::BlockingQueuedConnection);
    return result;
  }
  if (const std::optional<ImError> refused = imSignOutRefusal(this)) return *refused;
  // Taken before endSession changes the state, so listeners hear of a sign-out only if there was
  // something to sign out of.
  const bool wasIn = state() != State::LoggedOut;
  if (state() == State::LoggedIn && transport_->isOpen()) {
    // What was stored is confirmed first, else the host would send it again.
    settleIncoming();
    // Queued on the socket ahead of the close, so the host drops the session at once.
    transport_->request({{"op", "logout"}, {"unbindPush", unbindPushToken}}, [](const QJsonObject &, const ImError &) {});
  }
  forgetCredentials();
  endSession();
  if (wasIn) notify([](ImChatListener *l) { l->onLogoffCompleted(ImError()); });
  return ImError();
}

void ImChatService::signOutAsync(bool unbindPushToken, ErrorCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { signOutAsync(unbindPushToken, completion); }, Qt::QueuedConnection);
    return;
  }
  if (const std::optional<ImError> refused = imSignOutRefusal(this)) {
    Dispatch::mainAsync(this, [completion, refused]() {
      if (completion) completion(*refused);
    });
    return;
  }
  auto finish = [this, completion](bool wasIn) {
    forgetCredentials();
    endSession();
    if (completion) completion(ImError());
    if (wasIn) notify([](ImChatListener *l) { l->onLogoffCompleted(ImError()); });
  };
  if (state() == State::LoggedIn && transport_->isOpen()) {
    settleIncoming();
    const quint64 attempt = session_;
    // Unlike signOut, the session ends after the logout request is answered, and an error ends it
    // just as a success does. The number is compared because the session may have ended by another
    // way while the request was out.
    transport_->request({{"op", "logout"}, {"unbindPush", unbindPushToken}},
                        [this, finish, attempt](const QJsonObject &, const ImError &) {
                          if (attempt == session_) finish(true);
                        });
    return;
  }
  const bool wasIn = state() != State::LoggedOut;
  Dispatch::mainAsync(this, [finish, wasIn]() { finish(wasIn); });
}

void ImChatService::handleEvent(const QJsonObject &event) {
  const QString op = event.value(QStringLiteral("op")).toString();
  // Handled ahead of the held events: once the session is over elsewhere, there is no point in
  // working through what still waits.
  if (op == QLatin1String("kicked")) {
    incoming_.clear();  // not confirmed: the host keeps them
    held_.clear();
    if (!isLoggedIn()) return;
    Log::line(QStringLiteral("messaging: signed in on another device"));
    forgetCredentials();
    endSession();
    notify([](ImChatListener *l) { l->onLoggedInElsewhere(); });
    return;
  }
  // While something is held, later events must queue behind it. For message A, receipt R, message
  // B: R sends A off to be written and is held, B joins behind it, and when A's batch is finished
  // R and then B are handled.
  if (!held_.empty()) {
    held_.push_back(event);
    return;
  }
  handleEventNow(event);
}

void ImChatService::handleEventNow(const QJsonObject &event) {
  const QString op = event.value(QStringLiteral("op")).toString();
  if (op == QLatin1String("msg")) return handleIncoming(event);
  // Whatever else came is handled after the messages that arrived before it.
  flushIncoming();
  if (receiving_ > 0) {
    // Goes to the front because releaseHeld may have just taken this event from there, with later
    // ones still behind it. When it comes from handleEvent the queue is empty and either end would
    // do.
    held_.push_front(event);
    return;
  }
  if (op == QLatin1String("receipt")) {
    handleReceipt(event, nullptr);
  } else if (op == QLatin1String("offline")) {
    handleOffline(event);
  } else if (op == QLatin1String("groupUpdated") || op == QLatin1String("groupLeft")) {
    handleGroupEvent(event);
  } else if (isContactEvent(op)) {
    handleContactEvent(event);
  } else if (op == QLatin1String("call")) {
    if (onCallEvent) onCallEvent(event);
  }
}

void ImChatService::releaseHeld() {
  // receiving_ is tested again each round, since handling one event can start another batch and
  // the rest must then wait for it.
  while (receiving_ == 0 && !held_.empty()) {
    const QJsonObject event = std::move(held_.front());
    held_.pop_front();
    handleEventNow(event);
  }
}

void ImChatService::handleDropped() {
  if (onConnectionLost) onConnectionLost();
  // A drop outside a signed-in state, such as during a sign-in, starts no retry from here; the
  // pending open or login callback decides what follows.
  if (state() != State::LoggedIn) return settleReadsAfterHandoff(false);
  // Only a link that held a while earns the short wait again: a host that
  // drops every link at once is asked ever more slowly.
  if (Clock::instance().now() - linkUpSince_ >= kSteadyLinkSeconds) retryDelay_ = kFirstRetrySeconds;
  setState(State::Reconnecting);
  notify([](ImChatListener *l) { l->onReconnecting(); });
  // The host ended the session the link signed in with: asked again at once,
  // it takes the session the app holds now or says the member's is over. Only
  // a link that ended so after no other drop skips the wait.
  if (transport_->lastCloseCode() == kSessionEndedCloseCode && retryDelay_ == kFirstRetrySeconds) {
    // Doubling the delay here uses up the one attempt without a wait: if the new link is ended the
    // same way before it has held long enough, the delay no longer equals the first one and the
    // normal wait applies. Reads put aside by requestRead stay waiting for this attempt.
    retryDelay_ = std::min(retryDelay_ * 2, kLastRetrySeconds);
    Dispatch::cancel(retryTimer_);
    retryTimer_ = 0;
    Dispatch::mainAsync(this, [this]() { attemptReconnect(); });
    return;
  }
  // No link at once: a read waits for none.
  settleReadsAfterHandoff(false);
  scheduleReconnect();
}

// Keeps at most one timer and doubles the delay for the next call: from a first delay d the waits
// are d, 2d, 4d and so on, up to kLastRetrySeconds.
void ImChatService::scheduleReconnect() {
  Dispatch::cancel(retryTimer_);
  retryTimer_ = Dispatch::after(retryDelay_, this, [this]() {
    retryTimer_ = 0;
    attemptReconnect();
  });
  retryDelay_ = std::min(retryDelay_ * 2, kLastRetrySeconds);
}

// For requests that only read, as they may be sent twice. If the host ended the session under a
// signed-in link, the read is put aside and sent again once the link is back, so the caller does
// not see an error for a short handover. Other failures go to done at once.
void ImChatService::requestRead(const QJsonObject &frame,
                                std::function<void(const QJsonObject &, const ImError &)> done) {
  transport_->request(frame, [this, frame, done](const QJsonObject &reply, const ImError &e) {
    // Told before the drop is handled: the service still counts as signed in.
    const bool handoff = e.code() == ImError::ConnectionLost && state() == State::LoggedIn &&
                         transport_->lastCloseCode() == kSessionEndedCloseCode;
    if (!handoff) return done(reply, e);
    readsAfterHandoff_.push_back([this, frame, done, e](bool linkBack) {
      if (!linkBack) return done({}, e);
      transport_->request(frame, done);
    });
  });
}

void ImChatService::settleReadsAfterHandoff(bool linkBack) {
  // The list is emptied before the callbacks run, so a read put aside by one of them waits for the
  // next settling. The repeat goes straight to the transport: a second loss is reported and not
  // retried again.
  for (const std::function<void(bool)> &read : std::exchange(readsAfterHandoff_, {})) read(linkBack);
}

// Skips the remaining wait and starts the delays over from the shortest.
void ImChatService::reconnectNow() {
  if (state() != State::Reconnecting) return;
  Dispatch::cancel(retryTimer_);
  retryTimer_ = 0;
  retryDelay_ = kFirstRetrySeconds;
  attemptReconnect();
}

// A given completion marks the first attempt of signInKeepingTrying, an empty one a plain
// reconnection. The callbacks share it through told, and whichever reports first empties it, so
// the completion runs once however many attempts follow.
void ImChatService::attemptReconnect(LoginCompletion first) {
  // A sign-in's first attempt always goes: its completion waits for it.
  if (state() != State::Reconnecting || (!first && transport_->isOpening())) return;
  const quint64 attempt = session_;
  // The first sign-in's outcome; empty once told (later attempts are reconnections).
  auto told = std::make_shared<LoginCompletion>(std::move(first));
  auto tell = [this, told](const QVariantMap &info, const ImError &e) {
    // Moved out and then set to null: a moved-from std::function has no specified content, and the
    // tests of *told rely on it being empty.
    const LoginCompletion completion = std::move(*told);
    *told = nullptr;
    completion(info, e);
    notify([info, e](ImChatListener *l) { l->onLoginCompleted(info, e); });
  };
  auto unreachable = [this, told]() {
    settleReadsAfterHandoff(false);
    scheduleReconnect();
    if (!*told) return;
    const LoginCompletion completion = std::move(*told);
    *told = nullptr;
    // The session is kept and retried as a dropped one: the member is in, connecting.
    completion(currentLogin(), ImError());
    notify([](ImChatListener *l) { l->onReconnecting(); });
  };
  auto ended = [this, attempt, told, tell]() {
    // True once the session was ended, replaced or connected by another attempt. Each callback
    // asks this first, so a late answer cannot sign the member back in, and a first completion
    // still unheard gets ConnectionLost.
    if (attempt == session_ && state() == State::Reconnecting) return false;
    settleReadsAfterHandoff(false);
    if (*told) tell({}, ImError::make(ImError::ConnectionLost));
    return true;
  };
  transport_->open([this, told, tell, unreachable, ended](const ImError &openError) {
    if (ended()) return;
    if (openError.isError()) return unreachable();
    sendLogin(currentLogin().value(QStringLiteral("username")).toString(), password_,
              [this, told, tell, unreachable, ended](const QJsonObject &reply, const ImError &e) {
                if (ended()) return;
                if (isPassingFailure(e)) {
                  // The link opened but the host could not take the login; it is closed so that
                  // the next attempt starts with a fresh one.
                  transport_->close();
                  return unreachable();
                }
                if (e.isError() && *told) {
                  // The host refuses the first sign-in: as signIn does.
                  endSession();
                  return tell({}, e);
                }
                if (e.isError()) {
                  // The host refuses the saved sign-in (account gone, password changed).
                  forgetCredentials();
                  endSession();
                  notify([](ImChatListener *l) { l->onAccountRemoved(); });
                  return;
                }
                // retryDelay_ is left as it is. handleDropped resets it if this link turns out to
                // hold, so a host that accepts and drops again keeps facing longer waits.
                linkUpSince_ = Clock::instance().now();
                {
                  QMutexLocker lock(&mutex_);
                  state_ = State::LoggedIn;
                  // A session that first connects now takes the host's sign-in time.
                  if (loginTime_ == 0)
                    loginTime_ = reply.value(QStringLiteral("loginTime"))
                                     .toInteger(qint64(Clock::instance().now() * 1000));
                }
                setContacts(contactsFromWire(reply.value(QStringLiteral("contacts"))));
                if (autoLoginEnabled()) saveCredentials();
                flushReceipts();
                flushCommands();
                resendUnanswered();
                // After the state is LoggedIn and the login accepted, so the reads that were put
                // aside go out on a link that can answer them.
                settleReadsAfterHandoff(true);
                if (*told) return tell(currentLogin(), ImError());
                notify([](ImChatListener *l) { l->onReconnected(); });
              });
  });
}

// Lets go of the link and the timer but keeps the session number, password, store and account,
// unlike endSession.
void ImChatService::suspend() {
  if (onConnectionLost) onConnectionLost();
  Dispatch::cancel(retryTimer_);
  retryTimer_ = 0;
  transport_->close();
  settleReadsAfterHandoff(false);
}

bool ImChatService::autoLoginEnabled() const { return Preferences::standard().boolForKey(key("autoLogin")); }

void ImChatService::setAutoLoginEnabled(bool enabled) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { setAutoLoginEnabled(enabled); }, Qt::QueuedConnection);
    return;
  }
  // Turning it off also removes the saved password. Turning it on while signed out just sets the
  // flag, and the next successful sign-in saves the credentials.
  if (!enabled) return forgetCredentials();
  Preferences::standard().setBool(key("autoLogin"), true);
  if (isLoggedIn()) saveCredentials();
}

void ImChatService::saveCredentials() {
  const QString account = currentLogin().value(QStringLiteral("username")).toString();
  // currentLogin() is empty when nobody is signed in, so a half-filled pair is not written over
  // the saved one.
  if (account.isEmpty() || password_.isEmpty()) return;
  Preferences::standard().setString(key("lastAccount"), account);
  SecureStore::setSecret(key("password"), password_);
}

// The last account's name stays in the preferences. The password in memory stays too, so a running
// session can still reconnect; endSession is what drops it.
void ImChatService::forgetCredentials() {
  Preferences::standard().setBool(key("autoLogin"), false);
  SecureStore::removeSecret(key("password"));
}

void ImChatService::startAutoLogin() {
  if (!autoLoginEnabled() || state() != State::LoggedOut) return;
  const QString account = Preferences::standard().stringForKey(key("lastAccount"));
  const QString password = SecureStore::secret(key("password"));
  if (account.isEmpty() || password.isEmpty()) return;
  signInKeepingTrying(account, password, [this](const QVariantMap &, const ImError &e) {
    // A passing failure keeps the saved sign-in for another try. AlreadyLoggedIn means another
    // sign-in is in place and says nothing about the saved password.
    if (e.isError() && !isPassingFailure(e) && e.code() != ImError::AlreadyLoggedIn) forgetCredentials();
  });
}

// Works without a link, since a reconnecting session counts as signed in. Opens the store only if
// none is open yet.
bool ImChatService::loadLocalData() {
  if (!isLoggedIn()) return false;
  if (!store() && !openStore(ownAccount())) return false;
  localDataLoaded_ = true;
  return true;
}

bool ImChatService::isLocalDataLoaded() const { return localDataLoaded_; }

void ImChatService::fetchMyGroupsAsync(GroupsCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { fetchMyGroupsAsync(completion); }, Qt::QueuedConnection);
    return;
  }
  auto finish = [completion](const ImGroupList &groups, const ImError &e) {
    if (completion) completion(groups, e);
  };
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [finish]() { finish({}, ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  // While reconnecting the transport is closed and the request fails with ConnectionLost.
  requestRead({{"op", "groups"}}, [this, finish](const QJsonObject &reply, const ImError &e) {
    if (e.isError()) return finish({}, e);
    const std::optional<ImGroupList> groups = readGroups(reply);
    if (!groups) return finish({}, ImError::make(ImError::BadReply));
    setGroups(*groups);
    finish(*groups, ImError());
  });
}

ImPushOptions ImChatService::pushOptions() const {
  const QVariantMap m = Preferences::standard().dictionaryForKey(key("pushOptions"));
  ImPushOptions o;
  // Nothing saved yet: the defaults of ImPushOptions apply, rather than empty values read from an
  // empty map.
  if (m.isEmpty()) return o;
  o.pushNickname = m.value(QStringLiteral("pushNickname")).toString();
  o.alertStyle = m.value(QStringLiteral("alertStyle")).toInt();
  o.quietMode = m.value(QStringLiteral("quietMode")).toInt();
  return o;
}

void ImChatService::updatePushOptionsAsync(const ImPushOptions &options, ErrorCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { updatePushOptionsAsync(options, completion); }, Qt::QueuedConnection);
    return;
  }
  Preferences::standard().setObject(key("pushOptions"), QVariantMap{{"pushNickname", options.pushNickname},
                                                                     {"alertStyle", options.alertStyle},
                                                                     {"quietMode", options.quietMode}});
  if (state() == State::LoggedIn && transport_->isOpen()) {
    transport_->request({{"op", "pushOptions"},
                         {"pushNickname", options.pushNickname},
                         {"alertStyle", options.alertStyle},
                         {"quietMode", options.quietMode}},
                        [](const QJsonObject &, const ImError &) {});
  }
  // The completion tells that the options are saved locally; the host's answer is neither awaited
  // nor passed on.
  Dispatch::mainAsync(this, [completion]() { if (completion) completion(ImError()); });
}

// Goes to the host in hexadecimal with the next login frame; a link already signed in is not told.
void ImChatService::setPushToken(const QByteArray &token) { pushToken_ = token; }

void ImChatService::attachListener(ImChatListener *listener) {
  // A listener attached twice would hear each event twice, so a repeat is ignored.
  if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(listener);
  // The two pointers are kept in step: detachListener removes both, and the service's destructor
  // removes its own from each listener still attached.
  listener->services_.push_back(this);
}

void ImChatService::detachListener(ImChatListener *listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end()) return;
  listeners_.erase(it);
  auto &s = listener->services_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

void ImChatService::tellListeners(const std::function<void(ImChatListener *)> &fn) {
  ImBusyTrace::Scope trace(ImBusyTrace::Listeners);
  // A copy, because a listener may attach or detach others while being told. One attached during
  // the round hears nothing until the next.
  const auto snapshot = listeners_;
  for (ImChatListener *l : snapshot) {
    // A listener detached by an earlier one in this round hears nothing more.
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) fn(l);
  }
}

// Listeners are told from the main queue and not inside the call, so a completion run directly by
// the caller comes before them.
void ImChatService::notify(std::function<void(ImChatListener *)> fn) {
  // Behind a burst still being told: in its turn, so events keep their order.
  if (!telling_.empty()) {
    telling_.push_back(Telling{std::move(fn), {}});
    return;
  }
  Dispatch::mainAsync(this, [this, fn]() { tellListeners(fn); });
}

void ImChatService::tellReceived(const ImMessageList &run) {
  if (run.isEmpty()) return;
  // A queue entry holds either an event or a run of messages. While one is waiting, notify queues
  // behind it, which is what keeps a later event from overtaking the messages.
  telling_.push_back(Telling{{}, run});
  if (tellingPosted_) return;
  tellingPosted_ = true;
  Dispatch::mainAsync(this, [this]() { tellWaiting(); });
}

void ImChatService::tellWaiting() {
  tellingPosted_ = false;
  // A bounded share a turn: a burst of thousands never holds the loop for
  // all of them, and what the listeners do in reply goes out in between.
  int budget = kToldPerTurn;
  while (budget > 0 && !telling_.empty()) {
    Telling &front = telling_.front();
    if (front.event) {
      // Taken out of the queue before the listeners run, because what they do may add entries to
      // telling_.
      const std::function<void(ImChatListener *)> event = std::move(front.event);
      telling_.pop_front();
      --budget;
      tellListeners(event);
      continue;
    }
    // Takes what the budget allows and leaves the rest at the front. With a budget of b, a run of
    // b + 10 messages tells b now and 10 next turn, when b - 10 are left for the entries behind
    // it. An event costs one.
    const ImMessageList slice = front.messages.mid(0, budget);
    front.messages.remove(0, slice.size());
    if (front.messages.isEmpty()) telling_.pop_front();
    budget -= int(slice.size());
    tellListeners([&slice](ImChatListener *l) {
      for (const ImMessagePtr &m : slice) l->onMessageReceived(m);
    });
  }
  // Posted again only if something is left and no listener's action has already posted a turn, so
  // two turns do not wait at once.
  if (telling_.empty() || tellingPosted_) return;
  tellingPosted_ = true;
  Dispatch::mainAsync(this, [this]() { tellWaiting(); });
}
