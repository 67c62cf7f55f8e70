// Sign-in on the API host. The client codes "phone followed by password" with
// a key cut from its phone and its random text ("cct" from "bt"); the reply's
// record is coded with a key cut from the host's own fresh random text, whose
// pieces go back as reply headers. No secret is ever written to the log.
#include "AccountRoutes.h"
#include "Clock.h"
#include "RouteKit.h"
#include "PasswordHash.h"
#include "ProfileRoutes.h"
#include "Routes.h"
#include "SecurityUtil.h"
#include "SeedData.h"
#include "SignInFailures.h"
#include "SmsCodeBook.h"
#include "Standin.h"
#include "StandinAddress.h"
#include "StandinHttp.h"
#include "StandinStore.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <httplib.h>
#include <limits>
#include <mutex>

namespace {
constexpr int kPhoneLength = 11;
constexpr int kCutLength = 8;
constexpr int kCutStarts = 13;
constexpr qint64 kRandomTextBase = -6140372958800000000LL;
static_assert(kRandomTextBase + qint64(std::numeric_limits<quint32>::max()) <= -1000000000000000000LL);
// Where an older version kept wrong passwords, by phone.
const QString kOlderSignInFailures = QStringLiteral("sign_in_failures");
// Identity given but the card photo not yet accepted.
constexpr int kIdentityAwaitingPhoto = -17;



// Key of the session coding: phone[4,4) + random[start,8) + phone[7,4).
QString cutKey(const QString &phone, const QString &random, qint64 start) {
  if (phone.size() != kPhoneLength || start < 0 || start + kCutLength > random.size()) return {};
  return phone.mid(4, 4) + random.mid(int(start), kCutLength) + phone.mid(7, 4);
}

QString reversed(const QString &s) {
  QString out;
  for (auto it = s.crbegin(); it != s.crend(); ++it) out.append(*it);
  return out;
}

// A non-negative decimal text that fits an int; -1 otherwise.
qint64 decimal(const QString &text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok && v >= 0 && text == QString::number(v) ? v : -1;
}

// Wrong passwords of the sign-in, in memory, counted against the password
// they guessed (its salt: a new password starts afresh): by address block
// and phone (what refuses a block), and the phone's budget for the blocks it
// never signed in from. Both are bounded and forget on their own.
struct AccountPasswordGuesses {
  static constexpr int kKeys = 16384;
  std::mutex mutex;
  SignInFailures byBlock{AccountRoutes::kMaxWrongPasswords, double(AccountRoutes::kWrongPasswordWindowSeconds), kKeys};
  GuessBudget byPhone{AccountRoutes::kGuessesPerPhone, double(AccountRoutes::kGuessBudgetSeconds)};
  qint64 checks = 0;

  static QString blockKey(const QString &block, const QString &password) { return block + QLatin1Char(' ') + password; }

