// The API host's letters: "/api/ViewData/c_CorrespondenceAction" stores a new
// draft ("actionType" "1", answered with its id as "Tag"), stores changes to
// a draft ("2") and sends a draft ("5"). Letters are kept as they were sent,
// body coded with its "Coding" and "k", with the writer's phone
// ("SenderPhone") and "CreateTime" added. Only the member of the session
// token writes, in their own name, and only their own drafts change.
// "/api/ViewData/Get_c_CorrespondenceAction" pages the member's four lists
// (inbox unread and read, sent, drafts); action "3" takes a letter out of one
// of his boxes and "4" marks a letter addressed to him read. A sent letter
// reaches the inbox on its delivery date ("sendTime"). Fresh data folders get
// the letters of fixtures/letters.json between seed members, with pictures.
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <httplib.h>

#include "AccountRoutes.h"
#include "PrivateFiles.h"
#include "SeedData.h"
#include "Clock.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "MemberLedger.h"
#include "RouteKit.h"
#include "Routes.h"
#include "SecurityUtil.h"
#include "Standin.h"
#include "StatusPostStore.h"
#include "StandinStore.h"
#include "UnnamedUploads.h"
#include "WholeText.h"

namespace letterroutes {

const QString kLetters = QStringLiteral("letters");
constexpr int kMaxLettersPerMember = 2000;
// The longest letter body, in characters (UTF-16 units) of the decoded text;
// the editor holds the same limit and says it in the same words.
constexpr int kMaxLetterBodyChars = 10000;
const QString kLetterBodyTooLong = QStringLiteral("书信正文不能超过%1个字").arg(kMaxLetterBodyChars);
// The coded body of the longest letter: Base64 of its AES ciphertext, at most
// three UTF-8 bytes a unit.
constexpr int kMaxContentChars = 4 * kMaxLetterBodyChars + 64;
constexpr int kMaxTextChars = 200;
constexpr int kMaxPictures = 9;

// Every text the editor sends besides the checked ones below.
const char *const kTexts[] = {"AddresseeName", "Blessing", "Greetings", "Signature", "Title",
                              "formName",      "invoke",   "RecoveryCoding", "SecurityRules", "k_"};

QString memberPhone(const StandinStore &store, const QString &member) {
  const QJsonObject members = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    const QJsonValue id = it.value().toObject().value(QStringLiteral("record")).toObject().value("cruID");
    if (id.toVariant().toString() == member) return it.key();
  }
  return QString();
}

