// Stored files served to peers that read slowly or not at all: the host reads
// a file a piece at a time as its peer takes it, so a reply holds a piece or
// two, never the whole file (before, each reply held the whole file: 200
// connections asking for a 10 MB attachment and reading nothing took the
// host from 33 MB to 2 GB). Readers here ask with a small receive buffer and
// small segments (on loopback the host's send buffer would otherwise take a
// megabyte or more), so that the system holds little of a reply on their
// behalf and what is not taken waits at the host, where its bytes are
// counted (StandinLoad::bytes).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CircleKit.h"
#include "HostConnectionsFixture.h"
#include "ImHub.h"
#include "Standin.h"
#include "StandinReplySource.h"
#include "StandinStore.h"
#include "StatusPostStore.h"

namespace {

using std::chrono::milliseconds;

constexpr size_t kPiece = StandinReplySource::kPieceBytes;
// What a reply may hold at the host: the pieces a worker gathered before the
// peer held it up and its head.
constexpr size_t kHeldAtMost = 3 * kPiece;

struct RawReply {
  std::string head;
  std::string body;
  size_t declared = 0;
  bool closed = false;  // by the host
};

class HostFileReaders : public HostConnectionsFixture {
 protected:
  // The host's own bounds, with deadlines long enough that no reply held up
  // ends while a test runs, however loaded the machine.
  void SetUp() override {
    StandinLimits limits;
    limits.keepAlive = limits.head = limits.stall = limits.grace = std::chrono::seconds(120);
    start(limits);
  }

  static std::string randomBytes(size_t n) {
    std::string bytes(n, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), qsizetype(n / 4));
    return bytes;
  }

  static bool writeFile(const QString &path, const std::string &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
  }

  // Writes `bytes` beside `path` and renames it over, as the host's own writers do.
  static bool replaceFile(const QString &path, const std::string &bytes) {
    const QString beside = path + QStringLiteral(".new");
    return writeFile(beside, bytes) && ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) == 0;
  }

  QString attachmentPath(const std::string &name) const {
    return QDir(standin->hub().fileDirectory()).filePath(QString::fromStdString(name));
  }

  // A connection from `from` with a small receive buffer and small segments,
  // asking for `path`.
  int askFrom(const char *from, const std::string &path, const std::string &extraHeaders = {}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    opened.push_back(fd);
    const int small = 8 * 1024;
    const int segment = 1400;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &own.sin_addr);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(standin->httpPort());
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&host), sizeof host) != 0)
      return -1;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
    return sendAll(fd, request) ? fd : -1;
  }

  // Whether the reply's first bytes have come (they are left unread).
  static bool replyBegun(int fd) {
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
  }

  // Every request answered by a worker, its reply begun and waiting on its
  // reader: what the host then holds lasts while the readers read nothing.
  bool repliesHeld(const std::vector<int> &readers) const {
    const StandinLoad load = standin->http().load();
    if (load.busy != 0 || load.connections != readers.size()) return false;
    for (int fd : readers)
      if (!replyBegun(fd)) return false;
    return true;
  }

  // Reads one reply whole: `pieceBytes` at a time every `every` (0: as fast
  // as it comes), until its declared length has come or the host closes.
  static RawReply readReply(int fd, size_t pieceBytes = 64 * 1024, milliseconds every = milliseconds(0)) {
    timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    RawReply reply;
    std::string in;
    std::vector<char> buffer(pieceBytes);
    size_t headEnd = std::string::npos;
    for (;;) {
      if (headEnd == std::string::npos) {
        headEnd = in.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
          reply.head = in.substr(0, headEnd + 4);
          const size_t at = reply.head.find("Content-Length: ");
          if (at != std::string::npos) reply.declared = std::stoul(reply.head.substr(at + 16));
          reply.body = in.substr(headEnd + 4);
        }
      }
      if (headEnd != std::string::npos && reply.body.size() >= reply.declared) return reply;
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) {
        reply.closed = n == 0 || errno == ECONNRESET;
        return reply;
      }
      (headEnd == std::string::npos ? in : reply.body).append(buffer.data(), size_t(n));
      if (every.count() > 0) std::this_thread::sleep_for(every);
    }
  }
};

