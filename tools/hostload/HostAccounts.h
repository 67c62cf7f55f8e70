#pragma once
// Members of the stand-in's API host as a script makes them: signed in over
// HTTP as the app signs in (Account/App_Login1), and new accounts registered
// the way a new member registers (captcha, SMS code, identity, photo), each
// signed in for its session token (tools/hostload).
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Client;
}

namespace hostaccounts {

// A client of a stand-in host on 127.0.0.1:`port` whose connect, read and
// write each give up after timeoutSeconds.
httplib::Client localClient(std::uint16_t port, int timeoutSeconds);

struct Account {
  std::string id;     // the member id (cruID): the messaging account
  std::string token;  // the API session
};

// The member of `phone` signed in with his password; none when refused.
std::optional<Account> signIn(std::uint16_t port, const std::string &phone, const std::string &password,
                              int timeoutSeconds = 10);

// `count` accounts from the phones firstPhone, firstPhone + 1, ...: each
// registered and completed unless it was already (a data folder used before),
// then signed in. Those that could not be made are left out.
std::vector<Account> make(std::uint16_t port, int count, long long firstPhone);

// A small plain picture, PNG: an ID photo here, a letter's picture in
// tools/hostload.
QByteArray plainPicture();

}  // namespace hostaccounts
