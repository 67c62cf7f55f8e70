// How the watcher reads a request, head and body, until it is whole.
#include "StandinConnections.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/epoll.h>
#include <sys/socket.h>

#include "StandinConnectionsParts.h"
#include "StandinHeadFacts.h"

namespace {
// A chunk-size line longer than this is no chunk size.
constexpr size_t kMaxChunkLine = 1024;

constexpr const char *kTooLong =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kTooLarge = "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kMalformed = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char *kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
}  // namespace

void StandinConnections::hear(uint64_t id) {
  Conn &c = conns_.at(id);
  if (c.phase != Phase::Head && c.phase != Phase::Body) return;
  size_t want = sizeof readBuffer_;
  if (c.phase == Phase::Head) want = std::min(want, kMaxHeadBytes + 1 - std::min(c.in.size(), kMaxHeadBytes));
  else if (!c.chunked) want = std::min<size_t>(want, c.end - c.in.size());
  ssize_t n;
  do n = ::recv(c.fd, readBuffer_, want, MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return drop(id, nullptr);
  if (n < 0) return;
  const SteadyClock::time_point now = SteadyClock::now();
  c.in.append(readBuffer_, size_t(n));
  if (!c.heard) {
    // The head is due from the wait's start; the request's pace counts from its first byte.
    c.heard = true;
    setDeadline(c, c.since + limits_.head);
    c.since = now;
    c.moved = c.in.size() - size_t(n);
  }
  movedNow(c, size_t(n), now);
  setWeight(c, c.in.size());
  enforce(*c.share);
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  advance(it->second);
  it = conns_.find(id);
  if (it != conns_.end() && it->second.phase == Phase::Body) setDeadline(it->second, progressDeadline(it->second));
}

void StandinConnections::advance(Conn &c) {
  if (c.phase == Phase::Head) {
    const size_t end = StandinHeadFacts::endOf(c.in, c.scanned);
    c.scanned = c.in.size();
    if (end == 0 || end > kMaxHeadBytes) {
      if (end > kMaxHeadBytes || c.in.size() > kMaxHeadBytes) drop(c.id, kTooLong);
      return;
    }
    if (!headIsIn(c, end)) return;
  }
  if (c.phase == Phase::Body) bodyAdvance(c);
}

bool StandinConnections::headIsIn(Conn &c, size_t headEnd) {
  StandinHeadFacts facts = StandinHeadFacts::read(c.in, headEnd);
  c.phase = Phase::Body;
  c.headEnd = headEnd;
  // A request line refused (StandinHttpHead) is answered now, body or not,
  // and the connection closes: its body is never waited for.
  if (facts.method.empty()) {
    c.in.clear();
    return answerAndClose(c, kMalformed);
  }
  // A route that answers such a request from its head alone does so now,
  // before a byte of the body is waited for; the connection then closes.
  if (facts.body != StandinHeadFacts::Body::None && headCheck_) {
    if (std::optional<std::string> answer = headCheck_(facts.method, facts.path, facts.headers)) {
      c.in.clear();
      return answerAndClose(c, std::move(*answer));
    }
  }
  switch (facts.body) {
    case StandinHeadFacts::Body::Unknown:
      drop(c.id, kMalformed);
      return false;
    case StandinHeadFacts::Body::None:
      c.end = headEnd;
      break;
    case StandinHeadFacts::Body::Length:
      if (facts.length > limits_.maxBodyBytes) {
        // The route answers from the declared length (its own refusal) and
        // the connection closes: its body is never read.
        c.headOnly = true;
        c.end = headEnd;
      } else {
        c.end = headEnd + size_t(facts.length);
      }
      break;
    case StandinHeadFacts::Body::Chunked:
      c.chunked = true;
      c.chunkAt = headEnd;
      break;
  }
  // A client that waits to be asked for its body is asked here; the library
  // does not ask again, as it never sees the line.
  if (facts.expectContinue && !c.headOnly && (c.chunked || c.in.size() < c.end)) {
    (void)::send(c.fd, kContinue, std::strlen(kContinue), MSG_NOSIGNAL | MSG_DONTWAIT);
    size_t removed = 0;
    for (auto it = facts.expectLines.rbegin(); it != facts.expectLines.rend(); ++it) {
      c.in.erase(it->first, it->second - it->first);
      removed += it->second - it->first;
    }
    c.headEnd -= removed;
    if (c.end) c.end -= removed;
    if (c.chunked) c.chunkAt -= removed;
    setWeight(c, c.in.size());
  }
  setDeadline(c, progressDeadline(c));
  return true;
}

bool StandinConnections::answerAndClose(Conn &c, std::string answer) {
  c.phase = Phase::Reply;
  c.out = std::move(answer);
  c.outAt = 0;
  c.closeAfterReply = true;
  c.since = c.lastMoved = SteadyClock::now();
  c.moved = c.opening = 0;
  setDeadline(c, progressDeadline(c));
  if (!setInterest(c, EPOLLOUT)) return false;
  setWeight(c, c.out.size());
  return false;
}

void StandinConnections::bodyAdvance(Conn &c) {
  if (!c.chunked) {
    if (c.in.size() >= c.end) requestIsWhole(c);
    return;
  }
  for (;;) {
    switch (c.chunk) {
      case Conn::Chunk::Size: {
        const size_t nl = c.in.find('\n', c.chunkAt);
        if (nl == std::string::npos || nl - c.chunkAt > kMaxChunkLine) {
          if (c.in.size() - c.chunkAt > kMaxChunkLine) drop(c.id, kMalformed);
          return;
        }
        const std::string line = c.in.substr(c.chunkAt, nl + 1 - c.chunkAt);
        char *parsed = nullptr;
        const unsigned long length = std::strtoul(line.c_str(), &parsed, 16);
        if (parsed == line.c_str() || length == ULONG_MAX) return drop(c.id, kMalformed);
        c.chunkAt = nl + 1;
        if (length == 0) {
          c.chunk = Conn::Chunk::Last;
          break;
        }
        if (length > limits_.maxBodyBytes - c.bodyBytes) return drop(c.id, kTooLarge);
        c.bodyBytes += length;
        c.chunkLeft = length;
        c.chunk = Conn::Chunk::Data;
        break;
      }
      case Conn::Chunk::Data: {
        const size_t take = size_t(std::min<uint64_t>(c.in.size() - c.chunkAt, c.chunkLeft));
        c.chunkAt += take;
        c.chunkLeft -= take;
        if (c.chunkLeft > 0) return;
        c.chunk = Conn::Chunk::DataEnd;
        break;
      }
      case Conn::Chunk::DataEnd:
      case Conn::Chunk::Last: {
        if (c.in.size() - c.chunkAt < 2) return;
        if (c.in.compare(c.chunkAt, 2, "\r\n") != 0) return drop(c.id, kMalformed);
        c.chunkAt += 2;
        if (c.chunk == Conn::Chunk::Last) {
          c.end = c.chunkAt;
          return requestIsWhole(c);
        }
        c.chunk = Conn::Chunk::Size;
        break;
      }
    }
  }
}

void StandinConnections::requestIsWhole(Conn &c) {
  c.phase = Phase::Ready;
  c.wholeAt = SteadyClock::now();
  clearDeadline(c);
  setInterest(c, 0);
  Share &share = *c.share;
  share.ready.push_back(c.id);
  ++share.readyCount;
  if (!share.queued && share.busy < limits_.workersPerBlock) {
    runnable_.push_back(&share);
    share.queued = true;
  }
}
