#pragma once
// Bytes of a reply the HTTP host reads a piece at a time as its peer takes
// them (a stored file), so that it holds a piece of them, never the whole:
// a peer that reads slowly or not at all costs the host that piece.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class StandinReplySource {
 public:
  // What the host reads at once, and at most holds of a reply beside what
  // the worker that answered gathered.
  static constexpr size_t kPieceBytes = 64 * 1024;

  virtual ~StandinReplySource() = default;
  // `length` bytes from `offset`, appended to `out`; false once they can no
  // longer be had as they were when the reply began (its peer then gets the
  // reply cut short, never other bytes). Called on the host's own thread and
  // on workers: quick, and never waiting on a peer.
  virtual bool read(uint64_t offset, size_t length, std::string &out) const = 0;
};

// A part of a reply still to send: bytes, or `length` bytes of a source from
// `offset`.
struct StandinReplyPart {
  std::string bytes;
  std::shared_ptr<const StandinReplySource> source;
  uint64_t offset = 0;
  uint64_t length = 0;
};
