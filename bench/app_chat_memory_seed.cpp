// Prepares the app's data folder for bench/app_chat_memory.sh: Zhang's phone
// and password saved as the login screen leaves them, so the app signs in by
// itself at the stand-in, and a chat with Li of 10,000 stored messages, the
// newest conversation. Usage: app_chat_memory_seed --data DIR [--messages N]
// [--api-port PORT]. With --api-port Zhang signs in at the running stand-in
// there and his session token is kept as the app keeps it: the messaging
// host takes a sign-in only with a live session. Without --data (the suite's
// smoke run) it fills a scratch folder.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSmoke.h"
#include "BuildConfig.h"
#include "ImChatStore.h"
#include "ImMessage.h"
#include "ImSeedSession.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "SessionStore.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  QString data;
  int count = benchSize(10000, 100);
  int apiPort = 0;
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--data")) data = args[i + 1];
    if (args[i] == QLatin1String("--messages")) count = args[i + 1].toInt();
    if (args[i] == QLatin1String("--api-port")) apiPort = args[i + 1].toInt();
  }
  QTemporaryDir scratch;
  if (data.isEmpty()) data = scratch.path();
  QDir().mkpath(data);
  Preferences::setDataDirectory(data);

  const QString phone = QString::fromLatin1(imseed::kZhang.phone);
  SessionStore::setSavedCredentials(phone, QString::fromLatin1(imseed::kZhang.password));
  Preferences &prefs = Preferences::standard();
  prefs.setObject(SessionStore::kTempPhone, phone);
  prefs.setObject(SessionStore::kUserInfo, QVariantMap{{"cruID", QString::fromLatin1(imseed::kZhang.cruID)}});
  // The messaging sign-in as a signed-in member's last run left it: the app's
  // client ("im") signs in by itself at launch with the saved account and
  // password, and the launch takes the silent path.
  const QString im = QStringLiteral("im.");
  prefs.setBool(im + QStringLiteral("autoLogin"), true);
  prefs.setString(im + QStringLiteral("lastAccount"), QString::fromLatin1(imseed::kZhang.cruID));
  SecureStore::setSecret(im + QStringLiteral("password"), QString::fromUtf8(BuildConfig::kImPassword));
  if (apiPort > 0) {
    const QString token = imseed::apiToken(quint16(apiPort), imseed::kZhang);
    if (token.isEmpty()) {
      std::fprintf(stderr, "no session from the stand-in at port %d\n", apiPort);
      return 1;
    }
    prefs.setObject(QStringLiteral("token"), token);
  }
  prefs.synchronize();

  auto store = ImChatStore::open(QDir(data).filePath(QStringLiteral("im/") + QString::fromLatin1(imseed::kZhang.cruID)));
  if (!store) {
    std::fprintf(stderr, "store not opened\n");
    return 1;
  }
  const QString peer = QString::fromLatin1(imseed::kLi.cruID);
  const qint64 base = QDateTime::currentMSecsSinceEpoch() - qint64(count) * 45000;
  for (int done = 0; done < count;) {
    ImMessageList batch;
    for (int i = 0; i < 2000 && done < count; ++i, ++done) {
      ImMessagePtr m = ImMessage::create(
          peer, {ImMessageBody::createWith(ImTextContent::create(
                    done % 3 ? QStringLiteral("明天上午十点在公司门口见 %1").arg(done) : QStringLiteral("好")))});
      m->setTimeMs(base + qint64(done) * 45000);
      m->setSendPhase(ImSendState::Delivered);
      batch << m;
    }
    ImMessageList fresh;
    store->insertAll(batch, &fresh);
  }
  std::printf("%d messages with %s in %s\n", count, qPrintable(peer), qPrintable(data));
  return 0;
}
