// A command-line messaging client for developers: the second member until the
// chat screens exist. It signs in at the API host as the app does (for the
// session the messaging host asks for), then at the messaging host, reads
// commands from standard input and prints every event as one JSON line.
#include <QCommandLineParser>
#include <QPainter>
#include <QTimer>
#include <QtMath>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "AudioDevices.h"
#include "BuildConfig.h"
#include "ImCallListener.h"
#include "ImCallService.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "Preferences.h"
#include "SecurityUtil.h"

namespace {

// Signs in over HTTP for a token, gives it to the chat service, signs in there, then turns lines
// of standard input into chat and call requests. Answers come back through listeners: Printer
// turns chat callbacks into JSON lines, and Session runs the commands, follows calls and prints
// through the same Printer. A reader thread posts each line to Session's thread, so commands run
// one after another. Session counts unfinished transfers, and quitting or the end of input waits
// until that count is back at zero.
void printLine(const QJsonObject &o) {
  std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
  std::fputc('\n', stdout);
  // Standard output to a pipe is block-buffered, so without the flush a driving program would wait
  // for events already printed.
  std::fflush(stdout);
}

// Only the first body is shown, and enumerations go out as their integer values. Which further
// keys appear depends on "kind".
QJsonObject describe(const ImMessagePtr &m) {
  const ImMessageBody b = m->firstBody();
  QJsonObject o{{"id", m->msgId()},           {"from", m->sender()},      {"to", m->receiver()},
                {"chatType", int(m->chatType())}, {"time", m->timeMs()},  {"kind", int(b.bodyKind)},
                {"state", int(m->sendPhase())}, {"read", m->read()},       {"ext", QJsonObject::fromVariantMap(m->customFields())}};
  if (!m->groupSender().isEmpty()) o.insert("groupSender", m->groupSender());
  switch (b.bodyKind) {
    case ImBodyType::Text: o.insert("text", b.text); break;
    case ImBodyType::Location:
      o.insert("latitude", b.latitude);
      o.insert("longitude", b.longitude);
      o.insert("address", b.address);
      break;
    case ImBodyType::Command: o.insert("action", b.action); break;
    // Every kind not named above is treated as a file with a thumbnail, so a new body kind without
    // a file needs its own case.
    default:
      o.insert("bytes", b.fileBytes);
      o.insert("duration", b.duration);
      o.insert("file", b.localFile);
      o.insert("fileState", int(b.downloadState));
      o.insert("thumbnail", b.thumbnailFile);
      o.insert("thumbnailState", int(b.thumbnailState));
  }
  return o;
}

// What this client "says" in a call: ten minutes of a 440 Hz tone, half a
// second on and half a second off, at 8 kHz.
QVector<qint16> imclientTone() {
  // The 4,800,000 samples start at zero, so the loop writes just the sounding halves.
  QVector<qint16> s(8000 * 600);
  // Samples 0 to 3999 of each second sound. That is 220 whole cycles of 440 Hz, so the tone stops
  // near a zero crossing, without a click.
  for (int i = 0; i < s.size(); ++i)
    if (i % 8000 < 4000) s[i] = qint16(6000 * qSin(2 * M_PI * 440 * i / 8000.0));
  return s;
}

// A test picture (colour bars, a moving band, the frame number) as the planar
// frame a 352 x 288 camera gives after its quarter turn: 288 wide, 352 tall.
QByteArray imclientTestFrame(int n) {
  QImage img(288, 352, QImage::Format_RGB32);
  QPainter p(&img);
  const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
  // Bars start at 0, 41, 82 and so on to 246. The extra pixel of width makes the last one end at
  // 246 + 42 = 288; with 41 the rightmost column would stay unpainted.
  for (int i = 0; i < 7; ++i) p.fillRect(i * 288 / 7, 0, 288 / 7 + 1, 352, bars[i]);
  p.fillRect(0, (n * 6) % 352, 288, 12, Qt::black);
  // The frame number in binary, one square a bit (no fonts without a display).
  for (int bit = 0; bit < 8; ++bit) p.fillRect(16 + bit * 32, 300, 24, 24, (n >> (7 - bit)) & 1 ? Qt::white : Qt::black);
  // Painting must be finished before the pixels are read below.
  p.end();
  // 101,376 luma bytes and two chroma planes of 25,344 make 152,064. The buffer may start
  // uninitialised because the loops write every byte.
  QByteArray out(288 * 352 * 3 / 2, Qt::Uninitialized);
  auto *y = reinterpret_cast<uchar *>(out.data());
  uchar *u = y + 288 * 352, *v = u + 288 * 352 / 4;
  for (int row = 0; row < 352; ++row) {
    const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(row));
    for (int col = 0; col < 288; ++col) {
      const int r = qRed(line[col]), g = qGreen(line[col]), b = qBlue(line[col]);
      // Integer BT.601 in video range: white gives (56100 + 128 >> 8) + 16 = 235, black gives 16.
      y[row * 288 + col] = uchar(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      // One chroma pair serves each 2 x 2 block, taken from its top left pixel without averaging.
      // The sums can be negative and rely on the shift rounding down: U of yellow is (-28432 >> 8)
      // + 128 = -112 + 128 = 16.
      if (row % 2 == 0 && col % 2 == 0) {
        u[(row / 2) * 144 + col / 2] = uchar(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[(row / 2) * 144 + col / 2] = uchar(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
      }
    }
  }
  return out;
}

struct Printer : ImChatListener {
  // Takes the object by value and adds the name last, so "event" always holds the name.
  // QJsonObject writes keys in sorted order, so a reader must parse the line rather than expect
  // "event" in front.
  void event(const char *name, QJsonObject o = {}) {
    o.insert("event", QLatin1String(name));
    printLine(o);
  }
  // Unlike in "sent", "attachment" and "call", the "error" key is here on success too, so its
  // presence alone does not mean failure.
  void onLoginCompleted(const QVariantMap &info, const ImError &e) override {
    event("login", {{"account", info.value("username").toString()}, {"error", e.description()}});
  }
  void onLoggedInElsewhere() override { event("loggedInElsewhere"); }
  void onReconnecting() override { event("reconnecting"); }
  void onReconnected() override { event("reconnected"); }
  void onMessageReceived(const ImMessagePtr &m) override { event("received", describe(m)); }
  void onCommandMessageReceived(const ImMessagePtr &m) override { event("command", describe(m)); }
  void onOfflineMessagesWillArrive() override { event("offlineWillArrive"); }
  // One line per message in list order; an empty list prints nothing.
  void onOfflineMessagesReceived(const ImMessageList &l) override {
    for (const ImMessagePtr &m : l) event("offline", describe(m));
  }
  void onOfflineCommandMessagesReceived(const ImMessageList &l) override {
    for (const ImMessagePtr &m : l) event("offlineCommand", describe(m));
  }
  void onOfflineMessagesDone() override { event("offlineDone"); }
  void onMessageSent(const ImMessagePtr &m, const ImError &e) override {
    QJsonObject o = describe(m);
    if (e.isError()) o.insert("error", e.description());
    event("sent", o);
  }
  // No message object comes with a refusal, so the line carries the id and peer instead of the
  // fields from describe().
  void onSendRefused(const QString &id, const QString &peer, const ImError &e) override {
    event("refused", {{"id", id}, {"peer", peer}, {"errorNumber", e.errorNumber()}, {"error", e.description()}});
  }
  void onReadReceipt(const ImReadReceipt &r) override { event("receipt", {{"id", r.readMessageId}, {"from", r.from}}); }
  void onAttachmentStateChanged(const ImMessagePtr &m, const ImError &e) override {
    QJsonObject o = describe(m);
    if (e.isError()) o.insert("error", e.description());
    event("attachment", o);
  }
  void onGroupInfoUpdated(const ImGroup &g, const ImError &) override {
    event("groupUpdated", {{"groupId", g.groupId}, {"title", g.title}, {"muted", !g.pushEnabled}});
  }
  void onGroupLeft(const ImGroup &g, int reason, const ImError &) override {
    event("groupLeft", {{"groupId", g.groupId}, {"reason", reason}});
  }
};

// Keeps references to the client and the printer, so both must outlive it. Being a QObject, it is
// the target the reader thread posts to and the context that cancels its timers' callbacks when it
// goes.
class Session : public QObject, public ImCallListener {
 public:
  // How incoming calls are met: "answer" (after answerAfter seconds), "reject", or "silent" (rings until
  // the caller gives up, unless told "answer" or "reject").
  Session(ImClient &client, Printer &printer, const QString &callMode, double answerAfter)
      : client_(client), printer_(printer), callMode_(callMode), answerAfter_(answerAfter) {
    client_.callService().attachListener(this);
    connect(&frames_, &QTimer::timeout, this, [this]() {
      // The pointer passed on points into f, which lives until this callback returns. The counter
      // runs on across calls, so a second call does not start again at frame 0.
      const QByteArray f = imclientTestFrame(frameNumber_++);
      client_.callService().pushPreviewFrame(reinterpret_cast<const uchar *>(f.constData()), 352, 288);
    });
    connect(&stats_, &QTimer::timeout, this, [this]() { printStats(); });
  }
  ~Session() override { client_.callService().detachListener(this); }
  ImChatService &chat() { return client_.chatService(); }
  ImCallService &calls() { return client_.callService(); }

  void onCallStateChanged(const ImCallSession &s, int reason, const ImError &e) override {
    QJsonObject o{{"callId", s.callId}, {"peer", s.peer}, {"kind", s.callKind}, {"phase", s.callPhase}, {"reason", reason}};
    if (e.isError()) o.insert("error", e.description());
    printer_.event("call", o);
    // Outgoing calls ring too, hence the isCaller test. A mode other than "reject" or "answer"
    // does nothing here, which is what "silent" relies on.
    if (s.callPhase == ImCallStatus::Ringing && !s.isCaller) {
      if (callMode_ == "reject") {
        calls().endCall(s.callId, ImCallEndReason::Reject);
      } else if (callMode_ == "answer") {
        // The session reference may be gone when the timer fires, so the id is copied. A call that
        // ended meanwhile is still answered by its old id, and the result is ignored.
        const QString id = s.callId;
        QTimer::singleShot(int(answerAfter_ * 1000), this, [this, id]() { calls().answerCall(id); });
      }
    } else if (s.callPhase == ImCallStatus::Accepted) {
      // Integer division gives 66 ms, slightly more than 15 frames a second. Voice calls leave
      // this timer stopped.
      if (s.callKind == ImCallType::Video) frames_.start(1000 / 15);
      stats_.start(2000);
    } else if (s.callPhase == ImCallStatus::Disconnected) {
      // Stopping a timer that never started is harmless, so calls refused before being accepted
      // take this path too.
      frames_.stop();
      stats_.stop();
      printStats();
    }
  }
  // Runs every two seconds during a call and once at its end, so even a shorter call gets a line.
  void printStats() {
    const ImCallService::Counters c = calls().counters();
    printer_.event("callStats", {{"audioSent", c.audioSent},         {"audioReceived", c.audioReceived},
                                 {"audioLost", c.audioLost},         {"videoSent", c.videoSent},
                                 {"videoReceived", c.videoReceived}, {"videoLost", c.videoLost},
                                 {"bytesSent", c.bytesSent},         {"bytesReceived", c.bytesReceived},
                                 {"videoWidth", calls().videoWidth()}, {"videoHeight", calls().videoHeight()},
                                 {"videoDelay", calls().videoDelay()}});
  }

  // One command line; answers false for a line it cannot read.
  bool run(const QString &line) {
    // Runs of spaces collapse: "text bob a  b" sends "a b". A blank line is accepted and does
    // nothing.
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) return true;
    const QString cmd = w[0];
    auto rest = [&](int from) { return w.mid(from).join(QLatin1Char(' ')); };
    // Any word other than "on" switches it off. The setting holds for later sends until changed.
    if (cmd == "burn" && w.size() == 2) {
      burn_ = w[1] == "on";
      return true;
    }
    if (cmd == "text" && w.size() >= 3) return send(w[1], ImMessageBody::createWith(ImTextContent::create(rest(2))), ImChatType::Chat);
    if (cmd == "group" && w.size() >= 3) return send(w[1], ImMessageBody::createWith(ImTextContent::create(rest(2))), ImChatType::GroupChat);
    // The word count must match exactly, so a path containing a space falls through to the final
    // false.
    if (cmd == "image" && w.size() == 3) {
      const QImage image(w[2]);
      if (image.isNull()) return false;
      return send(w[1], ImMessageBody::createWithImage(ImImageContent::fromImage(image, "image")), ImChatType::Chat);
    }
    if (cmd == "voice" && w.size() == 4)
      return send(w[1], ImMessageBody::createWith(ImVoiceContent::fromPath(w[2], "audio", w[3].toInt())), ImChatType::Chat);
    if (cmd == "video" && w.size() == 3)
      return send(w[1], ImMessageBody::createWith(ImVideoContent::fromPath(w[2], "video.mp4")), ImChatType::Chat);
    // Everything from the fifth word on is the address, so it may contain spaces. A coordinate
    // that is not a number becomes 0.
    if (cmd == "location" && w.size() >= 5)
      return send(w[1], ImMessageBody::createWith(ImLocationContent::create(w[2].toDouble(), w[3].toDouble(), rest(4))),
                  ImChatType::Chat);
    if (cmd == "command" && w.size() >= 3) {
      // The clear-both-sides command names its sender, as the chat screen sends it.
      const QVariantMap ext{{"deleteID", chat().currentLogin().value("username")}};
      return send(w[1], ImMessageBody::createWith(ImCommandContent::create(rest(2))), ImChatType::Chat, ext);
    }
    if ((cmd == "receipt" || cmd == "download" || cmd == "resend") && w.size() == 2) return act(cmd, w[1]);
    if (cmd == "call" && w.size() == 3 && (w[2] == "voice" || w[2] == "video")) {
      ImError e;
      const ImCallSession s = w[2] == "video" ? calls().startVideoCall(w[1], 50, &e) : calls().startVoiceCall(w[1], 50, &e);
      if (e.isError()) printer_.event("call", {{"error", e.description()}});
      // A failed call has already been printed as a "call" event, so the line counts as read.
      // False remains for a null session without an error.
      return !s.isNull() || e.isError();
    }
    // The commands below act on the current call and name no id. When the call service returns an
    // error, run() answers false and the line is echoed as an "error" event.
    const QString callId = calls().currentSession().callId;
    if (cmd == "answer" && w.size() == 1) return !calls().answerCall(callId).isError();
    if (cmd == "reject" && w.size() == 1) return !calls().endCall(callId, ImCallEndReason::Reject).isError();
    if (cmd == "hangup" && w.size() == 1) return !calls().endCall(callId, ImCallEndReason::Hangup).isError();
    if (cmd == "mute" && w.size() == 2) return !calls().setCallMuted(callId, w[1] == "on").isError();
    if (cmd == "calls" && w.size() == 2 && (w[1] == "answer" || w[1] == "reject" || w[1] == "silent")) {
      // Read when a call starts ringing, so a change does not cancel an answer already scheduled.
      callMode_ = w[1];
      // Said back, so a driver knows the mode holds before it calls.
      printer_.event("calls", {{"mode", callMode_}});
      return true;
    }
    if (cmd == "quit") {
      quit();
      return true;
    }
    return false;
  }

  // With transfers under way this just sets the flag, and done() ends the loop later. Lines
  // arriving in between are still run.
  void quit() {
    closing_ = true;
    if (pending_ == 0) QCoreApplication::quit();
  }

 private:
  bool send(const QString &to, const ImMessageBody &body, ImChatType type, QVariantMap ext = {}) {
    // Applies to every kind except commands, and is added to whatever fields the caller passed.
    if (burn_ && body.bodyKind != ImBodyType::Command) ext.insert("isYHJF", "1");
    ImMessagePtr m = ImMessage::create(to, {body});
    m->setChatType(type);
    m->setCustomFields(ext);
    // Counted before the request starts, so a callback arriving within the call cannot take the
    // count below zero.
    ++pending_;
    chat().sendMessageAsync(m, {}, [this](const ImMessagePtr &, const ImError &) { done(); });
    return true;
  }
  // Looks the id up in the stored messages of every loaded conversation; if it occurs twice, the
  // last match wins. An unknown id answers false.
  bool act(const QString &cmd, const QString &id) {
    ImMessagePtr m;
    for (const ImConversationPtr &c : chat().loadConversations())
      for (const ImMessagePtr &x : c->fetchStoredMessages())
        if (x->msgId() == id) m = x;
    if (!m) return false;
    // Nothing calls done() for a receipt, so it must return before the count is raised.
    if (cmd == "receipt") return chat().sendReadReceipt(m);
    ++pending_;
    if (cmd == "resend") {
      chat().resendMessageAsync(m, {}, [this](const ImMessagePtr &, const ImError &) { done(); });
      return true;
    }
    // A download is two transfers, each ending in done(), so the count rises by two. Both are
    // counted before the first starts; otherwise a thumbnail finishing at once could reach zero
    // and quit before the attachment began.
    ++pending_;
    chat().downloadThumbnailAsync(m, {}, [this](const ImMessagePtr &, const ImError &) { done(); });
    chat().downloadAttachmentAsync(m, {}, [this](const ImMessagePtr &, const ImError &) { done(); });
    return true;
  }
  void done() {
    // The decrement must stay left of the && so it happens for every completion, failed ones
    // included, even when not closing.
    if (--pending_ == 0 && closing_) QCoreApplication::quit();
  }

  ImClient &client_;
  Printer &printer_;
  QString callMode_;
  double answerAfter_ = 2;
  QTimer frames_, stats_;
  int frameNumber_ = 0;
  bool burn_ = false;
  bool closing_ = false;
  int pending_ = 0;
};

// The app's sign-in coding: key = phone[4,4) + cct[bt,8) + phone[7,4), IV its reverse.
QString apiSignIn(const QUrl &api, const QString &phone, const QString &password) {
  const QString cct = QStringLiteral("-5278394017612345678");
  const int bt = 5;
  // For an 11-digit phone this is 4 + 8 + 4 = 16 characters, the digit at index 7 being used
  // twice. The reversed copy has the same length, one AES block.
  const QString key = phone.mid(4, 4) + cct.mid(bt, 8) + phone.mid(7, 4);
  QString iv;
  for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
  const std::optional<QString> coded = SecurityUtil::encryptAESData(phone + password, key, iv);
  // Every failure ends in an empty string, which main() takes as a failed sign-in.
  if (!coded) return {};
  QNetworkAccessManager net;
  QNetworkRequest req(api.resolved(QUrl(QStringLiteral("Account/App_Login1"))));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  // "bt" and "at" (5 and 13) tell the host which slice of "cct" went into the key. It rejects the
  // request unless they differ by 8, "pu" equals UserName and "pl" matches the decoded password's
  // length.
  for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QString>>{
           {"pu", phone}, {"cct", cct}, {"bt", QString::number(bt)}, {"at", QString::number(bt + 8)},
           {"pl", QString::number(password.size())}, {"cu", QString()}, {"lt", QStringLiteral("1")}})
    req.setRawHeader(name, value.toUtf8());
  const QByteArray form = "UserName=" + QUrl::toPercentEncoding(phone) + "&Password=" + QUrl::toPercentEncoding(*coded) +
                         "&RememberMe=false";
  QNetworkReply *r = net.post(req, form);
  // The application loop is not running yet, so a local one waits for the reply.
  QEventLoop loop;
  QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // Deletion is deferred, so the header can still be read on the next line.
  r->deleteLater();
  return QString::fromLatin1(r->rawHeader("Token"));
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Messaging client for developers; commands on standard input."));
  p.addHelpOption();
  p.addOptions({{"data", "Data folder of this client (its chat store).", "dir"},
                {"phone", "Member's phone.", "phone"},
                {"password", "Member's password.", "password"},
                {"account", "Member's id (cruID), the messaging account.", "cruID"},
                {"api", "API host.", "url", QString::fromUtf8(BuildConfig::kApiHost)},
                {"im", "Messaging host.", "url", QString::fromUtf8(BuildConfig::kImHost)},
                {"calls", "Incoming calls: answer, reject or silent (default).", "mode", "silent"},
                {"answer-after", "Seconds of ringing before answering.", "seconds", "2"}});
  p.process(app);
  // Exit code 2 means missing options; 1 means one of the two sign-ins failed.
  if (!p.isSet("data") || !p.isSet("phone") || !p.isSet("password") || !p.isSet("account")) {
    std::fputs("需要 --data、--phone、--password 和 --account\n", stderr);
    return 2;
  }
  // Set before the client exists, because its chat store belongs in this folder.
  Preferences::setDataDirectory(p.value("data"));
  const QString token = apiSignIn(QUrl(p.value("api")), p.value("phone"), p.value("password"));
  if (token.isEmpty()) {
    std::fputs("登录失败\n", stderr);
    return 1;
  }
  ImClient client(QStringLiteral("imclient"));
  client.setHostAddress(QUrl(p.value("im")));
  client.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), QString::fromUtf8(BuildConfig::kImPushCert));
  client.chatService().setSessionToken(token);
  Printer printer;
  // Attached before signIn() so that the login result is printed too.
  client.chatService().attachListener(&printer);
  // In calls this client says a tone and, in video calls, shows test frames.
  AudioDevices::setMicrophoneFactory([] { return std::make_unique<SimulatedMicrophone>(imclientTone()); });
  AudioDevices::setSpeakerFactory([] { return std::make_unique<SimulatedSpeaker>(std::make_shared<SimulatedSpeakerLog>()); });
  Session session(client, printer, p.value("calls"), p.value("answer-after").toDouble());

  // The token, listeners and simulated devices are in place by now, so a message or call arriving
  // right after sign-in is handled.
  client.chatService().signIn(p.value("account"), QString::fromUtf8(BuildConfig::kImPassword),
                              [&](const QVariantMap &, const ImError &e) {
                                if (e.isError()) return QCoreApplication::exit(1);
                                // Done before input is read, so that commands looking up a stored
                                // message find the local data loaded.
                                client.chatService().loadLocalData();
                                // Lines are read off the main thread and run on it, in order.
                                std::thread([&session]() {
                                  std::string line;
                                  while (std::getline(std::cin, line)) {
                                    // Copied into the posted call, since the reader overwrites its
                                    // buffer with the next line.
                                    const QString text = QString::fromStdString(line).trimmed();
                                    QMetaObject::invokeMethod(&session, [&session, text]() {
                                      if (!session.run(text)) printLine({{"event", "error"}, {"line", text}});
                                    });
                                  }
                                  // End of input acts like "quit". It is posted after the last
                                  // line, so all earlier commands have been started by then.
                                  QMetaObject::invokeMethod(&session, [&session]() { session.quit(); });
                                }).detach();
                              });
  const int code = app.exec();
  // Called explicitly because _Exit runs no destructors; it does not flush stdio either, hence the
  // flush below.
  client.appWillTerminate();
  // The input thread may still be blocked on a read or posting its last
  // line; ending here leaves it nothing to post to.
  std::fflush(stdout);
  std::_Exit(code);
}
