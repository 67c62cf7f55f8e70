// The API host's pen pals. "/api/ViewData/GetPenPalList" pages the
// declaration board ("actionType" "2": every declaration, newest first, those
// whose title or text holds "search") and the member's pen friends ("1", with
// "Tag" = the requests waiting for him). "api/ViewData/ActionAddFriend" asks
// the owner of a declaration (1), answers a waiting request ("dealResult" "2"
// agrees, "-1" ignores), drops a pen friend (3) and deletes the own
// declaration (4). "api/ViewData/UpdatePenPal" keeps one declaration a member,
// replaced on every publish; "api/ViewData/GetAddFriend" lists the requests
// that wait for the member. Every route acts only for the member of the
// session token: "CRUID" ("cruid") must name him. A fresh data folder gets a
// board of 30 declarations and two requests waiting for 张伟.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <httplib.h>

#include "AccountRoutes.h"
#include "Clock.h"
#include "FormBody.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "WholeText.h"

namespace penpalroutes {

// One document holds it all: "declarations" and "people" by member id, "requests" from the member
// asked to the list of those asking, "friends" from a member to a list of ids, and "nextOrder",
// the sort number the next publish takes.
const QString kPenPals = QStringLiteral("penpals");
constexpr int kPageSize = 10;
// The text limits are compared with QString sizes, so they count UTF-16 units, not bytes: a
// Chinese character is usually one, an emoji often two.
constexpr int kMaxTitle = 30;
constexpr int kMaxText = 2000;
constexpr int kMaxAddress = 60;
constexpr int kMaxSearch = 60;
// Counted per member asked, not per member asking.
constexpr int kMaxWaiting = 200;
// A declaration of 2000 Chinese characters is some 18 KB once form-encoded,
// past the HTTP library's own form limit: the publish body is read here, with
// room for the title, the place and the other fields.
constexpr size_t kMaxPublishBytes = 64u * 1024;

// Name, avatar path and phone of a member; the seed owners who have no
// account keep theirs in the document's "people".
struct Person {
  // The flag tells a person found with an empty name from an id that belongs to nobody.
  QString name, head, phone;
  bool known = false;
};

// Accounts are searched before the seed people, so once an account has the id its own name,
// picture and phone win. When neither has it, the result is empty with known false.
Person person(const StandinStore &store, const QJsonObject &doc, const QString &id) {
  Person p;
  const QJsonObject members = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    if (record.value("cruID").toVariant().toString() != id) continue;
    p.name = record.value("sName").toString();
    if (p.name.isEmpty()) p.name = record.value("yl3").toString();
    p.head = record.value("yl2").toString();
    // The member table is keyed by phone, so the key itself is the number.
    p.phone = it.key();
    p.known = true;
    return p;
  }
  const QJsonObject seed = doc.value("people").toObject().value(id).toObject();
  if (seed.isEmpty()) return p;
  p.name = seed.value("Name").toString();
  p.head = seed.value("HeadImg").toString();
  p.phone = seed.value("phone").toString();
  p.known = true;
  return p;
}

// Exact to the minute only, so two publishes can carry the same text; the board sorts by "order"
// instead.
QString now() { return Clock::instance().currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// One to twenty digits; handleAction() tests this before it looks the id up among the members.
bool isId(const QString &text) {
  static const QRegularExpression digits = wholeTextPattern(QStringLiteral("[0-9]{1,20}"));
  return digits.match(text).hasMatch();
}

// A member without an entry gets an empty list, because missing JSON values turn into empty
// objects and arrays.
QStringList friendsOf(const QJsonObject &doc, const QString &member) {
  QStringList out;
  for (const QJsonValue &v : doc.value("friends").toObject().value(member).toArray()) out << v.toString();
  return out;
}

QJsonArray waitingFor(const QJsonObject &doc, const QString &member) {
  return doc.value("requests").toObject().value(member).toArray();
}

// The acting member when "CRUID" (or "cruid") names the token's member; "" otherwise.
QString actingMember(Standin &standin, const httplib::Request &req, const char *key) {
  // A missing parameter reads as a mismatch too, so callers have a single case to refuse: the
  // empty string.
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, key) != member) return QString();
  return member;
}

