#include "HostAccounts.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <httplib.h>

#include "SecurityUtil.h"
#include "Standin.h"

namespace hostaccounts {

namespace {

// The key both sides cut from the phone and a random text (the app's sign-in).
QString accountsCutKey(const QString &phone, const QString &random, int start) {
  return phone.mid(4, 4) + random.mid(start, 8) + phone.mid(7, 4);
}

QString accountsReversed(QString s) {
  std::reverse(s.begin(), s.end());
  return s;
}

int accountsResult(const httplib::Result &res) {
  if (!res || res->status != 200) return 0;
  return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt();
}

// An ID number of the right form for the index: 17 digits and its check.
std::string accountsIdNumber(long long index) {
  std::string digits = "11010519900" + std::to_string(100000 + index % 900000);
  static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (digits[size_t(i)] - '0') * weights[i];
  return digits + "10X98765432"[sum % 11];
}

std::string accountsName(long long index) {
  static const QString digits = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
  QString name = QStringLiteral("脚");
  for (long long n = index % 1000, i = 0; i < 3; ++i, n /= 10) name += digits.at(int(n % 10));
  return name.toStdString();
}

// Registers the phone; true when the host answered.
bool accountsRegister(std::uint16_t port, const std::string &phone, const std::string &password) {
  const std::string api = Standin::apiPrefix();
  auto captcha = localClient(port, 10).Post(api + "Home/GetValidateCode", httplib::Params{});
  if (!captcha || !captcha->has_header("cuser")) return false;
  const std::string cuser = captcha->get_header_value("cuser");
  const std::string code = QByteArray::fromBase64(QByteArray::fromStdString(cuser)).toStdString();
  auto registered = localClient(port, 10).Post(
      api + "Account/RegisterMobile", httplib::Headers{{"cuser", cuser}},
      httplib::Params{{"UserName", phone}, {"Password", password}, {"ConfirmPassword", password}, {"ValidateCode", code}});
  // Taken already: registered on an earlier run, to be completed if it was not.
  return registered && registered->status == 200;
}

// The SMS code, the identity and the photo: the steps that make it active.
bool accountsComplete(std::uint16_t port, const std::string &phone, long long index) {
  const std::string api = Standin::apiPrefix();
  auto sms = localClient(port, 10).Post(api + "Public/GetValidateCode", httplib::Params{{"mobile", phone}, {"type", "5"}});
  if (!sms || sms->body != "1") return false;
  const std::string cuserm = sms->get_header_value("cuserm");
  const std::string code = QByteArray::fromBase64(QByteArray::fromStdString(cuserm)).toStdString();
  auto verified = localClient(port, 10).Post(api + "Public/Verification", httplib::Headers{{"cuserm", cuserm}},
                                                httplib::Params{{"mobile", phone}, {"type", "5"}, {"code", code}});
  if (!verified || verified->body != "1") return false;
  const httplib::Params identity{{"userName", phone}, {"Phone", phone}, {"code", accountsIdNumber(index)},
                                 {"sfzName", accountsName(index)}, {"regSourche", "iOS"}};
  if (accountsResult(localClient(port, 10).Post(api + "API/PerfectPersonData", identity)) != 1) return false;
  const httplib::Params photo{{"userName", phone}, {"Phone", phone}, {"sfzIMG", plainPicture().toBase64().toStdString()}};
  return accountsResult(localClient(port, 10).Post(api + "API/PerfectPersonDataImg", photo)) == 1;
}

}  // namespace

QByteArray plainPicture() {
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(qRgb(200, 120, 40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

std::optional<Account> signIn(std::uint16_t port, const std::string &phone, const std::string &password,
                              int timeoutSeconds) {
  const QString p = QString::fromStdString(phone), secret = QString::fromStdString(password);
  const QString cct = QStringLiteral("-5278394017612345678");
  const int bt = 3;
  const QString key = accountsCutKey(p, cct, bt);
  const std::optional<QString> coded = SecurityUtil::encryptAESData(p + secret, key, accountsReversed(key));
  if (!coded) return std::nullopt;
  const httplib::Headers headers{{"pu", phone},
                                 {"cct", cct.toStdString()},
                                 {"bt", std::to_string(bt)},
                                 {"at", std::to_string(bt + 8)},
                                 {"pl", std::to_string(secret.size())}};
  auto res = localClient(port, timeoutSeconds)
                 .Post(Standin::apiPrefix() + "Account/App_Login1", headers,
                       httplib::Params{{"UserName", phone}, {"Password", coded->toStdString()}});
  if (!res || res->status != 200 || res->get_header_value("Token").empty()) return std::nullopt;
  const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  const QString hostKey = accountsCutKey(p, QString::fromStdString(res->get_header_value("cct")),
                                         std::stoi("0" + res->get_header_value("bt")));
  const std::optional<QString> record =
      SecurityUtil::decryptAESData(reply.value("Data").toString(), hostKey, accountsReversed(hostKey));
  if (!record) return std::nullopt;
  const QString id = QJsonDocument::fromJson(record->toUtf8()).object().value("cruID").toString();
  if (id.isEmpty()) return std::nullopt;
  return Account{id.toStdString(), res->get_header_value("Token")};
}

std::vector<Account> make(std::uint16_t port, int count, long long firstPhone) {
  const std::string password = "script123";
  std::vector<Account> made;
  for (long long i = 0; i < count; ++i) {
    const std::string phone = std::to_string(firstPhone + i);
    if (auto account = signIn(port, phone, password)) {
      made.push_back(*account);
      continue;
    }
    if (!accountsRegister(port, phone, password) || !accountsComplete(port, phone, firstPhone + i)) continue;
    if (auto account = signIn(port, phone, password)) made.push_back(*account);
  }
  return made;
}

httplib::Client localClient(std::uint16_t port, int timeoutSeconds) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(timeoutSeconds, 0);
  c.set_read_timeout(timeoutSeconds, 0);
  c.set_write_timeout(timeoutSeconds, 0);
  return c;
}

}  // namespace hostaccounts