// 200 connections from 8 blocks ask for a 2 MB attachment and read nothing:
// the host holds a few pieces for each (before, the whole file for each:
// the bound on bytes in all, 256 MB, was passed and readers were cut, while
// each worker copied the file twice more). Meanwhile a member's download
// gets the file byte for byte, and so does a slow reader.
TEST_F(HostFileReaders, ReadersThatNeverReadHoldAFewPiecesEachWhileOthersGetTheWholeFile) {
  const std::string name = "0123456789abcdef0123456789abcdef";
  const std::string file = randomBytes(2 * 1024 * 1024);
  ASSERT_TRUE(writeFile(attachmentPath(name), file));
  const std::string path = "/im/files/" + name;

  std::vector<int> readers;
  for (int i = 0; i < 200; ++i) {
    const std::string from = "127.0." + std::to_string(11 + i % 8) + "." + std::to_string(1 + i / 8);
    const int fd = askFrom(from.c_str(), path);
    ASSERT_GE(fd, 0) << from << ": " << std::strerror(errno);
    readers.push_back(fd);
  }
  ASSERT_TRUE(hostConnectionsAwait([&] { return repliesHeld(readers); }))
      << "200 replies begun and held; connections held " << standin->http().load().connections << ", bytes "
      << standin->http().load().bytes;
  EXPECT_LE(standin->http().load().bytes, readers.size() * kHeldAtMost);

  // A member's download, at once, and a slow reader's, 16 KB every 10 ms.
  const httplib::Result whole = client(20).Get(path);
  ASSERT_TRUE(whole) << httplib::to_string(whole.error());
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_TRUE(whole->body == file) << "the member's download differs from the file";
  const int slow = askFrom("127.0.0.2", path);
  ASSERT_GE(slow, 0) << std::strerror(errno);
  const RawReply slowly = readReply(slow, 16 * 1024, milliseconds(10));
  EXPECT_EQ(slowly.head.substr(0, 12), "HTTP/1.1 200") << slowly.head;
  EXPECT_EQ(slowly.declared, file.size());
  EXPECT_TRUE(slowly.body == file) << "the slow reader's " << slowly.body.size() << " bytes differ from the file";

  // The others still wait, each holding no more than before.
  for (int fd : readers) EXPECT_FALSE(hostConnectionsClosed(fd));
  EXPECT_LE(standin->http().load().bytes, readers.size() * kHeldAtMost);
}