bool isDate(const QString &text) {
  return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

bool isDigits(const QString &text, int maxLength) {
  static const QRegularExpression digits = wholeTextPattern(QStringLiteral("[0-9]*"));
  return text.size() <= maxLength && digits.match(text).hasMatch();
}

// Stored picture entries only, named as the image host names every upload
// (a lone " " piece, as the editor sends it, aside).
bool validImage(const QString &image) {
  const QStringList pieces = image.split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (pieces.size() > kMaxPictures) return false;
  for (const QString &piece : pieces)
    if (piece != QLatin1String(" ") && !isUploadedPicture(piece)) return false;
  return true;
}

// The body must decode under its own coding string and start, and be no
// longer than the editor allows.
bool validBody(const QString &content, const QString &coding, const QString &k, QString *refusal) {
  static const QRegularExpression letters = wholeTextPattern(QStringLiteral("[A-Z]{32}"));
  static const QRegularExpression start = wholeTextPattern(QStringLiteral("(0|[1-9]|1[0-4])"));
  *refusal = QStringLiteral("书信内容无效");
  if (!letters.match(coding).hasMatch() || !start.match(k).hasMatch()) return false;
  if (content.size() > kMaxContentChars) {
    *refusal = kLetterBodyTooLong;
    return false;
  }
  const QString key = coding.mid(k.toInt(), 16);
  QString iv;
  for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
  const std::optional<QString> body = SecurityUtil::decryptAESData(content, key, iv);
  if (!body) return false;
  if (body->size() > kMaxLetterBodyChars) {
    *refusal = kLetterBodyTooLong;
    return false;
  }
  return true;
}

// A field beyond the editor's limit, refused whole with the editor's own
// words (salutation, greeting, wishes, signature); the other fields hold 200.
QString letterFieldRefusal(const char *key, const QString &value) {
  struct Limit {
    const char *key;
    int most;
    const char *words;
  };
  static const Limit limits[] = {{"invoke", 10, "称呼不能超过10个字"},
                                 {"Greetings", 20, "问候语不能超过20个字"},
                                 {"Blessing", 20, "祝福语不能超过20个字"},
                                 {"Signature", 10, "落款不能超过10个字"}};
  for (const Limit &l : limits)
    if (qstrcmp(l.key, key) == 0) return value.size() > l.most ? QString::fromUtf8(l.words) : QString();
  return value.size() > kMaxTextChars ? QStringLiteral("书信各项不能超过200个字") : QString();
}

// The letter as sent, checked; an empty object and the refusal otherwise.
QJsonObject readLetter(const httplib::Request &req, QString *refusal) {
  QJsonObject letter;
  for (const char *key : kTexts) {
    const QString value = param(req, key);
    if (const QString tooLong = letterFieldRefusal(key, value); !tooLong.isEmpty()) {
      *refusal = tooLong;
      return {};
    }
    letter.insert(QString::fromLatin1(key), value);
  }
  const QString content = param(req, "content"), coding = param(req, "Coding"), k = param(req, "k");
  if (!validBody(content, coding, k, refusal)) return {};
  const QString tType = param(req, "tType"), image = param(req, "Image");
  const QString phone = param(req, "AddresseePhone"), addressee = param(req, "AddresseeCRUID");
  const QString signatureTime = param(req, "SignatureTime");
  // Each refusal names what is wrong: the editor shows it as it comes.
  if (!isDigits(phone, 20)) {
    *refusal = QStringLiteral("收信人手机号无效");
    return {};
  }
  if (!validImage(image)) {
    *refusal = QStringLiteral("书信图片无效");
    return {};
  }
  if (!isDigits(tType, 1) || tType.toInt() < 1 || tType.toInt() > 5 || !isDigits(addressee, 20) ||
      (!signatureTime.isEmpty() && !isDate(signatureTime))) {
    *refusal = QStringLiteral("书信信息无效");
    return {};
  }
  letter.insert("content", content);
  letter.insert("Coding", coding);
  letter.insert("k", k);
  letter.insert("tType", tType);
  letter.insert("Image", image);
  letter.insert("AddresseePhone", phone);
  letter.insert("AddresseeCRUID", addressee);
  letter.insert("SignatureTime", signatureTime);
  return letter;
}

constexpr int kPageSize = 10;

// Delivered: its delivery date has come.
bool delivered(const QJsonObject &letter) {
  const QDate due = QDate::fromString(letter.value("sendTime").toString(), QStringLiteral("yyyy-MM-dd"));
  return !due.isValid() || due <= Clock::instance().currentDateTime().date();
}

// Addressed to the member and delivered: by id, or by phone when the writer named no id.
bool addressedTo(const QJsonObject &letter, const QString &member, const QString &phone) {
  if (letter.value("sState").toString() != QLatin1String("4") || !delivered(letter)) return false;
  const QString id = letter.value("AddresseeCRUID").toString();
  if (!id.isEmpty()) return id == member;
  return !phone.isEmpty() && letter.value("AddresseePhone").toString() == phone;
}

// The box "k_" names holds the letter for the member.
bool inBox(const QJsonObject &letter, const QString &box, const QString &member, const QString &phone) {
  const bool own = letter.value("CRUID").toString() == member;
  if (box == QLatin1String("1")) return addressedTo(letter, member, phone) && !letter.value("inboxDeleted").toBool();
  if (box == QLatin1String("2"))
    return own && letter.value("sState").toString() == QLatin1String("4") && !letter.value("sentDeleted").toBool();
  if (box == QLatin1String("3")) return own && letter.value("sState").toString() == QLatin1String("1");
  return false;
}

// Actions "3" (delete from a box) and "4" (opened); both on the member's own letters only.
void handleBoxAction(Standin &standin, const QString &member, const QString &action, const httplib::Request &req,
                     httplib::Response &res) {
  const QString id = param(req, "ID"), box = param(req, "k_");
  const QString phone = memberPhone(standin.store(), member);
  QStringList pictures;  // of a draft deleted
  const bool done = standin.store().update(kLetters, [&](QJsonObject &doc) {
    QJsonObject items = doc.value("items").toObject();
    QJsonObject letter = items.value(id).toObject();
    if (id.isEmpty() || letter.isEmpty()) return false;
    if (action == "4") {
      if (!addressedTo(letter, member, phone)) return false;
      letter.insert("read", true);
      items.insert(id, letter);
    } else {
      if (!inBox(letter, box, member, phone)) return false;
      if (box == "1") {
        letter.insert("inboxDeleted", true);
      } else if (box == "2") {
        letter.insert("sentDeleted", true);
      } else {
        pictures = letter.value("Image").toString().split(QLatin1Char(','));
        items.remove(id);
        QJsonObject counts = doc.value("counts").toObject();
        counts.insert(member, std::max(0, counts.value(member).toInt() - 1));
        doc.insert("counts", counts);
      }
      if (box != "3") items.insert(id, letter);
    }
    doc.insert("items", items);
    return true;
  });
  if (!done) return reply(res, 0, QStringLiteral("书信不存在"));
  const auto [gone, freed] = unnameduploads::dropUnnamed(standin.store(), pictures);
  standin.hub().hubStore().release(member, gone, freed);
  reply(res, 1, QString());
}

// One page of a list, newest first, as the box reads it: "k" a number, the
// three time keys, the inbox's "sState" "2" unread or "3" read.
void handleList(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "CRUID") != member)
    return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  const QString tType = param(req, "tType"), sState = param(req, "sState");
  const int page = param(req, "PageIndex").toInt();
  QString box;
  if (tType == "1" && (sState == "2" || sState == "3")) box = "1";
  if (tType == "3" && sState == "2") box = "2";
  if (tType == "2" && sState == "1") box = "3";
  if (box.isEmpty() || page < 1 || page > 100000) return reply(res, 0, QStringLiteral("参数错误"));
  const QString phone = memberPhone(standin.store(), member);
  const QJsonObject items = standin.store().document(kLetters).value("items").toObject();
  QList<QJsonObject> rows;
  for (auto it = items.begin(); it != items.end(); ++it) {
    const QJsonObject letter = it.value().toObject();
    if (!inBox(letter, box, member, phone)) continue;
    if (box == "1" && letter.value("read").toBool() != (sState == "3")) continue;
    rows << letter;
  }
  std::sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
    return a.value("ID").toString().toLongLong() > b.value("ID").toString().toLongLong();
  });
  QJsonArray data;
  for (qsizetype i = qsizetype(page - 1) * kPageSize; i < rows.size() && i < qsizetype(page) * kPageSize; ++i) {
    QJsonObject row = rows.at(i);
    for (const char *kept : {"inboxDeleted", "sentDeleted", "read"}) row.remove(QLatin1String(kept));
    row.insert("k", row.value("k").toString().toInt());
    row.insert("_send_Time", row.value("_sendTime"));
    if (box == "1") row.insert("sState", sState);
    data.append(row);
  }
  reply(res, 1, QString(), data);
}

