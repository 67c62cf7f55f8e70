#pragma once
// Seed members signed in at the stand-in's API host as the app signs in, for
// the API session token the messaging host asks with every messaging sign-in.
// Header only: the executables that use it link the stand-in.
#include <QCryptographicHash>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <httplib.h>
#include <string>

#include "AccountRoutes.h"
#include "Clock.h"
#include "Standin.h"
#include "StandinStore.h"
#include "StandinLogin.h"

namespace imseed {

struct Member {
  const char *phone;
  const char *password;
  const char *cruID;
};
inline const Member kZhang{"13800138001", "zhangwei123", "100231"};
inline const Member kLi{"13912345672", "lina888888", "1002417"};
inline const Member kWang{"15012345673", "wangfang66", "10025839"};
inline const Member kLiu{"18612345674", "liuyang2024", "100264"};

// A live token of the member; empty when the sign-in fails.
inline QString apiToken(quint16 httpPort, const Member &m) {
  const QString phone = QString::fromLatin1(m.phone), password = QString::fromLatin1(m.password);
  const int bt = 5;
  const auto coded = standinlogin::codedPassword(phone, password, bt);
  if (!coded) return {};
  httplib::Client http("127.0.0.1", httpPort);
  const httplib::Headers headers{{"pu", m.phone},
                                 {"cct", standinlogin::kCct.toStdString()},
                                 {"bt", std::to_string(bt)},
                                 {"at", std::to_string(bt + 8)},
                                 {"pl", std::to_string(password.size())},
                                 {"cu", ""},
                                 {"lt", "1"}};
  const httplib::Params form{{"UserName", m.phone}, {"Password", coded->toStdString()}, {"RememberMe", "false"}};
  const auto res = http.Post(Standin::apiPrefix() + "Account/App_Login1", headers, form);
  if (!res || res->status != 200) return {};
  return QString::fromStdString(res->get_header_value("Token"));
}

// A live session of any member id, as the API host records a sign-in, for
// tests whose API host is scripted but whose messaging host is the stand-in.
inline QString mintToken(Standin &standin, const QString &cruID) {
  return AccountRoutes::openSession(standin.store(), cruID);
}

}  // namespace imseed