// Every route family that serves a stored file serves it a piece at a time:
// a reader that takes nothing leaves the host holding a few pieces of a
// 2 MB file; once it reads, it gets the file whole, with the route's type,
// and a picture's validator answers 304 when asked again.
TEST_F(HostFileReaders, EveryRouteServingStoredFilesServesThemInPieces) {
  const QString data = standin->store().dataDir();
  struct Case {
    const char *name;
    std::string path;
    QString file;
    const char *type;
  };
  const std::string api = Standin::apiPrefix();
  const Case cases[] = {
      {"messaging attachment", "/im/files/fedcba9876543210fedcba9876543210",
       attachmentPath("fedcba9876543210fedcba9876543210"), "application/octet-stream"},
      {"upload", Standin::imagePrefix() + "uploads/Abcdefghijklmnopqrstuvwxyz012345.jpg",
       QDir(data).filePath("uploads/Abcdefghijklmnopqrstuvwxyz012345.jpg"), "image/jpeg"},
      {"circle head picture", api + "Upload/CircleHead/301_1700000000000.png",
       QDir(circlekit::headPictureDir(standin->store())).filePath("301_1700000000000.png"), "image/png"},
      {"avatar", api + "Upload/Avatar/100231_big.jpg", QDir(data).filePath("avatars/100231_big.jpg"), "image/jpeg"},
      {"group picture", api + "Upload/app_QTX/1234567.jpg", QDir(data).filePath("group-pictures/1234567.jpg"),
       "image/jpeg"},
      {"status post picture", api + "Upload/Moments/50002_0.jpg",
       QDir(statuspoststore::pictureDir(*standin)).filePath("50002_0.jpg"), "image/jpeg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = randomBytes(2 * 1024 * 1024);
    ASSERT_TRUE(writeFile(c.file, file));
    const int reader = askFrom("127.0.21.1", c.path);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    ASSERT_TRUE(hostConnectionsAwait([&] { return repliesHeld({reader}); }))
        << "the reply begun and held; bytes " << standin->http().load().bytes;
    EXPECT_LE(standin->http().load().bytes, kHeldAtMost);
    const RawReply reply = readReply(reader);
    EXPECT_EQ(reply.head.substr(0, 12), "HTTP/1.1 200") << reply.head;
    EXPECT_NE(reply.head.find(std::string("Content-Type: ") + c.type + "\r\n"), std::string::npos) << reply.head;
    EXPECT_TRUE(reply.body == file) << reply.body.size() << " bytes differ from the file";
    if (std::string(c.type).rfind("image/", 0) == 0) {
      const size_t at = reply.head.find("ETag: ");
      ASSERT_NE(at, std::string::npos) << reply.head;
      const std::string etag = reply.head.substr(at + 6, reply.head.find("\r\n", at) - at - 6);
      const httplib::Result again = client().Get(c.path, httplib::Headers{{"If-None-Match", etag}});
      ASSERT_TRUE(again) << httplib::to_string(again.error());
      EXPECT_EQ(again->status, 304);
      EXPECT_TRUE(again->body.empty());
      EXPECT_FALSE(again->has_header("Content-Length"));
    }
    ::close(reader);
    opened.pop_back();
    ASSERT_TRUE(hostConnectionsAwait([&] { return standin->http().load().connections == 0; }));
  }
}

// A file replaced (renamed over, as the host's writers do) or removed while a
// reader holds its reply up: the reader gets the file it asked for, whole or
// cut short with the connection closed (the host reads it again a piece at
// a time and finds it gone), never bytes of another file; the next request
// gets the new file whole.
TEST_F(HostFileReaders, AReaderOfAFileReplacedOrRemovedMeanwhileGetsOnlyItsBytes) {
  struct Case {
    const char *name;
    bool replace;
  };
  for (const Case c : {Case{"replaced", true}, Case{"removed", false}}) {
    SCOPED_TRACE(c.name);
    const std::string name = c.replace ? "11111111111111111111111111111111" : "22222222222222222222222222222222";
    const std::string first = randomBytes(2 * 1024 * 1024);
    ASSERT_TRUE(writeFile(attachmentPath(name), first));
    const int reader = askFrom("127.0.31.1", "/im/files/" + name);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    ASSERT_TRUE(hostConnectionsAwait([&] { return repliesHeld({reader}); })) << "the reply begun and held";
    const std::string second = randomBytes(first.size());
    if (c.replace) ASSERT_TRUE(replaceFile(attachmentPath(name), second));
    else ASSERT_TRUE(QFile::remove(attachmentPath(name)));

    const RawReply reply = readReply(reader);
    EXPECT_EQ(reply.head.substr(0, 12), "HTTP/1.1 200") << reply.head;
    EXPECT_TRUE(reply.body.size() == first.size() || reply.closed) << reply.body.size() << " bytes, left open";
    EXPECT_TRUE(first.compare(0, reply.body.size(), reply.body) == 0) << "bytes other than the file's beginning";

    const httplib::Result next = client(20).Get("/im/files/" + name);
    ASSERT_TRUE(next) << httplib::to_string(next.error());
    if (c.replace) {
      EXPECT_EQ(next->status, 200);
      EXPECT_TRUE(next->body == second) << "the new file, whole";
    } else {
      EXPECT_EQ(next->status, 404);
    }
  }
}

// A range of a stored file, asked by a reader that holds the reply up and
// then reads it, is the file's bytes there: one range, or two in parts.
TEST_F(HostFileReaders, RangesOfAStoredFileAreItsBytes) {
  const std::string name = "33333333333333333333333333333333";
  const std::string file = randomBytes(2 * 1024 * 1024);
  ASSERT_TRUE(writeFile(attachmentPath(name), file));
  struct Case {
    const char *range;
    std::vector<std::pair<size_t, size_t>> parts;  // offset, length
  };
  const Case cases[] = {
      {"bytes=100-199", {{100, 100}}},
      {"bytes=70000-1599999", {{70000, 1530000}}},
      {"bytes=0-999999,1500000-1500099", {{0, 1000000}, {1500000, 100}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.range);
    const int reader = askFrom("127.0.41.1", "/im/files/" + name, std::string("Range: ") + c.range + "\r\n");
    ASSERT_GE(reader, 0) << std::strerror(errno);
    ASSERT_TRUE(hostConnectionsAwait([&] { return repliesHeld({reader}); })) << "the reply begun";
    const RawReply reply = readReply(reader);
    EXPECT_EQ(reply.head.substr(0, 12), "HTTP/1.1 206") << reply.head;
    EXPECT_EQ(reply.body.size(), reply.declared);
    size_t from = 0;
    for (const auto &[offset, length] : c.parts) {
      const size_t at = reply.body.find(file.substr(offset, length), from);
      EXPECT_NE(at, std::string::npos) << "the range at " << offset;
      if (c.parts.size() == 1) EXPECT_EQ(at, 0u);
      if (at != std::string::npos) from = at + length;
    }
    ::close(reader);
    opened.pop_back();
    ASSERT_TRUE(hostConnectionsAwait([&] { return standin->http().load().connections == 0; }));
  }
}

}  // namespace
