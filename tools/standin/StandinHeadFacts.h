#pragma once
// The head of a request as the HTTP library reads it, read by the host's
// watcher before a worker sees the request (StandinConnections).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <httplib.h>

// How the head frames its body, read as the library reads it (a header line
// must end in CRLF; a value is URL-decoded; "Transfer-Encoding: chunked"
// comes before "Content-Length"), so the request a worker gets is the one the
// library reads.
struct StandinHeadFacts {
  enum class Body { None, Length, Chunked, Unknown } body = Body::None;
  uint64_t length = 0;
  bool expectContinue = false;
  std::vector<std::pair<size_t, size_t>> expectLines;  // [begin, end) of each "Expect" line
  std::string method;
  std::string path;  // as sent, without the query
  httplib::Headers headers;

  // Where the library stops reading a head: at a line that is "\r\n" alone.
  // 0 while the head is not whole; bytes before `from` were looked at already.
  static size_t endOf(const std::string &bytes, size_t from);
  static StandinHeadFacts read(const std::string &in, size_t headEnd);
};
