/*
 * Finds where a request's head ends, then reads its method, path, headers and body framing. The
 * watcher calls endOf after each read until it gives an offset other than 0, and passes that
 * offset to read, which takes nothing from beyond it. The result decides whether the request is
 * answered at once or how its body is waited for.
 */
#include "StandinHeadFacts.h"

#include <strings.h>

size_t StandinHeadFacts::endOf(const std::string &bytes, size_t from) {
  if (bytes.size() >= 2 && bytes[0] == '\r' && bytes[1] == '\n') return 2;
  // The end may straddle two reads, so the search steps back two bytes: with 20 bytes scanned, the
  // last two "\n\r", a new "\n" is matched from 18 and 21 is returned.
  const size_t at = bytes.find("\n\r\n", from > 2 ? from - 2 : 0);
  return at == std::string::npos ? 0 : at + 3;
}

StandinHeadFacts StandinHeadFacts::read(const std::string &in, size_t headEnd) {
  StandinHeadFacts facts;
  httplib::Headers &headers = facts.headers;
  size_t at = in.find('\n');
  if (at == std::string::npos || at + 1 >= headEnd) return facts;
  const std::string line = in.substr(0, at);
  const size_t space = line.find(' ');
  if (space != std::string::npos) {
    facts.method = line.substr(0, space);
    const size_t target = space + 1;
    const size_t end = line.find_first_of(" ?", target);
    facts.path = line.substr(target, (end == std::string::npos ? line.size() : end) - target);
  }
  ++at;
  while (at < headEnd) {
    const size_t nl = in.find('\n', at);
    if (nl == std::string::npos || nl >= headEnd) break;
    const size_t next = nl + 1;
    if (next - at == 2 && in[at] == '\r') break;  // the blank line
    if (nl == at || in[nl - 1] != '\r') {
      at = next;  // the library skips a line without CR
      continue;
    }
    size_t end = nl - 1;
    while (end > at && (in[end - 1] == ' ' || in[end - 1] == '\t')) --end;
    const size_t colon = in.find(':', at);
    if (colon != std::string::npos && colon < end) {
      size_t value = colon + 1;
      while (value < end && (in[value] == ' ' || in[value] == '\t')) ++value;
      std::string key = in.substr(at, colon - at);
      // Offsets ascend and take in the CRLF, so the caller can erase from the last line back
      // without shifting the others.
      if (strcasecmp(key.c_str(), "Expect") == 0) facts.expectLines.emplace_back(at, next);
      if (value < end) headers.emplace(std::move(key), httplib::detail::decode_url(in.substr(value, end - value), false));
    }
    at = next;
  }
  const char *transfer = httplib::detail::get_header_value(headers, "Transfer-Encoding", 0, "");
  // The whole value must match: "gzip, chunked" falls through to Content-Length or, without one,
  // to Unknown.
  if (strcasecmp(transfer, "chunked") == 0) {
    facts.body = StandinHeadFacts::Body::Chunked;
  } else if (headers.count("Content-Length")) {
    facts.body = StandinHeadFacts::Body::Length;
    facts.length = httplib::detail::get_header_value<uint64_t>(headers, "Content-Length", 0, 0);
  } else if (headers.count("Transfer-Encoding")) {
    facts.body = StandinHeadFacts::Body::Unknown;  // the library would read until the peer closes
  }
  facts.expectContinue = std::string(httplib::detail::get_header_value(headers, "Expect", 0, "")) == "100-continue";
  return facts;
}
