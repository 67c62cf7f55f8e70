#pragma once
// A stand-in on a temporary data folder with a plain HTTP client, and the
// SMS steps every profile or recovery route test starts with.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <httplib.h>
#include <memory>

#include "Standin.h"

class SmsRoutesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    standin = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(standin->start(0, 0));
    client = std::make_unique<httplib::Client>("127.0.0.1", standin->httpPort());
  }
  static std::string api(const char *path) { return Standin::apiPrefix() + path; }
  httplib::Result post(const char *path, const httplib::Params &params, const httplib::Headers &headers = {}) {
    return client->Post(api(path), headers, params);
  }
  QJsonObject postJson(const char *path, const httplib::Params &params, const httplib::Headers &headers = {}) {
    auto res = post(path, params, headers);
    EXPECT_TRUE(res);
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  // Asks for a code and reads it where a developer would: the admin look-up.
  std::string requestCode(const std::string &phone, const std::string &kind) {
    auto res = post("Public/GetValidateCode", {{"mobile", phone}, {"type", kind}});
    EXPECT_TRUE(res && res->body == "1");
    auto last = client->Get("/standin/lastcode?phone=" + phone);
    EXPECT_TRUE(last && last->status == 200);
    if (!last) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(last->body)).object()["code"].toString().toStdString();
  }
  static std::string b64(const std::string &code) {
    return QByteArray::fromStdString(code).toBase64().toStdString();
  }
  // A verification with the code and its header; the reply and its "vcCode".
  httplib::Result verify(const std::string &phone, const std::string &kind, const std::string &code) {
    return post("Public/Verification", {{"mobile", phone}, {"code", code}, {"type", kind}}, {{"cuserm", b64(code)}});
  }

  QTemporaryDir dir;
  std::unique_ptr<Standin> standin;
  std::unique_ptr<httplib::Client> client;
};
