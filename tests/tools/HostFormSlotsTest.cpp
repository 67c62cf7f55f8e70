// How large forms take turns to be read (FormBody): one a holder (a member,
// or without a session the address block it came from), three at a time,
// those without a session sharing one turn that goes round the blocks
// waiting; and a form of more fields than any of the app's is refused before
// it is split, so a flood of them holds no turn for long.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FormBody.h"
#include "HostConnectionsFixture.h"
#include "HostProbe.h"
#include "Standin.h"
#include "TestImages.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Reads of large forms through FormBody::read, each from an address and for
// a member ("": none) of its own; a held one keeps its turn until let go,
// standing for a form that takes long to read.
class HostFormSlots : public ::testing::Test {
 protected:
  struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, letGo = false;
  };

  void TearDown() override {
    for (const auto &h : helds) letGo(h.get());
    for (auto &r : reads)
      if (r.valid()) r.wait();
  }

  Held *read(const std::string &from, const QString &member, bool hold) {
    helds.push_back(std::make_unique<Held>());
    Held *h = helds.back().get();
    if (!hold) h->letGo = true;
    reads.push_back(std::async(std::launch::async, [from, member, h] {
      httplib::Request req;
      req.remote_addr = from;
      req.headers.emplace("Content-Type", "application/x-www-form-urlencoded");
      const httplib::ContentReader reader(
          [h](httplib::ContentReceiver receive) {
            std::unique_lock<std::mutex> lock(h->mutex);
            h->entered = true;
            h->changed.notify_all();
            h->changed.wait(lock, [h] { return h->letGo; });
            return receive("a=1", 3);
          },
          [](httplib::MultipartContentHeader, httplib::ContentReceiver) { return false; });
      FormBody::Form form;
      return FormBody::read(req, reader, 1024, &form, member);
    }));
    return h;
  }
  [[nodiscard]] static bool entered(Held *h, milliseconds within) {
    std::unique_lock<std::mutex> lock(h->mutex);
    return h->changed.wait_for(lock, within, [h] { return h->entered; });
  }
  static bool entered(Held *h) {
    std::lock_guard<std::mutex> lock(h->mutex);
    return h->entered;
  }
  static void letGo(Held *h) {
    std::lock_guard<std::mutex> lock(h->mutex);
    h->letGo = true;
    h->changed.notify_all();
  }
  // Waits for a lasting state, as long as a loaded machine may take.
  bool awaitThat(const std::function<bool()> &holds) const {
    const auto until = std::chrono::steady_clock::now() + long_;
    while (!holds()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
  }
  void expectAllReadWhole() {
    for (const auto &h : helds) letGo(h.get());
    for (auto &r : reads) EXPECT_EQ(r.get(), FormBody::Outcome::Ok);
  }

  // A turn that is not given stays not given: a while shows it.
  const milliseconds aWhile{300}, long_{30000};
  std::vector<std::unique_ptr<Held>> helds;
  std::vector<std::future<FormBody::Outcome>> reads;
};

// Large forms are read one at a time a holder, and those without a session
// (on routes that need none, face search and the ID photo) share one turn:
// with a stranger's form being read from each of two blocks, a member's is
// read at once; a member's second form waits for his first, while another
// member's does not. Before, two forms of any holders took both turns and
// everyone else waited (20 s, then 503).
TEST_F(HostFormSlots, OneTurnAHolderAndStrangersShareOne) {
  Held *strangerA = read("10.1.1.1", QString(), true);
  EXPECT_TRUE(entered(strangerA, long_));
  Held *strangerB = read("10.2.2.2", QString(), true);
  Held *member = read("127.0.0.1", QStringLiteral("100231"), true);
  EXPECT_TRUE(entered(member, long_)) << "a member's form waited for strangers'";
  EXPECT_FALSE(entered(strangerB, aWhile)) << "two strangers' forms were read at once";
  Held *again = read("127.0.0.1", QStringLiteral("100231"), false);
  Held *other = read("127.0.0.1", QStringLiteral("1002417"), true);
  EXPECT_TRUE(entered(other, long_)) << "another member's form waited";
  EXPECT_FALSE(entered(again, aWhile)) << "one member's two forms were read at once";
  letGo(member);
  EXPECT_TRUE(entered(again, long_));
  letGo(strangerA);
  EXPECT_TRUE(entered(strangerB, long_));
  expectAllReadWhole();
}

// The strangers' turn goes round the blocks waiting for it: 12 forms from one
// block wait behind the one of theirs being read, then a face search from a
// second block and one from a third come. As turns free, the second block's
// is read next, then the third's, and only then the first block's next form.
// Before, whichever waiter woke first took the turn: mostly the flood's, and
// the searches waited 20 s and were refused (503).
TEST_F(HostFormSlots, TheStrangersTurnGoesRoundTheBlocksWaiting) {
  std::vector<Held *> flood;
  for (int i = 0; i < 12; ++i) flood.push_back(read("10.1.1." + std::to_string(1 + i), QString(), true));
  const auto floodEntered = [&] {
    return std::count_if(flood.begin(), flood.end(), [](Held *h) { return entered(h); });
  };
  ASSERT_TRUE(awaitThat([&] { return floodEntered() == 1; }));
  std::this_thread::sleep_for(aWhile);  // the flood's others waiting first
  Held *first = *std::find_if(flood.begin(), flood.end(), [](Held *h) { return entered(h); });
  Held *second = read("10.2.2.2", QString(), true);
  std::this_thread::sleep_for(aWhile);
  Held *third = read("10.3.3.3", QString(), true);
  EXPECT_FALSE(entered(second, aWhile)) << "two strangers' forms were read at once";

  letGo(first);
  EXPECT_TRUE(entered(second, long_)) << "the second block's search waited behind the flood";
  EXPECT_EQ(floodEntered(), 1);
  letGo(second);
  EXPECT_TRUE(entered(third, long_)) << "the third block's search waited behind the flood";
  EXPECT_EQ(floodEntered(), 1);
  letGo(third);
  EXPECT_TRUE(awaitThat([&] { return floodEntered() == 2; })) << "the flood's next form";
  expectAllReadWhole();
}

