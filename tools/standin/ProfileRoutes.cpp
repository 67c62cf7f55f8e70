// SMS codes, the identity step and the identity-card photo. The expected code
// goes back Base64 in the "cuserm" reply header, as the app expects; the host
// checks the typed code against its own record, never against what the
// client sends. No code is ever logged.
#include "ProfileRoutes.h"
#include "RouteKit.h"
#include "FormBody.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "AccountRoutes.h"
#include "PrivateFiles.h"
#include "Routes.h"
#include "SmsCodeBook.h"
#include "Standin.h"
#include "StandinPicture.h"
#include "StandinStore.h"
#include "WholeText.h"

namespace {
constexpr size_t kMaxPhotoBytes = 32u * 1024 * 1024;



QJsonObject memberEntry(const StandinStore &store, const QString &phone) {
  return store.document(kMembers).value(kByPhone).toObject().value(phone).toObject();
}

bool updateMember(StandinStore &store, const QString &phone, const std::function<void(QJsonObject &)> &change) {
  return store.update(kMembers, [&](QJsonObject &doc) {
    QJsonObject byPhone = doc.value(kByPhone).toObject();
    if (!byPhone.value(phone).isObject()) return false;
    QJsonObject entry = byPhone.value(phone).toObject();
    change(entry);
    byPhone.insert(phone, entry);
    doc.insert(kByPhone, byPhone);
    return true;
  });
}

// Who may fill in a member's identity and card photo: the member's own live
// session, or, while the member cannot sign in yet, a phone proven in this
// flow (its SMS code, or its password at a sign-in that asked for the
// identity). Nobody else, or anyone could claim a stranger's phone. A member
// who is complete and signs in changes it only in a session of its own.
bool mayComplete(Standin &standin, const httplib::Request &req, const QString &phone, const QJsonObject &entry) {
  const QJsonObject record = entry.value("record").toObject();
  const QString owner = AccountRoutes::memberForToken(standin.store(), header(req, "token"));
  if (!owner.isEmpty() && owner == record.value("cruID").toString()) return true;
  const bool settled = record.value("isOver").toVariant().toInt() == 1 && entry.value("status").toString("active") == "active";
  if (settled) return false;
  return SmsCodeBook::of(standin).isProven(phone);
}

void handleCodeRequest(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString phone = param(req, "mobile");
  const QString kind = param(req, "type");
  if (!isPhone(phone) || (kind != "3" && kind != "5")) return bareInteger(res, 0);
  if (memberEntry(standin.store(), phone).isEmpty()) {
    // The app reads -5 ("not registered") only with the code header present.
    // Its value decodes to no code anyone can type (empty values are dropped
    // on the way).
    res.set_header("cuserm", "AAAAAA==");
    return bareInteger(res, -5);
  }
  const QString code = SmsCodeBook::of(standin).issue(phone, kind);
  res.set_header("cuserm", code.toLatin1().toBase64().toStdString());
  bareInteger(res, 1);
}

void handleVerification(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString phone = param(req, "mobile");
  const QString kind = param(req, "type");
  const QString code = param(req, "code");
  // The app sends back the header it got with the code; both must agree.
  if (header(req, "cuserm") != QString::fromLatin1(code.toLatin1().toBase64())) return bareInteger(res, 0);
  SmsCodeBook &book = SmsCodeBook::of(standin);
  if (!book.consume(phone, kind, code)) return bareInteger(res, 0);
  if (kind == "5") {
    book.markProven(phone);
    updateMember(standin.store(), phone, [](QJsonObject &entry) {
      const QString status = entry.value("status").toString();
      if (status == "unactivated" || status == "incomplete") entry.insert("status", "unverified");
    });
    return bareInteger(res, 1);
  }
  // Recovery: the identity step is asked for only when one is on record.
  const bool needsIdentity = ProfileRoutes::identityOf(standin.store(), phone).has_value();
  res.set_header("vcCode", book.issueToken(phone, needsIdentity).toStdString());
  bareInteger(res, needsIdentity ? 1 : 100);
}

bool identityTakenBy(const StandinStore &store, const QString &number, const QString &phone, QString *other) {
  const QJsonObject all = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = all.begin(); it != all.end(); ++it) {
    // A seed member's number lives only on his record.
    const QJsonObject entry = it.value().toObject();
    for (const QString &theirs : {entry.value("identity").toObject().value("number").toString(),
                                  entry.value("record").toObject().value("sCode").toString()})
      if (it.key() != phone && ProfileRoutes::sameIdNumber(theirs, number)) {
        *other = it.key();
        return true;
      }
  }
  return false;
}

