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
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    failed_ = true;
    return;
  }
  size_t sent = n < 0 ? 0 : size_t(n);
  const size_t fromPending = std::min(sent, pending_.size());
  pending_.erase(0, fromPending);
  sent -= fromPending;
  pending_.append(ptr + sent, size - sent);
  full_ = !pending_.empty();
}