// A form's fields are counted before it is split: up to a thousand (no form
// of the app has more than a few dozen) are read, one more is refused as
// malformed, in either encoding. Before, a form of millions of empty fields
// was split whole, holding its turn for seconds.
TEST(HostFormFields, AFormOfMoreThanAThousandFieldsIsRefusedUnsplit) {
  struct Case {
    bool multipart;
    int fields;
    FormBody::Outcome outcome;
  };
  const Case cases[] = {
      {false, 1000, FormBody::Outcome::Ok},
      {false, 1001, FormBody::Outcome::Malformed},
      {true, 1000, FormBody::Outcome::Ok},
      {true, 1001, FormBody::Outcome::Malformed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.multipart ? "multipart, " : "url-encoded, ") + std::to_string(c.fields) + " fields");
    httplib::Request req;
    req.remote_addr = "10.9.9.9";
    req.headers.emplace("Content-Type",
                        c.multipart ? "multipart/form-data; boundary=x" : "application/x-www-form-urlencoded");
    std::string body;
    for (int i = 0; i < c.fields; ++i) body += (i ? "&f" : "f") + std::to_string(i) + "=1";
    const httplib::ContentReader reader(
        [&](httplib::ContentReceiver receive) { return receive(body.data(), body.size()); },
        [&](httplib::MultipartContentHeader header, httplib::ContentReceiver receive) {
          for (int i = 0; i < c.fields; ++i) {
            httplib::MultipartFormData part;
            part.name = "f" + std::to_string(i);
            if (!header(part) || !receive("1", 1)) return false;
          }
          return true;
        });
    FormBody::Form form;
    EXPECT_EQ(FormBody::read(req, reader, 1u << 20, &form, QString()), c.outcome);
    if (c.outcome == FormBody::Outcome::Ok) {
      EXPECT_EQ(form.values.size(), c.fields);
      EXPECT_EQ(form.text(QStringLiteral("f999")), QStringLiteral("1"));
    }
  }
}

// Twelve senders from one block send forms of two million empty fields
// (6 MB) without a session to face search, over and over, while someone from
// another block searches by face, four times in turn: each search gets the
// answer it gets with nobody else sending, and the flood's forms are refused
// ("图片识别失败") without being split. Before, each of them was split in the
// strangers' one turn, whichever waiting form woke first took it, and a
// search waited behind 3 to 36 of them (with 15 MB forms, answered 503 after
// 20 s in 3 of 4 tries).
class HostFormFlood : public HostConnectionsFixture {
 protected:
  struct Answer {
    int status = 0;
    std::string body;
    int result = 0;
  };
  // From any thread: the connection is its own, closed here.
  Answer faceSearch(const char *from, const std::string &form) {
    Answer a;
    const int fd = hostprobe::connectFrom(standin->httpPort(), from, 60000);
    if (fd < 0) return a;
    const bool sent = sendAll(fd, "POST " + Standin::apiPrefix() +
                                      "API/FaceShiBie1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                      "application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: " +
                                      std::to_string(form.size()) + "\r\n\r\n" + form);
    const std::string bytes = sent ? hostConnectionsReadToEnd(fd, seconds(60)).bytes : std::string();
    ::close(fd);
    if (bytes.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(bytes.c_str() + 9);
    const size_t end = bytes.find("\r\n\r\n");
    if (end != std::string::npos) a.body = bytes.substr(end + 4);
    a.result = QJsonDocument::fromJson(QByteArray::fromStdString(a.body)).object().value("Result").toInt();
    return a;
  }
};

TEST_F(HostFormFlood, AFloodOfFormsFromOneBlockLeavesAnotherBlocksFaceSearchAnswered) {
  start();
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(qRgb(40, 120, 200));
  const std::string search =
      "img=" + QByteArray(TestImages::pngOf(picture).toBase64()).toPercentEncoding().toStdString();
  const Answer alone = faceSearch("127.0.41.1", search);
  ASSERT_EQ(alone.status, 200) << alone.body;

  std::string fields;
  fields.reserve(6000000);
  for (int i = 0; i < 2000000; ++i) fields += "a=&";
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0}, split{0};  // the flood's forms: refused as such, or split and found without a picture
  std::vector<std::thread> senders;
  for (int i = 0; i < 12; ++i) {
    senders.emplace_back([&, i] {
      const std::string from = "127.0.40." + std::to_string(1 + i);
      while (!stop) {
        const Answer a = faceSearch(from.c_str(), fields);
        if (a.status == 200 && a.result == -200) ++refused;
        if (a.status == 200 && a.result == -201) ++split;
        std::this_thread::sleep_for(milliseconds(20));
      }
    });
  }
  EXPECT_TRUE(hostConnectionsAwait([&] { return refused + split >= 12; })) << "the flood's forms answered";

  std::vector<Answer> during;
  for (int i = 0; i < 4; ++i) during.push_back(faceSearch("127.0.41.1", search));
  stop = true;
  for (std::thread &t : senders) t.join();
  for (size_t i = 0; i < during.size(); ++i) {
    SCOPED_TRACE("search " + std::to_string(i));
    EXPECT_EQ(during[i].status, alone.status) << during[i].body;
    EXPECT_EQ(during[i].body, alone.body);
  }
  EXPECT_EQ(split, 0) << "the flood's forms split";
}

}  // namespace
