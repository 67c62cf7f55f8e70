// The stand-in's paged lists with every item made in one second: paged by
// page number as the app asks, each list hands out every item once, in its
// order, across every seam. The lists order by a unique key (their stored
// order, or a unique number), never by a time alone.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "CircleKit.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

constexpr int kItems = 45;  // past the seams of pages of 10 and of 20
const QString kSameTime = QStringLiteral("2026-01-05 10:00:00");
constexpr double kSameSecond = 1767607200;

QString pageSeamText(int n) { return QString::number(n); }

}  // namespace

class PageSeamRoutesTest : public SignedInRoutes {
 protected:
  struct Route {
    const char *name;
    std::string path;
    const char *pageKey;
    httplib::Params form;  // the page number is added
    bool asLi = false;     // the request is Li's, not Zhang's
    // Puts kItems items of one time in the store; the ids in the list's order.
    std::function<QStringList()> seed;
    // The ids of one page's answer.
    std::function<QStringList(const QJsonObject &answer)> ids;
  };

  static QStringList idsOf(const QJsonArray &items, const char *key = "ID") {
    QStringList out;
    for (const QJsonValue &v : items) out << v.toObject().value(QLatin1String(key)).toVariant().toString();
    return out;
  }
  static QStringList dataIds(const QJsonObject &answer) { return idsOf(answer.value("Data").toArray()); }

