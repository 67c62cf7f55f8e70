// Calls between real clients through the stand-in messaging host: ringing,
// answering, media both ways with the figures, mute, every way a call ends,
// and what the host refuses.
#include "AudioDevices.h"
#include "ImCallListener.h"
#include "ImCallMedia.h"
#include "ImCallService.h"
#include "ImHub.h"
#include "ImMessagingFixture.h"
#include "ImTransport.h"
#include "ImVideoView.h"
#include "TestSupport.h"
#include <QBuffer>
#include <QtMath>

namespace {

struct CallLog : ImCallListener {
  QStringList events;  // "phase:reason" and ":error" when one came
  QList<ImCallSession> sessions;
  void onCallStateChanged(const ImCallSession &s, int reason, const ImError &e) override {
    events << QStringLiteral("%1:%2%3").arg(s.callPhase).arg(reason).arg(e.isError() ? QStringLiteral(":error") : QString());
    sessions << s;
  }
  QString last() const { return events.value(events.size() - 1); }
};

// A 440 Hz tone, one second at 8 kHz.
QVector<qint16> callTestTone() {
  QVector<qint16> s(8000);
  for (int i = 0; i < s.size(); ++i) s[i] = qint16(8000 * qSin(2 * M_PI * 440 * i / 8000.0));
  return s;
}

// A turned planar frame of a 352 x 288 camera whose luma is all `level`.
QByteArray callTestFrame(uchar level) {
  QByteArray f(352 * 288 * 3 / 2, char(128));
  std::fill(f.begin(), f.begin() + 352 * 288, char(level));
  return f;
}

class ImCall : public ImMessagingSuite {
 protected:
  void SetUp() override {
    ImMessagingSuite::SetUp();
    speakerLog = std::make_shared<SimulatedSpeakerLog>();
    AudioDevices::setMicrophoneFactory([] { return std::make_unique<SimulatedMicrophone>(callTestTone()); });
    AudioDevices::setSpeakerFactory([log = speakerLog] { return std::make_unique<SimulatedSpeaker>(log); });
  }
  void TearDown() override {
    for (auto &c : clients)
      for (auto &l : callLogs) c->callService().detachListener(l.get());
    AudioDevices::setMicrophoneFactory({});
    AudioDevices::setSpeakerFactory({});
    callLogs.clear();
    ImMessagingSuite::TearDown();
  }
  ImClient &caller(const imseed::Member &m, CallLog **log) {
    ImClient &c = signedIn(m);
    callLogs.push_back(std::make_unique<CallLog>());
    c.callService().attachListener(callLogs.back().get());
    *log = callLogs.back().get();
    return c;
  }
  // a calls b, b's phone rings, b answers: both hear "accepted".
  QString connect(ImClient &a, CallLog *aLog, ImClient &b, CallLog *bLog, int kind) {
    ImError error;
    const ImCallSession s = kind == ImCallType::Video ? a.callService().startVideoCall(imseed::kLi.cruID, 50, &error)
                                                      : a.callService().startVoiceCall(imseed::kLi.cruID, 50, &error);
    EXPECT_FALSE(error.isError());
    EXPECT_TRUE(waitFor([&] { return bLog->events.contains("5:0") && aLog->events.contains("5:0"); }));
    EXPECT_EQ(bLog->sessions.value(0).peer, imseed::kZhang.cruID);
    EXPECT_EQ(bLog->sessions.value(0).callKind, kind);
    EXPECT_EQ(bLog->sessions.value(0).callId, s.callId);
    EXPECT_FALSE(b.callService().answerCall(s.callId).isError());
    EXPECT_TRUE(waitFor([&] { return bLog->events.contains("6:0") && aLog->events.contains("6:0"); }));
    return s.callId;
  }
  std::shared_ptr<SimulatedSpeakerLog> speakerLog;
  std::vector<std::unique_ptr<CallLog>> callLogs;
};

TEST_F(ImCall, VideoCallCarriesVoiceAndPicturesInOrderAndMuteStopsTheVoice) {
  CallLog *aLog, *bLog;
  ImClient &a = caller(imseed::kZhang, &aLog);
  ImClient &b = caller(imseed::kLi, &bLog);
  const QString id = connect(a, aLog, b, bLog, ImCallType::Video);
  ImVideoView view;
  b.callService().currentSession().setRemoteVideoView(&view);

  // Ten camera frames, each a different grey, arrive in order as upright pictures.
  for (int i = 0; i < 10; ++i) {
    const QByteArray f = callTestFrame(uchar(40 + 20 * i));
    a.callService().pushPreviewFrame(reinterpret_cast<const uchar *>(f.constData()), 352, 288);
    ASSERT_TRUE(waitFor([&] { return b.callService().counters().videoReceived == i + 1; }));
    // Video-range luma L shows as grey (L - 16) x 255 / 219.
    EXPECT_NEAR(qGray(view.lastFrame().pixel(100, 100)), std::min(255, (20 * i + 24) * 255 / 219), 4);
  }
  EXPECT_EQ(view.framesShown(), 10);
  EXPECT_EQ(b.callService().videoWidth(), 288);
  EXPECT_EQ(b.callService().videoHeight(), 352);
  EXPECT_EQ(b.callService().videoLostPackets(), 0);
  EXPECT_EQ(b.callService().videoFrameRate(), 10);
  EXPECT_GT(b.callService().remoteVideoBitrate(), 0);
  EXPECT_GT(a.callService().localVideoBitrate(), 0);
  EXPECT_EQ(a.callService().videoFrameRate(), 0);  // nothing came back

  // One second of voice each way: 50 frames of 20 ms, none lost, and played.
  clock->advance(1.0);
  ASSERT_TRUE(waitFor([&] { return b.callService().counters().audioReceived == 50 && a.callService().counters().audioReceived == 50; }));
  EXPECT_EQ(b.callService().counters().audioLost, 0);
  // The speaker takes what arrived at its own pace; the short queue drops what it could not take.
  clock->advance(0.5);
  const QVector<qint16> played = speakerLog->samples();
  ASSERT_GE(played.size(), 160);
  EXPECT_LE(played.size(), 50 * 160);
  double energy = 0;
  for (qint16 v : played) energy += double(v) * v;
  EXPECT_GT(std::sqrt(energy / played.size()), 1000);  // the tone, not silence

  // Muted, the caller sends nothing more while the callee still talks.
  ASSERT_FALSE(a.callService().setCallMuted(id, true).isError());
  const qint64 sentBefore = a.callService().counters().audioSent;
  clock->advance(1.0);
  EXPECT_EQ(a.callService().counters().audioSent, sentBefore);
  EXPECT_EQ(b.callService().counters().audioSent, 125);
  ASSERT_FALSE(a.callService().setCallMuted(id, false).isError());
  clock->advance(0.2);
  EXPECT_EQ(a.callService().counters().audioSent, sentBefore + 10);

  // The caller hangs up: both sides end with reason 3 and the host forgets the call.
  ASSERT_FALSE(a.callService().endCall(id, ImCallEndReason::Hangup).isError());
  ASSERT_TRUE(waitFor([&] { return aLog->last() == "0:3" && bLog->last() == "0:3"; }));
  EXPECT_EQ(standin->hub().activeCalls(), 0);
  EXPECT_TRUE(a.callService().currentSession().isNull());
  EXPECT_EQ(a.callService().endCall(id, 3).code(), ImError::CallNotFound);
  // Frames after the end go nowhere.
  const QByteArray f = callTestFrame(200);
  a.callService().pushPreviewFrame(reinterpret_cast<const uchar *>(f.constData()), 352, 288);
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(view.framesShown(), 10);
}

TEST_F(ImCall, EveryWayACallEndsReachesBothSidesWithItsReason) {
  CallLog *aLog, *bLog, *cLog;
  ImClient &a = caller(imseed::kZhang, &aLog);
  ImClient &b = caller(imseed::kLi, &bLog);
  ImClient &c = caller(imseed::kWang, &cLog);

  // Nobody answers in 50 seconds.
  ImCallSession s = a.callService().startVoiceCall(imseed::kLi.cruID, 50);
  // Each side hears the ringing over its own link, in no set order.
  ASSERT_TRUE(waitFor([&] { return bLog->last() == "5:0" && aLog->last() == "5:0"; }))
      << aLog->last().toStdString() << " " << bLog->last().toStdString();
  clock->advance(49.9);
  EXPECT_EQ(aLog->last(), "5:0");
  clock->advance(0.2);
  ASSERT_TRUE(waitFor([&] { return aLog->last() == "0:2" && bLog->last() == "0:2"; }));

  // The callee rejects.
  s = a.callService().startVoiceCall(imseed::kLi.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return bLog->events.count("5:0") == 2; }));
  ASSERT_FALSE(b.callService().endCall(s.callId, ImCallEndReason::Reject).isError());
  ASSERT_TRUE(waitFor([&] { return aLog->last() == "0:4" && bLog->last() == "0:4"; }));

  // The caller cancels while it rings.
  s = a.callService().startVideoCall(imseed::kLi.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return bLog->events.count("5:0") == 3; }));
  ASSERT_FALSE(a.callService().endCall(s.callId, ImCallEndReason::Hangup).isError());
  ASSERT_TRUE(waitFor([&] { return bLog->last() == "0:3"; }));

  // Busy: b talks with c, a calls b.
  const ImCallSession cb = c.callService().startVoiceCall(imseed::kLi.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return bLog->events.count("5:0") == 4; }));
  ASSERT_FALSE(b.callService().answerCall(cb.callId).isError());
  ASSERT_TRUE(waitFor([&] { return cLog->last() == "6:0"; }));
  a.callService().startVoiceCall(imseed::kLi.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return aLog->last() == "0:5"; }));
  // The callee's connection goes: the other side ends with a failure.
  b.chatService().suspend();
  ASSERT_TRUE(waitFor([&] { return cLog->last() == "0:6"; }));
  EXPECT_EQ(bLog->last(), "0:6:error");

  // An offline member.
  a.callService().startVoiceCall(imseed::kLiu.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return aLog->last() == "0:1"; }));
  EXPECT_EQ(standin->hub().activeCalls(), 0);
}