// Pages count from 1: of 25 entries page 2 gives indexes 10 to 19, page 3 gives 20 to 24 and page
// 4 is empty. Text that is no number, or a page outside 1 to 100000, gives an empty list, not an
// error.
QJsonArray page(const QJsonArray &all, const QString &pageText) {
  bool ok = false;
  const qint64 index = pageText.toLongLong(&ok);
  QJsonArray out;
  if (!ok || index < 1 || index > 100000) return out;
  for (qint64 i = (index - 1) * kPageSize; i < std::min<qint64>(all.size(), index * kPageSize); ++i)
    out.append(all.at(int(i)));
  return out;
}

void handleList(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = actingMember(standin, req, "CRUID");
  if (member.isEmpty()) return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  const QString type = param(req, "actionType");
  const QJsonObject doc = standin.store().document(kPenPals);
  const QStringList friends = friendsOf(doc, member);
  if (type == QLatin1String("1")) {
    const QJsonObject declarations = doc.value("declarations").toObject();
    QJsonArray all;
    for (const QString &id : friends) {
      const Person p = person(standin.store(), doc, id);
      // A pen friend need not have a declaration; his address is then sent as null, as is one that
      // was stored as null.
      const QJsonValue address = declarations.value(id).toObject().value("LastAddress");
      all.append(QJsonObject{{"CRUID", id},
                             {"Name", p.name},
                             {"LastAddress", address.isString() ? address : QJsonValue()},
                             {"phone", p.phone}});
    }
    // "Tag" counts all waiting requests, whatever page is asked for. The answer is built by hand
    // because it carries this extra field.
    QJsonObject out{{"Result", 1}, {"Message", QString()}, {"Data", page(all, param(req, "PageIndex"))},
                    {"Tag", waitingFor(doc, member).size()}};
    return replyJson(res, out);
  }
  if (type != QLatin1String("2")) return reply(res, -1, QStringLiteral("参数错误"));
  // An overlong search is cut to its first 60 units, while overlong texts in handlePublish() are
  // refused. An empty search matches every declaration.
  const QString search = param(req, "search").trimmed().left(kMaxSearch);
  QList<QJsonObject> board;
  const QJsonObject declarations = doc.value("declarations").toObject();
  for (auto it = declarations.begin(); it != declarations.end(); ++it) {
    QJsonObject d = it.value().toObject();
    if (!search.isEmpty() && !d.value("Title").toString().contains(search, Qt::CaseInsensitive) &&
        !d.value("DatingDeclaration").toString().contains(search, Qt::CaseInsensitive))
      continue;
    board << d;
  }
  // The stored object iterates by member id, so the newest-first order has to be made here, from
  // the number each publish was given.
  std::sort(board.begin(), board.end(), [](const QJsonObject &a, const QJsonObject &b) {
    return a.value("order").toDouble() > b.value("order").toDouble();
  });
  QJsonArray all;
  // Each declaration is a copy, so the fields added and removed below never reach the store. Name
  // and picture are looked up at reading time and thus follow changes in the member's record.
  for (QJsonObject d : board) {
    const QString owner = d.value("CRUID").toString();
    const Person p = person(standin.store(), doc, owner);
    const bool isFriend = friends.contains(owner);
    // The sort number is for the store's own use and does not go out.
    d.remove("order");
    d.insert("Name", p.name);
    d.insert("HeadImg", p.head);
    d.insert("isFriend", isFriend ? 1 : 0);
    // A member's phone goes only to his pen friends (and himself).
    d.insert("phone", isFriend || owner == member ? p.phone : QString());
    all.append(d);
  }
  reply(res, 1, QString(), page(all, param(req, "PageIndex")));
}