  // Circle 302 with its seed posts, notices and members, ready to be changed.
  void changeCircle302(const std::function<void(QJsonObject &circle)> &change) {
    circlekit::ensureSeeded(host->store());
    host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
      QJsonArray list = doc.value("circles").toArray();
      for (qsizetype c = 0; c < list.size(); ++c) {
        QJsonObject circle = list.at(c).toObject();
        if (circle.value("ID").toInt() != 302) continue;
        change(circle);
        list.replace(c, circle);
      }
      doc.insert("circles", list);
      return true;
    });
  }
  // Circle posts newest first, as a publish puts them, all of one second.
  QStringList seedCirclePosts() {
    QStringList ids;
    changeCircle302([&](QJsonObject &circle) {
      QJsonArray posts;
      for (int i = 0; i < kItems; ++i) {
        const QString id = pageSeamText(80000 + kItems - i);
        posts.append(QJsonObject{{"ID", id.toInt()}, {"fbz_ID", kLi}, {"Title", "同一秒"}, {"createTime", kSameTime},
                                 {"Imgs", QStringLiteral("Upload/CirclePost/%1_0.jpg#10#10").arg(id)}});
        ids << id;
      }
      circle.insert("posts", posts);
    });
    return ids;
  }
  // Status posts of Li for everybody, newest first, of one second; every
  // third without a like, the others with one or two.
  QStringList seedStatusPosts(bool byHeat) {
    // A first list request seeds the posts; they are then replaced.
    post("api/ViewData/GetSincerityRings_All", {{"cruid", kZhang}, {"type", "1"}, {"PageIndex", "1"}}, zhangToken);
    QJsonArray posts;
    QList<std::pair<int, QString>> heat;
    for (int i = 0; i < kItems; ++i) {
      const QString id = pageSeamText(90000 + kItems - i);
      QJsonArray likes;
      for (int k = 0; k < i % 3; ++k) likes.append(QJsonObject{{"CRUID", QString::number(500000 + k)}});
      posts.append(QJsonObject{{"ID", id}, {"fbz_ID", kLi}, {"qxState", "1"}, {"Content", "同一秒的动态"},
                               {"createTime", kSameTime}, {"Imgs", "Upload/Moments/x_0.jpg"},
                               {"yl0", QString::fromUtf8(QJsonDocument(likes).toJson(QJsonDocument::Compact))}});
      heat.append({int(likes.size()), id});
    }
    host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
      doc.insert("statusPosts", posts);
      return true;
    });
    // Hottest first; equally hot ones newest first.
    if (byHeat) std::stable_sort(heat.begin(), heat.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList ids;
    for (const auto &h : heat) ids << h.second;
    return ids;
  }
  // Letters of one second: Zhang's sent ones and Li's to Zhang, unread.
  QStringList seedLetters(bool inbox) {
    QJsonObject items;
    QStringList sent, received;
    for (int i = 1; i <= 2 * kItems; ++i) {
      const bool toZhang = i % 2 == 0;
      const QString id = pageSeamText(i);
      items.insert(id, QJsonObject{{"ID", id}, {"CRUID", toZhang ? kLi : kZhang},
                                   {"AddresseeCRUID", toZhang ? kZhang : kLi}, {"sState", "4"}, {"sendTime", ""},
                                   {"k", "1"}, {"CreateTime", kSameTime}, {"_updateTime", kSameTime},
                                   {"_sendTime", kSameTime}});
      (toZhang ? received : sent).prepend(id);  // newest (highest id) first
    }
    host->store().update("letters", [&](QJsonObject &doc) {
      doc.insert("items", items);
      doc.insert("next", double(2 * kItems + 1));
      return true;
    });
    return inbox ? received : sent;
  }
  // Declarations of one minute, each with its own place on the board.
  QStringList seedDeclarations() {
    QJsonObject declarations;
    QStringList ids;
    for (int i = 0; i < kItems; ++i) {
      const QString owner = pageSeamText(300000 + i);
      declarations.insert(owner, QJsonObject{{"CRUID", owner}, {"Title", "笔友"}, {"DatingDeclaration", "同一分钟"},
                                             {"_CreateTime", "2026-01-05 10:00"}, {"order", double(2000 + i)}});
      ids.prepend(owner);  // the latest first
    }
    host->store().update("penpals", [&](QJsonObject &doc) {
      doc.insert("declarations", declarations);
      doc.insert("nextOrder", double(2000 + kItems));
      return true;
    });
    return ids;
  }
  QStringList seedPenFriends() {
    QJsonArray friends;
    QStringList ids;
    for (int i = 0; i < kItems; ++i) {
      friends.append(pageSeamText(310000 + i));
      ids << pageSeamText(310000 + i);
    }
    host->store().update("penpals", [&](QJsonObject &doc) {
      QJsonObject all = doc.value("friends").toObject();
      all.insert(kZhang, friends);
      doc.insert("friends", all);
      return true;
    });
    return ids;
  }
  // Li's supply posts of one second near Zhang's last position, newest first.
  QStringList seedSupplyPosts() {
    QJsonArray posts;
    QStringList ids;
    for (int i = 0; i < kItems; ++i) {
      const QString id = pageSeamText(70000 + kItems - i);
      posts.append(QJsonObject{{"ID", id}, {"CRUID", kLi}, {"yl1", 1}, {"Title", "同一秒"}, {"createdAt", kSameSecond},
                               {"lat", 39.9}, {"lng", 116.4}});
      ids << id;
    }
    host->store().update("supply", [&](QJsonObject &doc) {
      doc.insert("posts", posts);
      return true;
    });
    host->store().update("points", [&](QJsonObject &doc) {
      doc.insert(kZhang, QJsonObject{{"lat", 39.9}, {"lng", 116.4}});
      return true;
    });
    return ids;
  }
  QStringList seedFavourites() {
    const QStringList posts = seedSupplyPosts();
    QJsonArray collected;
    for (const QString &id : posts) collected.append(id);  // the latest collected first
    host->store().update("supply-favourites", [&](QJsonObject &doc) {
      doc.insert(kZhang, collected);
      return true;
    });
    return posts;
  }

  // Every page from the first until one comes empty: the ids in the order
  // the pages gave them.
  QStringList pageThrough(const Route &r) {
    QStringList seen;
    for (int page = 1; page <= 20; ++page) {
      httplib::Params form = r.form;
      form.emplace(r.pageKey, std::to_string(page));
      const QJsonObject answer = post(r.path, form, r.asLi ? liToken : zhangToken);
      EXPECT_EQ(answer.value("Result").toInt(), 1) << r.path << " page " << page;
      const QStringList ids = r.ids(answer);
      if (ids.isEmpty()) break;
      seen += ids;
    }
    return seen;
  }
};