TEST_F(ImCall, ImmediateRefusals) {
  CallLog *aLog;
  ImClient &a = caller(imseed::kZhang, &aLog);
  struct Case {
    const char *peer;
    ImError::Code code;
  } cases[] = {{"100231", ImError::InvalidArgument}, {"", ImError::InvalidArgument}, {"a b", ImError::InvalidArgument}};
  for (const Case &c : cases) {
    ImError e;
    EXPECT_TRUE(a.callService().startVoiceCall(c.peer, 50, &e).isNull()) << c.peer;
    EXPECT_EQ(e.code(), c.code) << c.peer;
  }
  // An unknown member: the host refuses, the call fails.
  ImError e;
  const ImCallSession s = a.callService().startVoiceCall("999999", 50, &e);
  EXPECT_FALSE(e.isError());
  ASSERT_TRUE(waitFor([&] { return aLog->last() == "0:6:error"; }));
  // One call at a time.
  const ImCallSession first = a.callService().startVoiceCall(imseed::kLiu.cruID, 50);
  a.callService().startVoiceCall(imseed::kLi.cruID, 50, &e);
  EXPECT_EQ(e.code(), ImError::InCall);
  EXPECT_EQ(a.callService().answerCall(first.callId).code(), ImError::CallNotFound);  // a caller does not answer
  EXPECT_EQ(a.callService().endCall(first.callId + "x", 3).code(), ImError::CallNotFound);
  EXPECT_EQ(a.callService().setCallMuted("other", true).code(), ImError::CallNotFound);
  ASSERT_TRUE(waitFor([&] { return aLog->last() == "0:1"; }));
  // Signed out, nothing is placed.
  a.chatService().signOut(false);
  a.callService().startVoiceCall(imseed::kLi.cruID, 50, &e);
  EXPECT_EQ(e.code(), ImError::NotLoggedIn);
}

