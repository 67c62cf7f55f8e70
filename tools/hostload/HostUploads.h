#pragma once
// A member's pictures uploaded to the stand-in's image host as the app sends
// them, several together over one link of a given rate, each answer timed;
// one account's script of messaging upload tickets, and a member's
// attachments sent beside it (tools/hostload).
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

// A messaging link from 127.0.0.1 signed in as the account; -1 when refused.
int messagingLink(std::uint16_t wsPort, const std::string &account, const std::string &token, int timeoutSeconds);

// One account's script on its signed-in link: `count` upload tickets of
// `bytes` asked at once, then `bytes` sent to each ticket in turn.
struct TicketFlood {
  int given = 0;
  double askSeconds = 0;
  int stored = 0;  // uploads answered 200
  double uploadSeconds = 0;
};
TicketFlood ticketFlood(std::uint16_t port, int link, int count, size_t bytes, int timeoutSeconds);

// An attachment of `bytes` sent as the app sends it on a signed-in link: a
// ticket, the bytes, then a message of `kind` (2 picture, 5 voice) naming the
// file to `to`. "kept" once the message is taken, else the step that failed.
Outcome attachment(std::uint16_t port, int link, const std::string &to, size_t bytes, int kind, int timeoutSeconds);

}  // namespace hostuploads
