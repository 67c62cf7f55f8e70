#pragma once
// One whole request as the library reads it, from memory; the reply is sent
// as far as the socket takes it at once, and what it does not take is kept
// for the watcher (StandinConnections). A worker never waits on the peer.
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <httplib.h>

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

  // Sends what is gathered as far as the socket takes it now; the rest.
  std::string finish();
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
};
