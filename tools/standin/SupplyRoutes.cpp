// The API host's supply and demand list: "api/ViewData/Get_SupplyDemand" for
// the home's list and map, and "API/GetSupplyDemandDataType" (the categories
// the publish form offers). Posts live in the "supply" document, filled once
// from fixtures/supply.json; their pictures are drawn into the uploads folder
// at first start, named as the image host serves them. Only the member of the
// session token asks, in their own name; every field is checked first.
#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <httplib.h>
#include <optional>

#include "AccountRoutes.h"
#include "Clock.h"
#include "PrivateFiles.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "SupplyPostState.h"
#include "WholeText.h"

namespace supplyroutes {

const QString &kSupply = supplykit::kSupplyDocument;
constexpr int kPageSize = 20;
constexpr int kMaxKeyword = 50;
constexpr qint64 kMaxPage = 100000;
// "5000000" is what the app sends for "不限距离": no distance limit at all.
constexpr qint64 kNoLimitMetres = 5000000;

QString uploadsDir(const StandinStore &store) { return QDir(store.dataDir()).filePath(QStringLiteral("uploads")); }

// A JPEG of a post picture: a calm colour and a few shapes from the name.
// Shapes only: the host runs without a font system.
bool drawSupplyPicture(const QString &path, const QString &name, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  const uint seed = qHash(name);
  img.fill(QColor::fromHsv(int(seed % 360), 90, 210));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    const uint k = seed >> (i * 8);
    p.setBrush(QColor::fromHsv(int((seed + 120 * (i + 1)) % 360), 60, 245, 170));
    const int r = int(std::min(w, h) * (0.15 + 0.1 * (k % 3)));
    p.drawEllipse(QPoint(int(w * ((k % 7) + 1) / 8.0), int(h * (((k >> 3) % 5) + 1) / 6.0)), r, r);
  }
  p.end();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!img.save(&buffer, "JPG", 80)) return false;
  // Made again whenever missing, so no flush to disk: a temporary beside it,
  // private from the start, renamed into place whole.
  const QString temporary = path + QStringLiteral(".tmp");
  QFile::remove(temporary);
  QFile f(temporary);
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
  const bool written = f.write(jpeg) == jpeg.size();
  f.close();
  if (!written || !QFile::rename(temporary, path)) {
    QFile::remove(temporary);
    return false;
  }
  return true;
}

const QRegularExpression &pictureEntry() {
  static const QRegularExpression entry =
      wholeTextPattern(QStringLiteral("uploads/([A-Za-z0-9]{32})\\.jpg#(\\d{1,4})#(\\d{1,4})"));
  return entry;
}

// The seed posts' picture names, kept in the document beside them: the
// image host draws these and no others.
const QString kSeedPictures = QStringLiteral("seedPictures");

QJsonObject seedPictureNames(const QJsonArray &posts) {
  QJsonObject names;
  for (const QJsonValue &v : posts)
    for (const QString &piece : v.toObject().value(QStringLiteral("Img")).toString().split(QLatin1Char(',')))
      if (const QRegularExpressionMatch m = pictureEntry().match(piece.trimmed()); m.hasMatch())
        names.insert(m.captured(1), true);
  return names;
}

// Draws the picture fileName ("<32 letters>.jpg" or its "_da.jpg") when a
// stored seed post names it; the image host asks when it misses one. A
// member's upload is never drawn: one the host no longer holds is not found.
bool makeNamedPicture(StandinStore &store, const QString &fileName) {
  const QRegularExpression &entry = pictureEntry();
  static const QRegularExpression wanted = wholeTextPattern(QStringLiteral("([A-Za-z0-9]{32})(?:_da)?\\.jpg"));
  const QRegularExpressionMatch w = wanted.match(fileName);
  if (!w.hasMatch()) return false;
  const QJsonObject doc = store.document(kSupply);
  if (!doc.value(kSeedPictures).toObject().contains(w.captured(1))) return false;
  for (const QJsonValue &v : doc.value(QStringLiteral("posts")).toArray()) {
    for (const QString &piece : v.toObject().value(QStringLiteral("Img")).toString().split(QLatin1Char(','))) {
      const QRegularExpressionMatch m = entry.match(piece.trimmed());
      if (!m.hasMatch() || m.captured(1) != w.captured(1)) continue;
      const int width = std::clamp(m.captured(2).toInt(), 16, 2000), height = std::clamp(m.captured(3).toInt(), 16, 2000);
      return PrivateFiles::makePrivateDir(uploadsDir(store)) &&
             drawSupplyPicture(QDir(uploadsDir(store)).filePath(fileName), w.captured(1), width, height);
    }
  }
  return false;
}