void handleAction(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = actingMember(standin, req, "CRUID");
  if (member.isEmpty()) return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  const QString type = param(req, "actionType");
  const QString other = param(req, "add_CRUID");
  // The callback below sets these two, and the reply goes out after the update. A refusal leaves 0
  // and sets a message; 1 with an empty message is success.
  int result = 0;
  QString message;
  // Looked up before the update: the store is locked while it runs.
  const QJsonObject current = standin.store().document(kPenPals);
  // The test for digits comes first, so other text is never searched for among the members.
  const bool otherKnown = isId(other) && person(standin.store(), current, other).known;
  const QString memberName = person(standin.store(), current, member).name;
  // The checks on friends and requests run inside the update, on the document about to be changed,
  // as the copy read above may be out of date. A branch that returns false leaves doc untouched,
  // because the edits are made on local copies.
  standin.store().update(kPenPals, [&](QJsonObject &doc) {
    QJsonObject friends = doc.value("friends").toObject();
    QJsonObject requests = doc.value("requests").toObject();
    QJsonObject declarations = doc.value("declarations").toObject();
    // Sets or clears b in a's list, one direction only, so callers run it twice. Every old entry
    // of b goes first, which keeps the list free of duplicates: [7, 9, 7] with 7 switched on
    // becomes [9, 7]. Walking backwards keeps the remaining indexes right after a removal.
    const auto link = [&](const QString &a, const QString &b, bool on) {
      QJsonArray list = friends.value(a).toArray();
      for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list.at(i).toString() == b) list.removeAt(i);
      if (on) list.append(b);
      friends.insert(a, list);
    };
    if (type == QLatin1String("1")) {
      if (!isId(other) || other == member || !otherKnown) {
        message = QStringLiteral("对方不存在");
        return false;
      }
      // Asking someone who is a pen friend already counts as success, and nothing is changed.
      if (friendsOf(doc, member).contains(other)) {
        result = 1;
        return false;
      }
      QJsonArray waiting = requests.value(other).toArray();
      // A repeated request succeeds as well, without a second entry, so a member takes at most one
      // of the other's waiting places.
      for (const QJsonValue &v : waiting)
        if (v.toObject().value("CRUID").toString() == member) {
          result = 1;
          return false;
        }
      // The 200th request is still taken; the next one is refused until the other member answers
      // some.
      if (waiting.size() >= kMaxWaiting) {
        message = QStringLiteral("对方的请求太多，请稍后再试");
        return false;
      }
      // The name is stored as it is now; handleRequests() shows this copy even if the member is
      // renamed later.
      waiting.append(QJsonObject{{"CRUID", member}, {"Name", memberName}, {"time", now()}});
      requests.insert(other, waiting);
    } else if (type == QLatin1String("2")) {
      const QString deal = param(req, "dealResult");
      if (deal != QLatin1String("2") && deal != QLatin1String("-1")) {
        message = QStringLiteral("参数错误");
        return false;
      }
      // Taken from the acting member's own list, so a request can be answered only by the member
      // it was sent to.
      QJsonArray waiting = requests.value(member).toArray();
      int found = -1;
      for (int i = 0; i < waiting.size(); ++i)
        if (waiting.at(i).toObject().value("CRUID").toString() == other) found = i;
      if (found < 0) {
        message = QStringLiteral("请求不存在");
        return false;
      }
      // The request goes whether it was agreed to or ignored, which leaves the sender free to ask
      // again.
      waiting.removeAt(found);
      requests.insert(member, waiting);
      if (deal == QLatin1String("2")) {
        // Friendship is stored in both lists, since each member's rights, such as seeing the
        // phone, are read from his own.
        link(member, other, true);
        link(other, member, true);
      }
    } else if (type == QLatin1String("3")) {
      if (!friendsOf(doc, member).contains(other)) {
        message = QStringLiteral("不是笔友");
        return false;
      }
      // Both directions go, so either one can end it for both.
      link(member, other, false);
      link(other, member, false);
    } else if (type == QLatin1String("4")) {
      if (!declarations.contains(member)) {
        message = QStringLiteral("没有交友宣言");
        return false;
      }
      // Pen friends and waiting requests stay. The letter counts go with the declaration, so a
      // later publish starts them at 0.
      declarations.remove(member);
    } else {
      message = QStringLiteral("参数错误");
      return false;
    }
    // The three objects are copies taken from doc, so without these inserts the edits would be
    // lost.
    doc.insert("friends", friends);
    doc.insert("requests", requests);
    doc.insert("declarations", declarations);
    result = 1;
    return true;
  });
  reply(res, result, message);
}