TEST_F(PageSeamRoutesTest, ItemsOfOneTimeComeOnceInOrderAcrossEveryPageSeam) {
  const auto floors = [](const QJsonObject &a) { return idsOf(a.value("Data").toObject().value("discuss").toArray()); };
  const auto textData = [](const QJsonObject &a) {
    return idsOf(QJsonDocument::fromJson(a.value("Data").toString().toUtf8()).array());
  };
  const auto owners = [](const QJsonObject &a) { return idsOf(a.value("Data").toArray(), "CRUID"); };
  const std::string supplyPlace = "116.400000,39.900000";
  const QList<Route> routes = {
      {"status posts, newest first", "api/ViewData/GetSincerityRings_All", "PageIndex",
       {{"cruid", kZhang}, {"type", "1"}, {"order", "1"}}, false,
       [this] { return seedStatusPosts(false); }, dataIds},
      {"status posts, hottest first", "api/ViewData/GetSincerityRings_All", "PageIndex",
       {{"cruid", kZhang}, {"type", "1"}, {"order", "2"}}, false,
       [this] { return seedStatusPosts(true); }, dataIds},
      {"status post pictures of friends", "API/GetPYQ_Imgs", "PageIndex", {{"id", kZhang}, {"ids", kLi}}, false,
       [this] { return seedStatusPosts(false); }, textData},
      {"a circle's posts", "API/GetMyCircleTitles", "pageIndex", {{"id", "302"}}, false,
       [this] { return seedCirclePosts(); }, dataIds},
      {"a circle's album", "API/GetMyCircleImages", "pageIndex", {{"cruid", kZhang}, {"qzid", "302"}, {"type", "2"}},
       false, [this] { return seedCirclePosts(); }, dataIds},
      {"a circle post's floors, oldest first", "API/GetSincerityRingByID_GetPages", "pageIndex",
       {{"id", "88001"}, {"cruid", kZhang}},
       false,
       [this] {
         QStringList ids;
         changeCircle302([&](QJsonObject &circle) {
           QJsonArray floors;
           for (int i = 0; i < kItems; ++i) {
             floors.append(QJsonObject{{"ID", 60000 + i}, {"DiscussCRUID", kLi}, {"createTime", kSameTime}});
             ids << pageSeamText(60000 + i);
           }
           QJsonArray posts = circle.value("posts").toArray();
           posts.prepend(QJsonObject{{"ID", 88001}, {"fbz_ID", kLi}, {"Title", "楼"}, {"floors", floors}});
           circle.insert("posts", posts);
         });
         return ids;
       },
       floors},
      {"a circle's notices", "API/GetMyCircleNotices", "pageIndex", {{"id", "302"}}, false,
       [this] {
         QStringList ids;
         changeCircle302([&](QJsonObject &circle) {
           QJsonArray notices;
           for (int i = 0; i < kItems; ++i) {
             const QString id = pageSeamText(50000 + kItems - i);
             notices.append(QJsonObject{{"ID", id.toInt()}, {"Title", "公告"}, {"PublisherTime", kSameTime}});
             ids << id;
           }
           circle.insert("notices", notices);
         });
         return ids;
       },
       dataIds},
      {"letters sent", "api/ViewData/Get_c_CorrespondenceAction", "PageIndex",
       {{"CRUID", kZhang}, {"tType", "3"}, {"sState", "2"}}, false,
       [this] { return seedLetters(false); }, dataIds},
      {"letters received", "api/ViewData/Get_c_CorrespondenceAction", "PageIndex",
       {{"CRUID", kZhang}, {"tType", "1"}, {"sState", "2"}}, false,
       [this] { return seedLetters(true); }, dataIds},
      {"the pen-pal board", "api/ViewData/GetPenPalList", "PageIndex", {{"CRUID", kZhang}, {"actionType", "2"}},
       false, [this] { return seedDeclarations(); }, owners},
      {"pen friends", "api/ViewData/GetPenPalList", "PageIndex", {{"CRUID", kZhang}, {"actionType", "1"}}, false,
       [this] { return seedPenFriends(); }, owners},
      {"supply posts", "api/ViewData/Get_SupplyDemand", "pageIndex",
       {{"cruid", kZhang}, {"type", "6"}, {"tType", "1"}, {"cTimeType", "5"}, {"fw", "5000000"}, {"po", supplyPlace},
        {"keyword", ""}},
       false, [this] { return seedSupplyPosts(); }, dataIds},
      {"supply posts collected", "api/ViewData/Get_SupplyDemand", "pageIndex",
       {{"cruid", kZhang}, {"type", "4"}, {"tType", "3"}}, false,
       [this] { return seedFavourites(); }, dataIds},
      {"a member's own supply posts", "API/GetMyGongandXu", "pageindex", {{"cruid", kLi}, {"type", "1"}}, true,
       [this] { return seedSupplyPosts(); }, dataIds},
      {"supply posts pushed nearby", "API/GetDataByTUIJian", "PageIndex", {{"cruid", kZhang}}, false,
       [this] { return seedSupplyPosts(); }, dataIds},
  };
  for (const Route &r : routes) {
    SCOPED_TRACE(r.name);
    const QStringList expected = r.seed();
    ASSERT_EQ(expected.size(), kItems);
    EXPECT_EQ(pageThrough(r).join(' ').toStdString(), expected.join(' ').toStdString());
  }
}
