/*
 * Feeds the library a request from memory and gathers its reply, trying the socket only when the
 * gathered bytes would pass kGatheredReplyBytes, or at finish(). Once a send leaves something
 * over, full_ stays set and the socket is not tried again here: later writes queue in pending_, or
 * in later_ once a part is there, which keeps the reply in order.
 */
#include "StandinRequestStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

#include "StandinAddress.h"

namespace {
// A reply's pieces gathered before the first send, so that a head and a small
// body leave in one piece (no wait for the peer's delayed acknowledgement).
constexpr size_t kGatheredReplyBytes = 64 * 1024;
}  // namespace

ssize_t StandinRequestStream::read(char *ptr, size_t size) {
  const size_t n = std::min(size, request_.size() - at_);
  std::memcpy(ptr, request_.data() + at_, n);
  at_ += n;
  return ssize_t(n);
}

ssize_t StandinRequestStream::write(const char *ptr, size_t size) {
  if (failed_) return -1;
  if (counted_ > 0) {
    // The source's bytes, read and sent later: only their count.
    const size_t n = size_t(std::min<uint64_t>(counted_, size));
    counted_ -= n;
    return ssize_t(n);
  }
  if (!later_.empty()) {
    // After a part left for later, in order behind it.
    if (later_.back().source) later_.emplace_back();
    // A source part carries no bytes of its own, so what follows it goes into a new part, which
    // further writes then join.
    later_.back().bytes.append(ptr, size);
    return ssize_t(size);
  }
  if (full_ || pending_.size() + size <= kGatheredReplyBytes) {
    pending_.append(ptr, size);
  } else {
    send(ptr, size);
    if (failed_) return -1;
  }
  return ssize_t(size);
}

void StandinRequestStream::get_remote_ip_and_port(std::string &ip, int &port) const {
  ip = StandinAddress::of(fd_, true, &port);
}

void StandinRequestStream::get_local_ip_and_port(std::string &ip, int &port) const {
  ip = StandinAddress::of(fd_, false, &port);
}

bool StandinRequestStream::sendLater(std::shared_ptr<const StandinReplySource> source, uint64_t offset,
                                     uint64_t length) {
  // Refused until the socket has held back, and again until the length left by an earlier call has
  // been written in full.
  if (failed_ || counted_ > 0 || length == 0 || (!full_ && later_.empty())) return false;
  later_.push_back({std::string(), std::move(source), offset, length});
  counted_ = length;
  return true;
}

std::string StandinRequestStream::finish() {
  if (!full_ && !failed_ && !pending_.empty()) send(nullptr, 0);
  return std::move(pending_);
}

void StandinRequestStream::send(const char *ptr, size_t size) {
  iovec parts[2] = {{pending_.data(), pending_.size()}, {const_cast<char *>(ptr), size}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = size ? 2 : 1;
  ssize_t n;
  do n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  // A full socket counts as nothing sent, not as a failure.
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    failed_ = true;
    return;
  }
  size_t sent = n < 0 ? 0 : size_t(n);
  // With 60,000 bytes pending and 10,000 new, a send of 62,000 empties pending_ and then keeps the
  // last 8,000 new ones in it.
  const size_t fromPending = std::min(sent, pending_.size());
  pending_.erase(0, fromPending);
  sent -= fromPending;
  pending_.append(ptr + sent, size - sent);
  full_ = !pending_.empty();
}