  // The attempt counts as wrong until it proves right, so parallel guesses
  // get no more than the block's share and the phone's budget; false, with
  // nothing counted, when either is used up.
  bool take(const QString &block, const QString &password, bool knownPlace, double now) {
    std::lock_guard<std::mutex> lock(mutex);
    const QString key = blockKey(block, password);
    if (byBlock.locked(key, now)) return false;
    if (!knownPlace && !byPhone.take(password, now)) return false;
    byBlock.record(key, now);
    ++checks;
    return true;
  }
  // The block proved the password: what it got wrong before counts no more,
  // and this attempt is not one of the phone's guesses.
  void right(const QString &block, const QString &password, bool knownPlace, double now) {
    std::lock_guard<std::mutex> lock(mutex);
    byBlock.forget(blockKey(block, password));
    if (!knownPlace) byPhone.giveBack(password, now);
  }
};

// The blocks each member signed in from, newest last, a few a member:
// {"<cruID>": ["<block>", …]}. Kept on disk so a restart keeps them.
const QString kPlaces = QStringLiteral("sign_in_places");

bool isKnownPlace(const StandinStore &store, const QString &cruID, const QString &block) {
  return store.document(kPlaces).value(cruID).toArray().contains(block);
}

void notePlace(StandinStore &store, const QString &cruID, const QString &block) {
  const QJsonArray known = store.document(kPlaces).value(cruID).toArray();
  if (!known.isEmpty() && known.last().toString() == block) return;
  store.update(kPlaces, [&](QJsonObject &doc) {
    QJsonArray places = doc.value(cruID).toArray();
    for (qsizetype i = places.size() - 1; i >= 0; --i)
      if (places.at(i).toString() == block) places.removeAt(i);
    places.append(block);
    while (places.size() > AccountRoutes::kPlacesPerMember) places.removeFirst();
    doc.insert(cruID, places);
    return true;
  });
}

// The coded password, checked against the identity headers; the plain
// password, or nothing when the pieces do not fit together.
std::optional<QString> decodePassword(const httplib::Request &req, const QString &userName, const QString &coded) {
  const QString pu = header(req, "pu");
  const QString cct = header(req, "cct");
  const qint64 bt = decimal(header(req, "bt"));
  const qint64 at = decimal(header(req, "at"));
  if (pu != userName || at != bt + kCutLength) return std::nullopt;
  const QString key = cutKey(pu, cct, bt);
  if (key.isEmpty()) return std::nullopt;
  const std::optional<QString> plain = SecurityUtil::decryptAESData(coded, key, reversed(key));
  if (!plain || !plain->startsWith(userName)) return std::nullopt;
  const QString password = plain->mid(userName.size());
  const QString pl = header(req, "pl");
  if (!pl.isNull() && decimal(pl) != password.size()) return std::nullopt;
  return password;
}

void handleLogin(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString userName = QString::fromStdString(req.get_param_value("UserName"));
  const QString coded = QString::fromStdString(req.get_param_value("Password"));
  if (userName.isEmpty() || coded.isEmpty()) return reply(res, AccountRoutes::EmptyParameter, "空参数");

  const std::optional<QString> password = decodePassword(req, userName, coded);
  if (!password) return reply(res, AccountRoutes::IllegalLogin, "非法登录");

  SeedData::Member member;
  if (!SeedData::findByPhone(standin.store(), userName, &member))
    return reply(res, AccountRoutes::NoSuchMemberOrWrongPassword, "用户不存在或密码错误");
  // Too many guesses from this block, or from the blocks the member never
  // signed in from, and the attempt is not even checked: guessing on cannot
  // find the password. The blocks he signed in from are outside the phone's
  // budget; a new password starts both counts afresh.
  AccountPasswordGuesses &guesses = standin.store().companion<AccountPasswordGuesses>();
  const double now = Clock::instance().now();
  const QString block = QString::fromStdString(StandinAddress::block(req.remote_addr));
  const QString cruID = member.record.value(QStringLiteral("cruID")).toString();
  const QString guessed = userName + QLatin1Char(' ') + member.passwordHash.value(QStringLiteral("salt")).toString();
  const bool knownPlace = isKnownPlace(standin.store(), cruID, block);
  if (!guesses.take(block, guessed, knownPlace, now))
    return reply(res, AccountRoutes::TooManyAttempts, "登录尝试过于频繁，请稍后再试");
  if (!PasswordHash::verify(member.passwordHash, *password))
    return reply(res, AccountRoutes::NoSuchMemberOrWrongPassword, "用户不存在或密码错误");
  guesses.right(block, guessed, knownPlace, now);
  notePlace(standin.store(), cruID, block);
  switch (member.status) {
    case SeedData::Status::Unactivated: return reply(res, AccountRoutes::Unactivated, "用户未激活");
    case SeedData::Status::Incomplete: return reply(res, AccountRoutes::Incomplete, "用户资料不完善");
    case SeedData::Status::Unverified:
      // The app goes on to the identity step; the password just proved the phone.
      SmsCodeBook::of(standin).markProven(userName);
      if (ProfileRoutes::identityOf(standin.store(), userName))
        return reply(res, kIdentityAwaitingPhoto, "用户身份信息待验证");
      return reply(res, AccountRoutes::Unverified, "用户身份信息未验证");
    case SeedData::Status::Active: break;
  }

  auto *random = QRandomGenerator::system();
  const QString serverCct = QString::number(kRandomTextBase + qint64(random->generate()));
  const int serverBt = int(random->generate() % kCutStarts);
  const QString key = cutKey(userName, serverCct, serverBt);
  const QString text = QString::fromUtf8(QJsonDocument(member.record).toJson(QJsonDocument::Compact));
  const std::optional<QString> data = SecurityUtil::encryptAESData(text, key, reversed(key));
  if (key.isEmpty() || !data) {
    res.status = 500;
    return;
  }

  // The copy's own earlier session, named by the token it sends with every
  // request, is replaced rather than joined by this one.
  const QString token = AccountRoutes::openSession(standin.store(), member.record.value("cruID").toString(),
                                                   header(req, "token").trimmed());
  if (token.isEmpty()) {
    res.status = 500;
    return;
  }

  res.set_header("cct", serverCct.toStdString());
  res.set_header("bt", std::to_string(serverBt));
  res.set_header("pl", std::to_string(password->size()));
  res.set_header("Token", token.toStdString());
  reply(res, AccountRoutes::Ok, QString(), *data);
}
}  // namespace

qint64 AccountRoutes::passwordChecks(StandinStore &store) {
  AccountPasswordGuesses &guesses = store.companion<AccountPasswordGuesses>();
  std::lock_guard<std::mutex> lock(guesses.mutex);
  return guesses.checks;
}

void AccountRoutes::passwordChanged(StandinStore &store, const QString &cruID, const QString &block) {
  if (cruID.isEmpty()) return;
  revokeTokensOf(store, cruID);
  store.update(kPlaces, [&](QJsonObject &doc) {
    doc.insert(cruID, QJsonArray{block});
    return true;
  });
}

void AccountRoutes::registerRoutes(Standin &standin) {
  SeedData::seed(standin.store(), standin.accounts());
  // Wrong passwords are counted in memory now; no phone is kept on disk.
  if (!standin.store().document(kOlderSignInFailures).isEmpty())
    standin.store().update(kOlderSignInFailures, [](QJsonObject &doc) {
      doc = QJsonObject();
      return true;
    });
  standin.http().Post(Standin::apiPrefix() + "Account/App_Login1",
                      [&standin](const httplib::Request &req, httplib::Response &res) { handleLogin(standin, req, res); });
  // A copy's sign-out: the session its "token" names ends here, whatever its
  // messaging link does; the member's other copies keep theirs. Answered 1
  // whether or not the token was still a session: none is under it now.
  standin.http().Post(Standin::apiPrefix() + "Account/App_Logout",
                      [&standin](const httplib::Request &req, httplib::Response &res) {
                        AccountRoutes::endSessionOfToken(standin.store(), header(req, "token").trimmed());
                        reply(res, AccountRoutes::Ok, QString());
                      });
}

void registerAccountRoutes(Standin &standin) { AccountRoutes::registerRoutes(standin); }
