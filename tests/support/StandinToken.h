#pragma once
// A member's sign-in at the stand-in's API host as the app codes it; the
// session token it hands out ("" when the sign-in fails). Header only: the
// executables that use it link the stand-in.
#include <QString>
#include <cstring>
#include <httplib.h>
#include <string>

#include "Standin.h"
#include "StandinLogin.h"

namespace standinlogin {

inline std::string sessionToken(quint16 httpPort, const char *phone, const char *password) {
  const int bt = 3;
  const auto coded = codedPassword(QString::fromLatin1(phone), QString::fromLatin1(password), bt);
  if (!coded) return {};
  httplib::Client http("127.0.0.1", httpPort);
  const httplib::Headers headers{{"pu", phone}, {"cct", kCct.toStdString()}, {"bt", std::to_string(bt)},
                                 {"at", std::to_string(bt + 8)}, {"pl", std::to_string(std::strlen(password))}};
  auto res = http.Post(Standin::apiPrefix() + "Account/App_Login1", headers,
                       httplib::Params{{"UserName", phone}, {"Password", coded->toStdString()}});
  return res && res->has_header("Token") ? res->get_header_value("Token") : std::string();
}

}  // namespace standinlogin
