// The correspondence actions on the wire: one path for all five, the full
// record of 23 parameters on a save and a send (a missing value as an empty
// text, the type as its digits, the body coded afresh), the send's state and
// date, and the reply's "Tag" read as the text of its digits.
#include <gtest/gtest.h>

#include <QSet>
#include <optional>

#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "LetterContentCoding.h"
#include "LetterRecord.h"
#include "SessionTestState.h"
#include "TestHost.h"
#include "TestSupport.h"

namespace {

const QString kWirePath = QStringLiteral("/api/ViewData/c_CorrespondenceAction");

class LetterRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionTestState::begin();
    HostConfig::setApiHost(host.baseUrl());
  }
  void TearDown() override { SessionTestState::end(); }

  // Sends one action and waits for its reply.
  template <typename Send>
  LetterActions::Reply run(Send send) {
    std::optional<LetterActions::Reply> reply;
    send([&](const LetterActions::Reply &r) { reply = r; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return reply.has_value(); }));
    return reply.value_or(LetterActions::Reply{});
  }

  static QVariantMap kept() {
    return {{"AddresseeName", "李娜"}, {"AddresseePhone", "13912345672"}, {"CRUID", "100231"},
            {"Title", "问候"},        {"content", "见字如面。"},          {"actionType", "1"},
            {"sState", "1"},          {"tType", 5},                       {"Blessing", QVariant()}};
  }

  static QVariantMap form(const TestHost::Request &r) {
    QVariantMap out;
    for (const auto &[k, v] : r.formFields) out.insert(k, v);
    return out;
  }

  TestHost host;
  ApiRequestHandle handle;
};

TEST_F(LetterRecordTest, SaveCarriesTheWholeRecordCoded) {
  host.on(kWirePath, {.body = R"({"Result":1,"Message":"","Tag":42})"});
  const LetterActions::Reply reply = run([&](auto block) {
    LetterActions::requestLetterActionWithPara(&handle, kept(), LetterActions::kSaving, block);
  });
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.tag, "42");
  ASSERT_EQ(host.requestCount(), 1);
  const TestHost::Request sent = host.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, kWirePath);
  const QVariantMap fields = form(sent);
  QStringList expected = LetterRecord::keys();
  expected << "Coding";
  EXPECT_EQ(QSet<QString>(fields.keyBegin(), fields.keyEnd()), QSet<QString>(expected.begin(), expected.end()));
  EXPECT_EQ(fields.size(), 23);
  EXPECT_EQ(fields.value("actionType"), "1");
  EXPECT_EQ(fields.value("tType"), "5");
  EXPECT_EQ(fields.value("Blessing"), "");  // missing: an empty text, never left out
  EXPECT_EQ(fields.value("ID"), "");
  EXPECT_EQ(fields.value("sendTime"), "");
  EXPECT_NE(fields.value("content"), "见字如面。");
  EXPECT_EQ(LetterContentCoding::decodedContent(fields), "见字如面。");
}

TEST_F(LetterRecordTest, SendCarriesStateDateAndTheSavedId) {
  host.on(kWirePath, {.body = R"({"Result":1,"Message":""})"});
  const QVariantMap para = LetterActions::sendParameters(kept(), "2026-12-20", "42");
  run([&](auto block) { LetterActions::requestLetterActionWithPara(&handle, para, LetterActions::kSending, block); });
  ASSERT_EQ(host.requestCount(), 1);
  const QVariantMap fields = form(host.requests().at(0));
  EXPECT_EQ(fields.size(), 23);
  EXPECT_EQ(fields.value("actionType"), "5");
  EXPECT_EQ(fields.value("sState"), "4");
  EXPECT_EQ(fields.value("sendTime"), "2026-12-20");
  EXPECT_EQ(fields.value("ID"), "42");
  EXPECT_EQ(LetterContentCoding::decodedContent(fields), "见字如面。");
}

TEST_F(LetterRecordTest, DeleteAndMarkReadCarryOnlyTheirFields) {
  host.on(kWirePath, {.body = R"({"Result":1,"Message":""})"});
  run([&](auto block) { LetterActions::deleteLetter(&handle, "42", "3", block); });
  run([&](auto block) { LetterActions::markRead(&handle, "43", "2", block); });
  ASSERT_EQ(host.requestCount(), 2);
  EXPECT_EQ(form(host.requests().at(0)), (QVariantMap{{"actionType", "3"}, {"ID", "42"}, {"k_", "3"}}));
  EXPECT_EQ(form(host.requests().at(1)), (QVariantMap{{"actionType", "4"}, {"ID", "43"}, {"sState", "2"}}));
}

TEST_F(LetterRecordTest, RepliesReadAsTheServerMeansThem) {
  struct Case {
    const char *body;
    int status;
    bool ok;
    const char *tag;
  };
  const Case cases[] = {
      {R"({"Result":1,"Tag":"77"})", 200, true, "77"},
      {R"({"Result":1,"Tag":9007199254740})", 200, true, "9007199254740"},
      {R"({"Result":0,"Message":"失败"})", 200, false, ""},
      {R"({"Result":1,"Tag":null})", 200, true, ""},
      {"not json", 200, false, ""},
      {"", 500, false, ""},
  };
  for (const Case &c : cases) {
    host.on(kWirePath, {.status = c.status, .body = c.body});
    const LetterActions::Reply reply = run([&](auto block) {
      LetterActions::requestLetterActionWithPara(&handle, kept(), LetterActions::kSaving, block);
    });
    EXPECT_EQ(reply.ok, c.ok) << c.body;
    EXPECT_EQ(reply.tag, QString::fromLatin1(c.tag)) << c.body;
  }
}

TEST(LetterTypeCodesTest, NamesAndCodes) {
  EXPECT_EQ(LetterRecord::typeNames(), (QStringList{"通用", "亲情", "友情", "爱情"}));
  EXPECT_EQ(LetterRecord::tTypeForRow(0), 1);
  EXPECT_EQ(LetterRecord::tTypeForRow(3), 5);
  EXPECT_EQ(LetterRecord::typeName(4), "爱情");
  EXPECT_EQ(LetterRecord::typeName("5"), "爱情");
  EXPECT_EQ(LetterRecord::typeName(7), "");
  EXPECT_EQ(LetterRecord::selectedRowForTypeName("爱情"), 4);
  EXPECT_EQ(LetterRecord::selectedRowForTypeName("友情"), 2);
  // Every type has its letter paper, and an unknown one the plain paper.
  for (const char *paper : {"通用", "亲情", "友情", "爱情", "zhongqing", "beijin"}) {
    const QImage img = ui::Image::named(QString::fromUtf8(paper), QSize(64, 112));
    ASSERT_FALSE(img.isNull()) << paper;
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << paper;  // drawn, not blank
  }
}

}  // namespace