void handleAction(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  const QString action = param(req, "actionType");
  if (!member.isEmpty() && (action == "3" || action == "4")) return handleBoxAction(standin, member, action, req, res);
  if (member.isEmpty() || param(req, "CRUID") != member)
    return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  const QStringList pictures = param(req, "Image").split(QLatin1Char(','));
  // A refused letter's uploads stay the member's until the sweep, for his
  // next try to name again.
  const auto refuse = [&](const QString &words) { reply(res, 0, words); };
  if (action != "1" && action != "2" && action != "5") return refuse(QStringLiteral("不支持的操作"));

  QString refusal;
  QJsonObject letter = readLetter(req, &refusal);
  if (letter.isEmpty()) return refuse(refusal);
  const QString sendTime = param(req, "sendTime");
  if (action == "5" ? !isDate(sendTime) : !sendTime.isEmpty()) return refuse(QStringLiteral("送达日期无效"));
  letter.insert("CRUID", member);
  // The sender's name is his record's, whatever the form says.
  letter.insert("formName", statuspoststore::memberName(standin, member));
  letter.insert("sendTime", sendTime);
  letter.insert("sState", action == "5" ? QStringLiteral("4") : QStringLiteral("1"));

  const QString id = param(req, "ID");
  // A change of a draft names the draft's own pictures again, taken as held
  // without a look through his other letters; any other picture must be the
  // member's upload, still held.
  QStringList heldByDraft;
  if (action != "1" && !id.isEmpty()) {
    const QJsonObject old = standin.store().document(kLetters).value("items").toObject().value(id).toObject();
    if (old.value("CRUID").toString() == member) heldByDraft = old.value("Image").toString().split(QLatin1Char(','));
  }
  const std::optional<unnameduploads::Claimed> claimed =
      unnameduploads::claim(standin.store(), member, pictures, heldByDraft);
  if (!claimed) return refuse(QString::fromUtf8(unnameduploads::kNotHeld));
  // The letter keeps its new pictures from now: charged to him (counted in
  // his window as they came); beyond his bounds they stay his unnamed
  // uploads for a later try.
  const int count = int(claimed->held.size());
  const qint64 bytes = claimed->bytes();
  if (count > 0) {
    if (const int charged = standin.hub().hubStore().charge({member, count, bytes, false, true}); charged != 1) {
      unnameduploads::unclaim(standin.store(), member, *claimed);
      return refuse(charged == 0 ? QString::fromUtf8(MemberLedger::kRefusal) : QStringLiteral("书信不存在"));
    }
  }

  const QString now = Clock::instance().currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QString stored;
  QString failure = QStringLiteral("书信不存在");
  QStringList replaced;  // the draft's pictures the change leaves out
  const QString phone = memberPhone(standin.store(), member);
  const auto refuseWith = [&](const QString &words) {
    failure = words;
    return false;
  };
  const bool done = standin.store().update(kLetters, [&](QJsonObject &doc) {
    QJsonObject items = doc.value("items").toObject();
    QJsonObject counts = doc.value("counts").toObject();
    if (action == "1") {
      if (counts.value(member).toInt() >= kMaxLettersPerMember) return refuseWith(QStringLiteral("草稿过多"));
      const qint64 next = qint64(doc.value("next").toDouble(1));
      stored = QString::number(next);
      letter.insert("SenderPhone", phone);
      letter.insert("CreateTime", now);
      doc.insert("next", double(next + 1));
      counts.insert(member, counts.value(member).toInt() + 1);
    } else {
      // Only the member's own drafts change; a sent letter stays as sent.
      const QJsonObject old = items.value(id).toObject();
      if (id.isEmpty() || old.isEmpty() || old.value("CRUID").toString() != member ||
          old.value("sState").toString() != QLatin1String("1"))
        return refuseWith(failure);
      stored = id;
      const QStringList before = old.value("Image").toString().split(QLatin1Char(','));
      // The draft changed meanwhile and no longer names what it was taken to.
      for (const QString &entry : heldByDraft)
        if (!before.contains(entry)) return refuseWith(QString::fromUtf8(unnameduploads::kNotHeld));
      const QStringList kept = letter.value("Image").toString().split(QLatin1Char(','));
      for (const QString &entry : before)
        if (!kept.contains(entry)) replaced << entry;
      letter.insert("SenderPhone", old.value("SenderPhone"));
      letter.insert("CreateTime", old.value("CreateTime"));
    }
    letter.insert("ID", stored);
    letter.insert("_updateTime", now);
    if (action == "5") letter.insert("_sendTime", now);
    items.insert(stored, letter);
    doc.insert("items", items);
    doc.insert("counts", counts);
    return true;
  });
  if (!done) {
    // Refused or not written: the uploads are given back for the next try.
    unnameduploads::unclaim(standin.store(), member, *claimed);
    standin.hub().hubStore().release(member, count, bytes);
    return reply(res, 0, failure);
  }
  const auto [gone, freed] = unnameduploads::dropUnnamed(standin.store(), replaced);
  standin.hub().hubStore().release(member, gone, freed);
  replyJson(res, QJsonObject{{"Result", 1}, {"Message", ""}, {"Tag", stored.toLongLong()}});
}

