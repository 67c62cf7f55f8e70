// The messaging host's attachment uploads keep the image host's bounds: an
// account holds a bounded number of tickets and what they store is judged
// before it is written, so one account's tickets hold no more than its share
// while another member's voice message and picture go through; what a
// message names holds no room; a ticket ends with the session that asked it;
// an attachment no message names within an hour is swept.
#include "AccountRoutes.h"
#include "ImHub.h"
#include "ImMessagingFixture.h"
#include "ImRawPeer.h"
#include "UnnamedUploads.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <httplib.h>

namespace {

class ImUploadBounds : public ImMessagingSuite {
 protected:
  void TearDown() override {
    unnameduploads::setBounds({});
    ImMessagingSuite::TearDown();
  }
  // A ticket's upload path ("/im/upload/<ticket>"); "" when refused.
  static QString ticketOn(RawPeer &peer, qint64 bytes) {
    const QJsonObject reply = peer.request({{"op", "upload"}, {"bytes", bytes}});
    return QUrl(reply.value("uploadUrl").toString()).path();
  }
  // The upload's status and the name its file took ("" when refused).
  static std::pair<int, QString> upload(const QString &path, const QByteArray &bytes) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    http.set_read_timeout(60, 0);
    const auto res = http.Post(path.toStdString(), bytes.toStdString(), "application/octet-stream");
    if (!res) return {-1, QString()};
    const QString url = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("url").toString();
    return {res->status, QUrl(url).fileName()};
  }
  static qint64 bytesOnDisk(const QStringList &names) {
    qint64 total = 0;
    for (const QString &name : names) total += QFileInfo(QDir(standin->hub().fileDirectory()).filePath(name)).size();
    return total;
  }
  static int served(const QString &name) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const auto res = http.Get(("/im/files/" + name).toStdString());
    return res ? res->status : -1;
  }
  static QJsonObject fileMessage(const QString &id, const QString &to, const QString &name) {
    return {{"op", "msg"}, {"id", id}, {"to", to}, {"chatType", 0},
            {"body", QJsonObject{{"kind", 6}, {"name", "a.bin"}, {"bytes", 3}, {"url", standin->hub().fileUrl(name)}}},
            {"ext", QJsonObject{}}};
  }
};

QString imUploadBoundsFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
  QFile f(dir.filePath(name));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return f.fileName();
}

// 王芳's script asks 120 tickets of 64 KB at once and then uploads to each,
// as an account did to store 3,000 MB: he holds 50 tickets at most (the
// oldest give way), the host holds 1 MB of unnamed uploads here, and his own
// oldest give way, so what his tickets stored stays within it. Beside him, 张伟's voice message and picture reach
// 李娜 whole, and he still uploads afterwards within the same bound.
TEST_F(ImUploadBounds, OneAccountsTicketsHoldNoMoreThanItsShareWhileAMembersVoiceAndPictureGoThrough) {
  constexpr qint64 kTotal = 1024 * 1024;
  unnameduploads::setBounds({50, kTotal, kTotal});
  RawPeer script(standin->wsPort());
  ASSERT_TRUE(script.login(imseed::kWang.cruID, kImPw, imseed::apiToken(standin->httpPort(), imseed::kWang))
                  .value("ok")
                  .toBool());
  const QByteArray chunk(64 * 1024, 'x');
  QStringList tickets;
  for (int i = 0; i < 120; ++i) tickets << ticketOn(script, chunk.size());
  ASSERT_EQ(tickets.count(QString()), 0) << "every ticket is given, his oldest ones going";
  QStringList stored;
  int refused = 0;
  for (const QString &t : tickets) {
    const auto [status, name] = upload(t, chunk);
    if (status == 200) stored << name;
    else refused += status == 403;
  }
  EXPECT_EQ(refused, 120 - unnameduploads::bounds().perMember);
  EXPECT_EQ(stored.size(), unnameduploads::bounds().perMember);
  EXPECT_LE(bytesOnDisk(stored), kTotal) << stored.size() << " uploads kept";

  QTemporaryDir files;
  ImEventLog *zLog = nullptr, *lLog = nullptr;
  ImClient &zhang = signedIn(imseed::kZhang, &zLog);
  ImClient &li = signedIn(imseed::kLi, &lLog);
  const QByteArray amr = QByteArray("#!AMR\n") + QByteArray(20000, '\x3c');
  QImage picture(640, 480, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const ImMessageBody bodies[] = {
      ImMessageBody::createWith(ImVoiceContent::fromPath(imUploadBoundsFile(files, "clip.amr", amr), "audio", 6)),
      ImMessageBody::createWithImage(ImImageContent::fromImage(picture, "image")),
  };
  for (const ImMessageBody &body : bodies) {
    const ImMessagePtr sent = sendAndWait(zhang, imseed::kLi.cruID, body);
    ASSERT_EQ(sent->sendPhase(), ImSendState::Delivered) << int(body.bodyKind);
    ImMessagePtr got;
    ASSERT_TRUE(waitFor([&] {
      for (const ImMessagePtr &m : lLog->received)
        if (m->msgId() == sent->msgId()) got = m;
      return got != nullptr;
    })) << "李娜 received the message";
    bool done = false;
    ImError error;
    li.chatService().downloadAttachmentAsync(got, {}, [&](const ImMessagePtr &, const ImError &e) {
      error = e;
      done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; })) << "李娜's download answered";
    EXPECT_FALSE(error.isError()) << error.description().toStdString();
    QFile file(got->firstBody().localFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), QFileInfo(sent->firstBody().localFile).size());
  }

  // His script goes on: the member's named files stay, his own stay bounded.
  for (int i = 0; i < 40; ++i) {
    const auto [status, name] = upload(ticketOn(script, chunk.size()), chunk);
    ASSERT_EQ(status, 200) << i;
    stored << name;
  }
  EXPECT_LE(bytesOnDisk(stored), kTotal);
  for (const ImMessagePtr &m : zLog->sent) EXPECT_EQ(served(QUrl(m->firstBody().remoteUrl).fileName()), 200);
}

