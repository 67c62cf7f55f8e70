#pragma once
// The image host's uploads against a stand-in with two signed-in members
// and the host's clock in the test's hand.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>
#include <memory>

#include "Clock.h"
#include "SecurityUtil.h"
#include "SignedInRoutes.h"
#include "Standin.h"
#include "TestImages.h"

inline constexpr const char *kUploadLetterCoding = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";

// A letter body coded as the app codes it (start 3 of kUploadLetterCoding).
inline std::string uploadLetterBody(const QString &body) {
  const QString key = QString::fromLatin1(kUploadLetterCoding).mid(3, 16);
  QString iv;
  for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
  return SecurityUtil::encryptAESData(body, key, iv).value().toStdString();
}

inline QByteArray pngBase64Lines(const QImage &img) { return TestImages::base64Lines(TestImages::pngOf(img)); }

inline std::string form(const QList<QPair<QString, QByteArray>> &fields) {
  QByteArray body;
  for (const auto &[k, v] : fields) {
    body += '&' + k.toUtf8().toPercentEncoding() + '=' + v.toPercentEncoding();
  }
  return body.mid(1).toStdString();
}

class UploadRoutesTest : public SignedInRoutes {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
    Clock::install(clock);
    SignedInRoutes::SetUp();
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }
  // An upload as the app sends it, with the member's session (none when empty).
  QJsonObject upload(const std::string &body, const std::string &token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    auto res = client().Post(Standin::imagePrefix() + "home/Upload", headers, body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }
  // One picture (a small one by default); its entry "uploads/<id>.jpg#w#h".
  QString uploadOne(const std::string &token, const QImage &picture = {}) {
    QImage img = picture;
    if (img.isNull()) {
      img = QImage(30, 20, QImage::Format_RGB32);
      img.fill(qRgb(40, 90, 200));
    }
    const QJsonObject reply = upload(form({{"imgs", pngBase64Lines(img)}, {"type", "7"}}), token);
    EXPECT_EQ(reply["Result"].toInt(), 1) << QJsonDocument(reply).toJson().toStdString();
    return reply["path"].toString().section(',', 0, 0);
  }
  int served(const QString &entry) {
    auto res = client().Get(Standin::imagePrefix() + entry.section('#', 0, 0).toStdString());
    return res ? res->status : -1;
  }
  QStringList uploadFiles() const {
    return QDir(QDir(state.path()).filePath("uploads")).entryList(QDir::Files | QDir::NoDotAndDotDot);
  }
  std::shared_ptr<VirtualClock> clock;
};

