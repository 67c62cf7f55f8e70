#pragma once
// A stand-in seeded with two members and a real sign-in for each, for the
// routes that act only for the member of the session token.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>
#include <httplib.h>
#include <memory>
#include <optional>

#include "Standin.h"
#include "StandinToken.h"
#include "StandinSeed.h"

class SignedInRoutes : public ::testing::Test {
 protected:
  static constexpr const char *kZhang = "100231";
  static constexpr const char *kLi = "1002417";

  void SetUp() override {
    host = StandinSeed::start(fixtures, state.path(), seededMembers());
    ASSERT_TRUE(host);
    zhangToken = signIn("13800138001", "zhangwei123");
    liToken = signIn("13912345672", "lina888888");
    ASSERT_FALSE(zhangToken.empty());
    ASSERT_FALSE(liToken.empty());
  }

  // 张伟 and 李娜; a suite that needs more members adds them.
  virtual QJsonArray seededMembers() const {
    QJsonArray members;
    members.append(QJsonObject{{"phone", "13800138001"},
                               {"password", "zhangwei123"},
                               {"record", QJsonObject{{"cruID", kZhang}, {"yl3", "张伟"}, {"isOver", 1},
                                                      {"currentIntegral", 1280}, {"currentLevel", "5"},
                                                      {"currentTitle", "诚信之星"}}}});
    members.append(QJsonObject{{"phone", "13912345672"},
                               {"password", "lina888888"},
                               {"record", QJsonObject{{"cruID", kLi}, {"yl3", "<b>李娜</b>"}, {"isOver", 1},
                                                      {"currentIntegral", 860}}}});
    return members;
  }

  // A sign-in as the app codes it; the session token it hands out.
  std::string signIn(const char *phone, const char *password) {
    return standinlogin::sessionToken(host->httpPort(), phone, password);
  }

  // A reply is waited for as long as a loaded machine takes to give it (the
  // library's own read time-out is 5 s): the test waits for the answer, never
  // for a time.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", host->httpPort());
    c.set_read_timeout(60, 0);
    c.set_write_timeout(60, 0);
    return c;
  }

  // A form POST under the API host with the session token (none when empty).
  QJsonObject post(const std::string &path, const httplib::Params &form, const std::string &token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    httplib::Result res = client().Post(Standin::apiPrefix() + path, headers, form);
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << path;
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }

  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
  std::string zhangToken, liToken;
};