// A ticket asked with a session ends with it, whichever way it ends; a
// replaced session's ticket still serves what was under way until its grace
// ends. Before, a ticket taken with a stolen session uploaded for its ten
// minutes after the member changed his password.
TEST_F(ImUploadBounds, ATicketIsRefusedOnceItsSessionHasEnded) {
  struct Case {
    const char *name;
    std::function<void(RawPeer &link, const QString &token)> end;
    bool serves;
  };
  StandinStore &store = standin->store();
  const QString member = QString::fromLatin1(imseed::kLiu.cruID);
  const Case cases[] = {
      {"signed out", [](RawPeer &link, const QString &) {
         EXPECT_TRUE(link.request({{"op", "logout"}, {"unbindPush", true}}).value("ok").toBool());
       }, false},
      {"password changed", [&](RawPeer &, const QString &) { AccountRoutes::revokeTokensOf(store, member); }, false},
      {"replaced, the new session used", [&](RawPeer &, const QString &token) {
         const QString renewed = AccountRoutes::openSession(store, member, token);
         EXPECT_EQ(AccountRoutes::memberForToken(store, renewed), member);
       }, false},
      {"replaced, its grace not over", [&](RawPeer &, const QString &token) {
         EXPECT_FALSE(AccountRoutes::openSession(store, member, token).isEmpty());
       }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString token = imseed::apiToken(standin->httpPort(), imseed::kLiu);
    RawPeer link(standin->wsPort());
    ASSERT_TRUE(link.login(member, kImPw, token).value("ok").toBool());
    const QString ticket = ticketOn(link, 3);
    ASSERT_FALSE(ticket.isEmpty());
    c.end(link, token);
    const auto [status, name] = upload(ticket, "abc");
    EXPECT_EQ(status, c.serves ? 200 : 403);
    EXPECT_EQ(name.isEmpty(), !c.serves);
  }
}

// What a message names holds no room: 王芳's unnamed file of 128 KB came
// eleven minutes ago (past her floor) and the host holds 192 KB of unnamed
// uploads here; 张伟 sends three files of 64 KB, each named by a message
// before the next, and each leaves his unnamed uploads, so hers is kept.
// Counted as his until someone looked, his named ones made hers give way.
TEST_F(ImUploadBounds, AttachmentsAMessageNamesHoldNoRoom) {
  unnameduploads::setBounds({50, 3 * 64 * 1024, 3 * 64 * 1024});
  RawPeer wang(standin->wsPort());
  ASSERT_TRUE(wang.login(imseed::kWang.cruID, kImPw, imseed::apiToken(standin->httpPort(), imseed::kWang)).value("ok").toBool());
  RawPeer zhang(standin->wsPort());
  ASSERT_TRUE(zhang.login(imseed::kZhang.cruID, kImPw, imseed::apiToken(standin->httpPort(), imseed::kZhang)).value("ok").toBool());
  // What earlier cases left unnamed is swept at her upload.
  clock->advance(2 * 3600);
  const QString hers = upload(ticketOn(wang, 128 * 1024), QByteArray(128 * 1024, 'w')).second;
  ASSERT_FALSE(hers.isEmpty());
  clock->advance(11 * 60);
  const QString member = QString::fromLatin1(imseed::kZhang.cruID);
  for (int i = 0; i < 3; ++i) {
    const QString his = upload(ticketOn(zhang, 64 * 1024), QByteArray(64 * 1024, 'z')).second;
    ASSERT_FALSE(his.isEmpty()) << i;
    EXPECT_TRUE(zhang.request(fileMessage(QStringLiteral("named-%1").arg(i), imseed::kLi.cruID, his)).value("ok").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return !standin->store().document("unnamed_uploads").value(member).toObject().contains(his);
    })) << "his file " << i << " left his unnamed uploads";
  }
  EXPECT_EQ(served(hers), 200);
}

// 李娜 uploads two files and names one in a message: an hour later (by the
// host's clock) the other is gone, and a message naming it is refused; the
// named one stays.
TEST_F(ImUploadBounds, AnAttachmentNoMessageNamesIsSweptAfterItsHour) {
  RawPeer li(standin->wsPort());
  ASSERT_TRUE(li.login(imseed::kLi.cruID, kImPw, imseed::apiToken(standin->httpPort(), imseed::kLi)).value("ok").toBool());
  const QString named = upload(ticketOn(li, 3), "abc").second;
  const QString unnamed = upload(ticketOn(li, 3), "def").second;
  ASSERT_FALSE(named.isEmpty());
  ASSERT_FALSE(unnamed.isEmpty());
  EXPECT_TRUE(li.request(fileMessage("sweep-named", imseed::kZhang.cruID, named)).value("ok").toBool());

  clock->advance(59 * 60);
  ASSERT_FALSE(upload(ticketOn(li, 3), "ghi").second.isEmpty());  // sweeps
  EXPECT_EQ(served(unnamed), 200) << "within its hour";
  clock->advance(2 * 60);
  ASSERT_FALSE(upload(ticketOn(li, 3), "jkl").second.isEmpty());  // sweeps
  EXPECT_EQ(served(unnamed), 404);
  EXPECT_EQ(served(named), 200);
  const QJsonObject refused = li.request(fileMessage("sweep-unnamed", imseed::kZhang.cruID, unnamed));
  EXPECT_FALSE(refused.value("ok").toBool());
  EXPECT_EQ(refused.value("code").toString(), "badRequest");
}

}  // namespace