TEST_F(ImCall, HostRelaysMediaOnlyBetweenThePartiesAndLossIsCountedBySequence) {
  CallLog *aLog, *bLog, *cLog;
  ImClient &a = caller(imseed::kZhang, &aLog);
  ImClient &b = caller(imseed::kLi, &bLog);
  ImClient &c = caller(imseed::kWang, &cLog);
  const QString id = connect(a, aLog, b, bLog, ImCallType::Video);
  QImage picture(288, 352, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG");
  auto frame = [&](quint32 seq) {
    ImCallMedia::Packet p;
    p.kind = ImCallMedia::Kind::Video;
    p.callId = id;
    p.seq = seq;
    p.width = 288;
    p.height = 352;
    p.payload = jpeg;
    return ImCallMedia::encode(p);
  };
  const qint64 refusedBefore = standin->hub().refusedMediaFrames();
  // A third member's socket with the call's id: refused.
  c.chatService().transport().sendBinary(frame(0));
  // The caller's own frames with a gap of two.
  for (quint32 seq : {0u, 1u, 4u, 3u}) a.chatService().transport().sendBinary(frame(seq));
  // The third member's link is read in its own turn, before or after the others'.
  ASSERT_TRUE(waitFor([&] {
    return standin->hub().relayedMediaFrames() >= 4 && b.callService().counters().videoReceived == 3 &&
           standin->hub().refusedMediaFrames() > refusedBefore;
  }));
  EXPECT_EQ(standin->hub().refusedMediaFrames(), refusedBefore + 1);
  EXPECT_EQ(b.callService().videoLostPackets(), 2);  // 2 and 3 (3 came late and was dropped)
  EXPECT_EQ(c.callService().counters().videoReceived, 0);
  a.callService().endCall(id, ImCallEndReason::Hangup);
  ASSERT_TRUE(waitFor([&] { return bLog->last() == "0:3"; }));
  // After the end even a party's frames are refused.
  a.chatService().transport().sendBinary(frame(5));
  ASSERT_TRUE(waitFor([&] { return standin->hub().refusedMediaFrames() == refusedBefore + 2; }));
}

TEST(ImCallMediaFrames, MalformedFramesAreRefusedWhole) {
  ImCallMedia::Packet p;
  p.kind = ImCallMedia::Kind::Video;
  p.callId = "abc-123";
  p.seq = 7;
  p.sentMs = 1'700'000'000'123;
  p.width = 288;
  p.height = 352;
  p.payload = "JPEGDATA";
  const QByteArray good = ImCallMedia::encode(p);
  const auto back = ImCallMedia::decode(good);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->callId, "abc-123");
  EXPECT_EQ(back->seq, 7u);
  EXPECT_EQ(back->sentMs, 1'700'000'000'123);
  EXPECT_EQ(back->width, 288);
  EXPECT_EQ(back->payload, "JPEGDATA");
  const QByteArray bad[] = {QByteArray(), QByteArray(1, '\x01'), QByteArray("\x03\x01" "a") + QByteArray(20, 0),
                            QByteArray("\x01\x00", 2) + QByteArray(20, 0), QByteArray("\x01\x41") + QByteArray(20, 0),
                            good.left(good.size() - 8), good.left(2 + 7 + 12 + 2)};
  for (const QByteArray &b : bad) EXPECT_FALSE(ImCallMedia::decode(b)) << b.toHex().toStdString();
  // Pictures only from whole frames of possible sizes.
  const QByteArray f(352 * 288 * 3 / 2, 'x');
  EXPECT_EQ(ImCallMedia::imageFromTurnedPlanar(reinterpret_cast<const uchar *>(f.constData()), f.size(), 352, 288).size(),
            QSize(288, 352));
  EXPECT_TRUE(ImCallMedia::imageFromTurnedPlanar(reinterpret_cast<const uchar *>(f.constData()), f.size() - 1, 352, 288).isNull());
  EXPECT_TRUE(ImCallMedia::imageFromTurnedPlanar(reinterpret_cast<const uchar *>(f.constData()), f.size(), 351, 288).isNull());
  // An upright frame keeps its width and height.
  EXPECT_EQ(ImCallMedia::imageFromPlanar(reinterpret_cast<const uchar *>(f.constData()), f.size(), 352, 288).size(),
            QSize(352, 288));
  EXPECT_TRUE(ImCallMedia::imageFromPlanar(reinterpret_cast<const uchar *>(f.constData()), f.size() - 1, 352, 288).isNull());
  EXPECT_TRUE(ImCallMedia::imageFromPlanar(reinterpret_cast<const uchar *>(f.constData()), f.size(), 352, 287).isNull());
  // AMR: a 12.2 frame round trip; anything else is no frame.
  ImCallMedia::AmrEncoder enc;
  ImCallMedia::AmrDecoder dec;
  const QVector<qint16> tone = callTestTone();
  const QByteArray amr = enc.encode(tone.constData());
  EXPECT_EQ(amr.size(), ImCallMedia::kAmrFrameBytes);
  EXPECT_EQ(dec.decode(amr).size(), 160);
  EXPECT_TRUE(dec.decode(amr.left(31)).isEmpty());
  EXPECT_TRUE(dec.decode(QByteArray(32, '\x04')).isEmpty());
}

}  // namespace