void handlePublish(Standin &standin, const httplib::Request &req, const httplib::ContentReader &reader,
                   httplib::Response &res) {
  // The session is checked before the body is read, so a request without one costs no reading.
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return sessionExpired(res);
  FormBody::Form form;
  const FormBody::Outcome read = FormBody::read(req, reader, kMaxPublishBytes, &form, member);
  if (read == FormBody::Outcome::Busy) return FormBody::answerFailure(res, read);
  if (read != FormBody::Outcome::Ok) return reply(res, -1, QStringLiteral("交友宣言无效"));
  // A field of the body, or of the query when the body lacks it.
  const auto field = [&](const char *name) {
    const QString key = QString::fromLatin1(name);
    return form.values.contains(key) ? form.text(key) : param(req, name);
  };
  // The id may stand in the body, so it can be compared with the session's member only after
  // reading. No other member's declaration can be replaced this way.
  if (field("CRUID") != member) return sessionExpired(res);
  const QString title = field("Title"), text = field("DatingDeclaration");
  const QString address = field("LastAddress");
  // Title and text are required; the place may stay empty.
  if (title.isEmpty() || text.isEmpty()) return reply(res, -1, QStringLiteral("交友宣言无效"));
  // Beyond its limit a text is refused, never cut, with the form's own words.
  if (title.size() > kMaxTitle) return reply(res, -1, QStringLiteral("请输入30字以内的的标题"));
  if (text.size() > kMaxText) return reply(res, -1, QStringLiteral("交友宣言最多2000字"));
  if (address.size() > kMaxAddress) return reply(res, -1, QStringLiteral("地址不能超过60字"));
  // Stays false if the callback never runs, which the member then hears as a failed publish.
  bool kept = false;
  standin.store().update(kPenPals, [&](QJsonObject &doc) {
    QJsonObject declarations = doc.value("declarations").toObject();
    // The letter counts carry over from the replaced declaration; with none before, both start at
    // 0.
    const QJsonObject earlier = declarations.value(member).toObject();
    // Each publish takes a new number, so a replaced declaration moves to the top. Seeded ones
    // hold 999 down to 970, so the first publish gets 1000 and sorts above them all.
    const double order = doc.value("nextOrder").toDouble(1000);
    declarations.insert(member, QJsonObject{{"CRUID", member},
                                            {"Title", title},
                                            {"DatingDeclaration", text},
                                            {"LastAddress", address},
                                            {"_CreateTime", now()},
                                            {"WriteNumber", earlier.value("WriteNumber").toInt()},
                                            {"writeLetter", earlier.value("writeLetter").toInt()},
                                            {"order", order}});
    doc.insert("declarations", declarations);
    doc.insert("nextOrder", order + 1);
    kept = true;
    return true;
  });
  if (!kept) return reply(res, 0, QStringLiteral("发布失败，请稍后再试"));
  reply(res, 1, QString());
}

void handleRequests(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = actingMember(standin, req, "cruid");
  if (member.isEmpty()) return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  const QJsonObject doc = standin.store().document(kPenPals);
  QJsonArray out;
  for (const QJsonValue &v : waitingFor(doc, member)) {
    const QJsonObject r = v.toObject();
    // The stored "time" goes out as "CreateTime".
    out.append(QJsonObject{{"CRUID", r.value("CRUID")}, {"Name", r.value("Name")}, {"CreateTime", r.value("time")}});
  }
  reply(res, 1, QString(), out);
}