void handleIdentity(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString phone = param(req, "Phone");
  const QString name = param(req, "sfzName");
  const QString number = param(req, "code").toUpper();
  const QJsonObject entry = memberEntry(standin.store(), phone);
  if (entry.isEmpty() || param(req, "userName") != phone) return reply(res, -1, QStringLiteral("用户不存在"));
  if (!mayComplete(standin, req, phone, entry)) return reply(res, -1, QStringLiteral("无权修改"));
  if (!ProfileRoutes::isValidName(name) || !ProfileRoutes::isValidIdNumber(number))
    return reply(res, -1, QStringLiteral("参数错误"));
  QString other;
  // Anyone may type a number before his own registration is done: the holder's
  // phone goes out masked, as everywhere else.
  if (identityTakenBy(standin.store(), number, phone, &other))
    return reply(res, ProfileRoutes::kIdentityTaken, QStringLiteral("身份证已被注册"),
                 QJsonObject{{"Phone", maskedPhone(other)}});
  updateMember(standin.store(), phone, [&](QJsonObject &e) {
    e.insert("identity", QJsonObject{{"name", name}, {"number", number}});
    if (e.value("status").toString() != "active") e.insert("status", "unverified");
    // The proven name becomes the member's name in lists, in place of a guest name.
    QJsonObject record = e.value("record").toObject();
    record.insert("sName", name);
    // The number is the member's ID row, what others find him by, and says his sex
    // (its 17th digit: odd a man).
    record.insert("sCode", number);
    record.insert("sex", (number.at(16).unicode() - '0') % 2 == 1 ? 1 : 0);
    const QString shown = record.value("yl3").toString();
    if (shown.isEmpty() || shown.startsWith(QStringLiteral("游客"))) record.insert("yl3", name);
    e.insert("record", record);
  });
  reply(res, 1, QString());
}

void handlePhoto(Standin &standin, const httplib::Request &req, httplib::Response &res,
                 const httplib::ContentReader &reader) {
  FormBody::Form form;
  switch (FormBody::read(req, reader, kMaxPhotoBytes, &form, QString())) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge: return reply(res, 0, QStringLiteral("图片过大"));
    case FormBody::Outcome::Malformed: return reply(res, 0, QStringLiteral("身份证识别失败"));
    case FormBody::Outcome::Busy: return FormBody::answerFailure(res, FormBody::Outcome::Busy);
  }
  const QString phone = form.text("Phone");
  const QJsonObject entry = memberEntry(standin.store(), phone);
  if (entry.isEmpty() || form.text("userName") != phone) return reply(res, -1, QStringLiteral("用户不存在"));
  if (!mayComplete(standin, req, phone, entry)) return reply(res, -1, QStringLiteral("无权修改"));
  if (!ProfileRoutes::identityOf(standin.store(), phone)) return reply(res, 0, QStringLiteral("请先填写身份信息"));
  QByteArray b64 = form.bytes("sfzIMG");
  b64.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
  auto png = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
  QImage photo;
  const auto decoded = png ? StandinPicture::decode(*png, "PNG", &photo) : StandinPicture::Outcome::NotAPicture;
  if (decoded == StandinPicture::Outcome::TooLarge) return reply(res, 0, QStringLiteral("图片过大"));
  if (decoded != StandinPicture::Outcome::Ok) return reply(res, 0, QStringLiteral("身份证识别失败"));

  // The file is named by the member id the host made, so no path comes from outside.
  const QString cruID = entry.value("record").toObject().value("cruID").toString();
  static const QRegularExpression safeId = wholeTextPattern(QStringLiteral("[A-Za-z0-9]{1,40}"));
  if (!safeId.match(cruID).hasMatch()) return reply(res, 0, QStringLiteral("身份证识别失败"));
  const QString dir = QDir(standin.store().dataDir()).filePath(QStringLiteral("idcards"));
  QByteArray stored;
  QBuffer buffer(&stored);
  buffer.open(QIODevice::WriteOnly);
  if (!photo.save(&buffer, "PNG") || !PrivateFiles::makePrivateDir(dir) ||
      !PrivateFiles::writeAtomically(QDir(dir).filePath(cruID + QStringLiteral(".png")), stored))
    return reply(res, 0, QStringLiteral("保存失败"));
  updateMember(standin.store(), phone, [&](QJsonObject &e) {
    QJsonObject record = e.value("record").toObject();
    record.insert("isOver", 1);
    e.insert("record", record);
    e.insert("status", "active");
    e.insert("idPhoto", QStringLiteral("idcards/%1.png").arg(cruID));
  });
  reply(res, 1, QString());
}