// Fills an empty "supply" document from the fixture, with times counted back
// from now. The pictures the posts name are drawn when first asked for:
// drawing some 600 of them at every fresh start would hold the host up.
void seedSupply(StandinStore &store) {
  const QJsonObject before = store.document(kSupply);
  if (before.contains(kSeedPictures)) return;
  const QJsonArray fixture = supplykit::fixturePosts();
  // A folder seeded before the names were kept: its seed posts are the fixture's.
  if (before.contains(QStringLiteral("posts"))) {
    store.update(kSupply, [&](QJsonObject &doc) {
      doc.insert(kSeedPictures, seedPictureNames(fixture));
      return true;
    });
    return;
  }
  const qint64 now = qint64(Clock::instance().now());
  QJsonArray posts;
  for (const QJsonValue &v : fixture) {
    QJsonObject post = v.toObject();
    if (post.isEmpty()) continue;
    const qint64 age = qint64(post.take(QStringLiteral("ageMinutes")).toDouble()) * 60;
    post.insert(QStringLiteral("createdAt"), double(now - std::max<qint64>(0, age)));
    posts.append(post);
  }
  store.update(kSupply, [&](QJsonObject &doc) {
    doc.insert(QStringLiteral("posts"), posts);
    doc.insert(kSeedPictures, seedPictureNames(posts));
    return true;
  });
}

