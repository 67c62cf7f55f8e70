#pragma once
// A member's own connections to the stand-in's messaging host, made plainly
// on blocking sockets so that each step can be timed: the WebSocket handshake
// and the sign-in as the app makes them. Used by tools/hostload and by the
// hosts' tests.
#include <cstdint>
#include <optional>
#include <string>

namespace hostprobe {

// A connection from the loopback address `from` to `port`, whose sends and
// reads give up after `timeoutMs`; -1 when it cannot be opened.
int connectFrom(std::uint16_t port, const std::string &from, int timeoutMs);
// The WebSocket handshake on an open connection; true once answered 101.
bool handshake(int fd);
// One frame of the opcode (0x0 continuation, 0x1 text, 0x9 ping, 0xA pong
// ...), masked as a client sends it; the last of its message unless not `fin`.
std::string frame(int opcode, const std::string &payload, bool fin = true);
// One text message, masked as a client sends it.
bool sendText(int fd, const std::string &text);
// The next text message the host sends; none when the connection ends or the
// wait times out.
std::optional<std::string> readText(int fd);
// A messaging sign-in (`login`, seq 1) of the account with the member's API
// session token; true when the host answers it ok.
bool signIn(int fd, const std::string &account, const std::string &token);

}  // namespace hostprobe
