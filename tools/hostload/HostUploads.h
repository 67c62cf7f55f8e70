#pragma once
// A member's pictures uploaded to the stand-in's image host as the app sends
// them, several together over one link of a given rate, each answer timed
// (tools/hostload).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostuploads {

// A picture field as the app uploads it: a PNG of noise (it does not
// shrink), Base64 in lines of 64, percent-encoded, at least `bytes` long.
std::string pictureField(size_t bytes);

struct Outcome {
  std::string what;  // "kept", "refused (…)", a status ("503"), "reset", "closed", "unanswered"
  double seconds = 0;
};

// The pictures sent together, each on a connection of its own, over one link
// of `bytesPerSecond` they share (0: as fast as the host takes them); what
// each was answered, and when.
std::vector<Outcome> together(std::uint16_t port, const std::string &token, const std::string &field, int count,
                              size_t bytesPerSecond, int timeoutSeconds);

}  // namespace hostuploads