// Thirty declarations, some without title, place or counts, by seed owners of
// their own (two are members who can sign in), and two requests waiting for 张伟.
void seed(StandinStore &store) {
  // "nextOrder" marks a filled document. Unlike "declarations", which members can empty by
  // deleting, it is never removed, so the seed does not come back.
  if (store.document(kPenPals).contains(QStringLiteral("nextOrder"))) return;
  static const char *const names[] = {"王芳", "刘洋", "林晓", "黄磊", "吴敏", "郑浩", "何静", "马超", "罗兰", "高远",
                                      "梁爽", "宋佳", "唐宁", "韩雪", "冯涛", "邓洁", "曹阳", "彭飞", "许诺", "谢婷",
                                      "沈括", "吕言", "苏晴", "卢峰", "蒋欣", "蔡明", "贾玲", "丁一", "魏然", "薛晨"};
  static const char *const places[] = {"北京市北京市", "四川省成都市", "广东省广州市", "浙江省杭州市", "湖北省武汉市"};
  static const char *const titles[] = {"以笔会友", "寻找爱读书的朋友", "喜欢旅行的来", "慢慢写信", "交个笔友吧"};
  static const char *const texts[] = {
      "喜欢手写信的感觉，一笔一划都是心意。希望认识同样热爱文字的朋友，聊聊读过的书和走过的路。",
      "平时喜欢摄影和徒步，周末常去郊外走走。想找一位能慢慢写信的朋友。",
      "做了十年会计，想换个方式和人交流。写信不急，回信也不急。",
      "刚来到新城市，想认识一些朋友，聊聊生活，也聊聊诚信经营的心得。"};
  const QDateTime start = Clock::instance().currentDateTime();
  QJsonObject declarations, people;
  for (int i = 0; i < 30; ++i) {
    // The first two entries take fixed ids; the rest run from 200003 (i = 2) to 200030 (i = 29).
    const QString id = i == 0 ? QStringLiteral("10025839") : i == 1 ? QStringLiteral("100264")
                                                                   : QString::number(200001 + i);
    // Members who can sign in are found by their record first.
    people.insert(id, QJsonObject{{"Name", QString::fromUtf8(names[i])},
                                    {"HeadImg", QString()},
                                    {"phone", QStringLiteral("1390000%1").arg(1000 + i)}});
    // The remainders spread the gaps: i = 3, 10, 17 and 24 have no title, i = 4, 10, 16, 22 and 28
    // no place, so i = 10 lacks both. Time and order fall together: i = 0 is one hour old with
    // order 999, i = 29 thirty hours with 970.
    QJsonObject d{{"CRUID", id},
                  {"Title", i % 7 == 3 ? QJsonValue() : QJsonValue(QString::fromUtf8(titles[i % 5]))},
                  {"DatingDeclaration", QString::fromUtf8(texts[i % 4])},
                  {"LastAddress", i % 6 == 4 ? QJsonValue() : QJsonValue(QString::fromUtf8(places[i % 5]))},
                  {"_CreateTime", start.addSecs(-3600LL * (i + 1)).toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                  {"WriteNumber", i % 5 == 2 ? QJsonValue() : QJsonValue(10 + i * 3)},
                  {"writeLetter", i % 5 == 2 ? QJsonValue() : QJsonValue(i % 4)},
                  {"order", double(999 - i)}};
    declarations.insert(id, d);
  }
  // Ids and names must match the people above: 200004 is i = 3 and 200005 is i = 4.
  const QJsonObject requests{
      {"100231", QJsonArray{QJsonObject{{"CRUID", "200004"}, {"Name", "黄磊"}, {"time", now()}},
                            QJsonObject{{"CRUID", "200005"}, {"Name", "吴敏"}, {"time", now()}}}}};
  // Entered in both directions, the same shape that link() keeps.
  const QJsonObject friends{{"100231", QJsonArray{"10025839"}}, {"10025839", QJsonArray{"100231"}}};
  store.update(kPenPals, [&](QJsonObject &doc) {
    // Tested again inside the update, in case the document was filled after the first look.
    if (doc.contains(QStringLiteral("nextOrder"))) return false;
    doc.insert("declarations", declarations);
    doc.insert("people", people);
    doc.insert("requests", requests);
    doc.insert("friends", friends);
    doc.insert("nextOrder", 1000.0);
    return true;
  });
}

}  // namespace penpalroutes

void registerPenPalRoutes(Standin &standin) {
  // Runs before the routes exist, so the first request already finds the board.
  penpalroutes::seed(standin.store());
  // The handlers keep a reference to standin, which must therefore outlive the server's routes;
  // the function pointer is copied, as this helper ends with the registration.
  const auto on = [&standin](const char *path, void (*handler)(Standin &, const httplib::Request &, httplib::Response &)) {
    const auto h = [&standin, handler](const httplib::Request &req, httplib::Response &res) { handler(standin, req, res); };
    postBothSpellings(standin.http(), Standin::apiPrefix(), path, sessionExpired, h);
  };
  on("api/ViewData/GetPenPalList", penpalroutes::handleList);
  on("api/ViewData/ActionAddFriend", penpalroutes::handleAction);
  on("api/ViewData/GetAddFriend", penpalroutes::handleRequests);
  // Publishing carries the long text: its body is read with a cap of its own.
  postBothSpellings(standin.http(), Standin::apiPrefix(), "api/ViewData/UpdatePenPal", sessionExpired,
                    [&standin](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                      penpalroutes::handlePublish(standin, req, reader, res);
                    });
}