// A seed letter's picture: a sky over hills in a colour of its own.
bool drawLetterPicture(const QString &path, int width, int height, int hue) {
  QImage img(width, height, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
  sky.setColorAt(1, QColor::fromHsv(hue, 40, 255));
  p.fillRect(img.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv((hue + 120) % 360, 150, 150));
  p.drawEllipse(QPointF(width * 0.3, height * 1.05), width * 0.6, height * 0.45);
  p.setBrush(QColor::fromHsv((hue + 100) % 360, 170, 120));
  p.drawEllipse(QPointF(width * 0.85, height * 1.1), width * 0.5, height * 0.4);
  p.end();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  return img.save(&buffer, "JPG", 85) && PrivateFiles::writeAtomically(path, jpeg);
}

// Fills a letters document that never held a letter from fixtures/letters.json:
// bodies coded as the app codes them, times counted back from now, pictures
// drawn into the image host's folder.
void seedLetters(StandinStore &store) {
  if (store.document(kLetters).contains(QStringLiteral("next"))) return;
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("letters.json")));
  if (!f.open(QIODevice::ReadOnly)) return;
  const QJsonArray fixture = QJsonDocument::fromJson(f.readAll()).array();
  const QString uploads = QDir(store.dataDir()).filePath(QStringLiteral("uploads"));
  const QDateTime now = Clock::instance().currentDateTime();
  QJsonObject items;
  qint64 id = 1;
  for (const QJsonValue &v : fixture) {
    QJsonObject letter = v.toObject();
    if (letter.isEmpty()) continue;
    QString coding;
    for (int i = 0; i < 32; ++i) coding += QChar('A' + QRandomGenerator::system()->bounded(26));
    const int k = int(QRandomGenerator::system()->bounded(15));
    const QString key = coding.mid(k, 16);
    QString iv;
    for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
    letter.insert("content", SecurityUtil::encryptAESData(letter.value("content").toString(), key, iv).value_or(QString()));
    letter.insert("Coding", coding);
    letter.insert("k", QString::number(k));
    QStringList images;
    for (const QJsonValue &size : letter.take("pictures").toArray()) {
      const int w = std::clamp(size.toArray().at(0).toInt(), 16, 2000), h = std::clamp(size.toArray().at(1).toInt(), 16, 2000);
      const QString name = QStringLiteral("Letterseed%1").arg(id * 10 + images.size(), 22, 10, QLatin1Char('0'));
      if (PrivateFiles::makePrivateDir(uploads) &&
          drawLetterPicture(QDir(uploads).filePath(name + ".jpg"), w, h, int((id * 70 + images.size() * 40) % 360)))
        images << QStringLiteral("uploads/%1.jpg#%2#%3").arg(name).arg(w).arg(h);
    }
    letter.insert("Image", images.isEmpty() ? QStringLiteral(" ") : images.join(QLatin1Char(',')));
    const QDateTime sent = now.addDays(-letter.take("ageDays").toInt());
    const QString stamp = sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    letter.insert("sState", "4");
    letter.insert("sendTime", sent.toString(QStringLiteral("yyyy-MM-dd")));
    for (const char *key : {"CreateTime", "_updateTime", "_sendTime"}) letter.insert(key, stamp);
    for (const char *key : {"RecoveryCoding", "SecurityRules", "k_"}) letter.insert(key, QString());
    letter.insert("ID", QString::number(id));
    items.insert(QString::number(id), letter);
    ++id;
  }
  store.update(kLetters, [&](QJsonObject &doc) {
    if (doc.contains(QStringLiteral("next"))) return false;
    doc.insert("items", items);
    doc.insert("next", double(id));
    return true;
  });
}