void handleLastCode(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  res.status = 404;
  if (req.remote_addr != "127.0.0.1") {
    res.status = 403;
    return;
  }
  const auto last = SmsCodeBook::of(standin).lastCode(param(req, "phone"));
  if (!last) return;
  res.status = 200;
  const QJsonObject body{{"phone", param(req, "phone")}, {"code", last->code}, {"type", last->kind}};
  res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}
}  // namespace

std::optional<ProfileRoutes::Identity> ProfileRoutes::identityOf(const StandinStore &store, const QString &phone) {
  const QJsonObject identity = memberEntry(store, phone).value("identity").toObject();
  if (identity.value("number").toString().isEmpty()) return std::nullopt;
  return Identity{identity.value("name").toString(), identity.value("number").toString()};
}

bool ProfileRoutes::isValidName(const QString &name) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[\\x{4E00}-\\x{9FA5}]{2,4}"));
  return re.match(name).hasMatch();
}

bool ProfileRoutes::isValidIdNumber(const QString &number) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("\\d{17}[\\dxX]"));
  if (!re.match(number).hasMatch()) return false;
  static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (number.at(i).unicode() - '0') * weights[i];
  static const char checks[] = "10X98765432";
  return number.at(17).toUpper() == QLatin1Char(checks[sum % 11]);
}

bool ProfileRoutes::sameIdNumber(const QString &a, const QString &b) {
  const QString first = a.trimmed();
  return !first.isEmpty() && first.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

void ProfileRoutes::registerRoutes(Standin &standin) {
  SmsCodeBook::of(standin);
  auto &http = standin.http();
  const std::string api = Standin::apiPrefix();
  http.Post(api + "Public/GetValidateCode",
            [&standin](const httplib::Request &req, httplib::Response &res) { handleCodeRequest(standin, req, res); });
  http.Post(api + "Public/Verification",
            [&standin](const httplib::Request &req, httplib::Response &res) { handleVerification(standin, req, res); });
  http.Post(api + "API/PerfectPersonData",
            [&standin](const httplib::Request &req, httplib::Response &res) { handleIdentity(standin, req, res); });
  http.Post(api + "API/PerfectPersonDataImg", [&standin](const httplib::Request &req, httplib::Response &res,
                                                         const httplib::ContentReader &reader) {
    handlePhoto(standin, req, res, reader);
  });
  http.Get("/standin/lastcode",
           [&standin](const httplib::Request &req, httplib::Response &res) { handleLastCode(standin, req, res); });
}

void registerProfileRoutes(Standin &standin) { ProfileRoutes::registerRoutes(standin); }
