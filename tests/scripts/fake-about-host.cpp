// A program that is not the stand-in but answers GET /standin/about as the
// stand-in does, with the body it is given, for scripts/standin-ports' test.
// Usage: fake-about-host BODY; prints the port it listens on (127.0.0.1).
#include <httplib.h>

#include <iostream>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  const std::string body = argv[1];
  httplib::Server server;
  server.Get("/standin/about", [&body](const httplib::Request &, httplib::Response &res) {
    res.set_content(body, "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::cout << port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