// The control "/standin/letters/deliver": letters sent for a later day reach
// their inbox today; "id" names one, none means every one still waiting.
// The app's own rule (delivery from the day after the letter's date) stays.
void handleDeliverNow(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString only = QString::fromStdString(req.get_param_value("id")).trimmed();
  const QString today = Clock::instance().currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
  int count = 0;
  standin.store().update(kLetters, [&](QJsonObject &doc) {
    QJsonObject items = doc.value("items").toObject();
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (!only.isEmpty() && it.key() != only) continue;
      QJsonObject letter = it.value().toObject();
      if (letter.value("sState").toString() != QLatin1String("4") || delivered(letter)) continue;
      letter.insert("sendTime", today);
      it.value() = letter;
      ++count;
    }
    if (count == 0) return false;
    doc.insert("items", items);
    return true;
  });
  res.set_content(QJsonDocument(QJsonObject{{"ok", true}, {"delivered", count}}).toJson(QJsonDocument::Compact).toStdString(),
                  "application/json; charset=utf-8");
}

}  // namespace letterroutes

void registerLetterRoutes(Standin &standin) {
  standin.http().Post("/standin/letters/deliver", [&standin](const httplib::Request &req, httplib::Response &res) {
    letterroutes::handleDeliverNow(standin, req, res);
  });
  letterroutes::seedLetters(standin.store());
  const auto handler = [&standin](const httplib::Request &req, httplib::Response &res) {
    letterroutes::handleAction(standin, req, res);
  };
  postBothSpellings(standin.http(), Standin::apiPrefix(), "api/ViewData/c_CorrespondenceAction", sessionExpired, handler);
  const auto list = [&standin](const httplib::Request &req, httplib::Response &res) {
    letterroutes::handleList(standin, req, res);
  };
  postBothSpellings(standin.http(), Standin::apiPrefix(), "api/ViewData/Get_c_CorrespondenceAction", sessionExpired, list);
}