// A whole number of digits only, in [min, max].
std::optional<qint64> wholeNumber(const QString &text, qint64 min, qint64 max) {
  static const QRegularExpression digits = wholeTextPattern(QStringLiteral("\\d{1,9}"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  const qint64 v = text.toLongLong();
  if (v < min || v > max) return std::nullopt;
  return v;
}

struct SupplyPoint {
  double lng = 0, lat = 0;
};

// "%lf,%lf", longitude first, within the earth's ranges.
std::optional<SupplyPoint> pointOf(const QString &text) {
  static const QRegularExpression pair =
      wholeTextPattern(QStringLiteral("(-?\\d{1,3}(?:\\.\\d{1,12})?),(-?\\d{1,2}(?:\\.\\d{1,12})?)"));
  const QRegularExpressionMatch m = pair.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const SupplyPoint p{m.captured(1).toDouble(), m.captured(2).toDouble()};
  if (std::fabs(p.lng) > 180 || std::fabs(p.lat) > 90) return std::nullopt;
  return p;
}

double metresBetween(const SupplyPoint &a, const SupplyPoint &b) {
  constexpr double kEarthRadius = 6371000.0;
  constexpr double kRad = M_PI / 180.0;
  const double dLat = (b.lat - a.lat) * kRad, dLng = (b.lng - a.lng) * kRad;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

std::optional<SupplyPoint> postPoint(const QJsonObject &post) {
  const QJsonValue lat = post.value(QStringLiteral("lat")), lng = post.value(QStringLiteral("lng"));
  if (!lat.isDouble() || !lng.isDouble()) return std::nullopt;
  return SupplyPoint{lng.toDouble(), lat.toDouble()};
}

// Seconds a post may be old for each "cTimeType"; 0 is no limit.
qint64 maxAgeOf(qint64 timeType) {
  switch (timeType) {
    case 1: return 10 * 60;
    case 2: return 30 * 60;
    case 3: return 3600;
    case 4: return 24 * 3600;
    default: return 0;
  }
}

bool containsKeyword(const QJsonObject &post, const QString &keyword) {
  if (keyword.isEmpty()) return true;
  for (const char *key : {"Title", "Content", "keyword"}) {
    const QJsonValue v = post.value(QLatin1String(key));
    if (v.isString() && v.toString().contains(keyword, Qt::CaseInsensitive)) return true;
  }
  return false;
}

void handleList(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "cruid") != member)
    return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));

  const QString type = param(req, "type");
  const auto kind = wholeNumber(param(req, "tType"), 1, 3);
  const auto timeType = wholeNumber(param(req, "cTimeType"), 1, 5);
  const auto range = wholeNumber(param(req, "fw"), 1, kNoLimitMetres);
  const auto page = wholeNumber(param(req, "pageIndex"), 1, kMaxPage);
  const auto at = pointOf(param(req, "po"));
  const QString keyword = param(req, "keyword").trimmed();
  if (type == "3") return supplykit::answerPostDetail(standin, member, req, res);
  if (type == "4") return supplykit::answerFavourites(standin, member, req, res);
  if (type != "5" && type != "6") return reply(res, 0, QStringLiteral("查询类型无效"));
  if (!kind || !timeType || !range || !page || !at || keyword.size() > kMaxKeyword)
    return reply(res, 0, QStringLiteral("查询条件无效"));

  const qint64 now = qint64(Clock::instance().now());
  const qint64 maxAge = maxAgeOf(*timeType);
  const bool limited = *range < kNoLimitMetres;
  struct Match {
    QJsonObject post;
    double createdAt;
    double metres;  // -1: the post has no position
  };
  std::vector<Match> matches;
  for (const QJsonValue &v : standin.store().document(kSupply).value(QStringLiteral("posts")).toArray()) {
    const QJsonObject post = v.toObject();
    const bool supply = post.value(QStringLiteral("yl1")).toInt() == 1;
    if ((*kind == 1 && !supply) || (*kind == 2 && supply)) continue;
    const double createdAt = post.value(QStringLiteral("createdAt")).toDouble();
    if (maxAge > 0 && now - createdAt > maxAge) continue;
    if (!containsKeyword(post, keyword)) continue;
    const auto p = postPoint(post);
    const double metres = p ? metresBetween(*at, *p) : -1;
    if (limited && (metres < 0 || metres > double(*range))) continue;
    matches.push_back({post, createdAt, metres});
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Match &a, const Match &b) { return a.createdAt > b.createdAt; });

  QJsonArray data;
  double farthest = 0;
  const size_t first = size_t(*page - 1) * kPageSize;
  const QHash<QString, QJsonValue> avatars = supplykit::posterAvatars(standin.store());
  for (size_t i = first; i < matches.size() && i < first + kPageSize; ++i) {
    const QJsonObject post = supplykit::answeredPost(matches[i].post, avatars);
    farthest = std::max(farthest, matches[i].metres);
    data.append(post);
  }
  replyJson(res, QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", data}, {"Tag", qint64(4 * std::ceil(farthest))}});
}

const char *const kCategories[][2] = {{"1", "农林牧渔"}, {"2", "工业制造"}, {"3", "建材家居"}, {"4", "电子数码"},
                                      {"5", "餐饮食品"}, {"6", "商务服务"}, {"7", "房产租赁"}, {"8", "其他"}};

void handleCategories(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  if (AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed()).isEmpty())
    return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  QJsonArray data;
  for (const auto &c : kCategories) data.append(QJsonObject{{"id", c[0]}, {"name", QString::fromUtf8(c[1])}});
  reply(res, 1, QString(), data);
}

}  // namespace supplyroutes

bool makeSupplyPicture(StandinStore &store, const QString &fileName) {
  return supplyroutes::makeNamedPicture(store, fileName);
}

void registerSupplyRoutes(Standin &standin) {
  supplyroutes::seedSupply(standin.store());
  // Before any member can post: the seed activity is the fixture's alone.
  supplypoststate::ensureSeeded(standin.store());
  const std::string prefix = Standin::apiPrefix();
  auto list = [&standin](const httplib::Request &req, httplib::Response &res) {
    supplyroutes::handleList(standin, req, res);
  };
  auto categories = [&standin](const httplib::Request &req, httplib::Response &res) {
    supplyroutes::handleCategories(standin, req, res);
  };
  // The home sends the list's path with a leading "/", the detail and the favourites without.
  postBothSpellings(standin.http(), prefix, "api/ViewData/Get_SupplyDemand", sessionExpired, list);
  postBothSpellings(standin.http(), prefix, "API/GetSupplyDemandDataType", sessionExpired, categories);
}
