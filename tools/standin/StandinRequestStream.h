#pragma once
// One whole request as the library reads it, from memory; the reply is sent
// as far as the socket takes it at once, and what it does not take is kept
// for the watcher (StandinConnections). A worker never waits on the peer.
// A reply's body read from a source (StandinReplySource) is left, once the
// socket holds back, for the watcher to read and send as the peer takes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>
#include <httplib.h>

#include "StandinReplySource.h"

class StandinRequestStream : public httplib::Stream {
 public:
  StandinRequestStream(int fd, const std::string &request) : fd_(fd), request_(request) {}

  bool is_readable() const override { return at_ < request_.size(); }
  bool is_writable() const override { return !failed_; }
  ssize_t read(char *ptr, size_t size) override;
  ssize_t write(const char *ptr, size_t size) override;
  void get_remote_ip_and_port(std::string &ip, int &port) const override;
  void get_local_ip_and_port(std::string &ip, int &port) const override;
  socket_t socket() const override { return fd_; }

  // Whether the reply's next `length` bytes, `source`'s from `offset`, are
  // left for the watcher: once the socket has taken less than offered (a
  // peer that reads slowly or not at all), so that a worker gathers no more
  // than a piece of them. The `length` bytes written next are then these,
  // counted and not kept (their pointer is not read).
  bool sendLater(std::shared_ptr<const StandinReplySource> source, uint64_t offset, uint64_t length);

  // Sends what is gathered as far as the socket takes it now; the rest.
  std::string finish();
  // What follows finish()'s bytes, in order: parts left with sendLater and
  // what was written after them.
  std::vector<StandinReplyPart> takeLater() { return std::move(later_); }
  bool failed() const { return failed_; }

 private:
  // The gathered bytes and then these, without waiting.
  void send(const char *ptr, size_t size);

  const int fd_;
  const std::string &request_;
  size_t at_ = 0;
  std::string pending_;
  bool full_ = false;  // the socket took less than offered: the rest waits for the watcher
  bool failed_ = false;
  std::vector<StandinReplyPart> later_;
  uint64_t counted_ = 0;  // bytes still to be written that sendLater left to the watcher
};
