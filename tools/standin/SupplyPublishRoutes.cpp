// "api/ViewData/SupplyDemand_Add": the member of the session token publishes
// a supply or demand post into the "supply" document. A title, content or
// keyword list holding a word of fixtures/sensitive-words.txt is refused
// with -23; any other refusal is 0 with a message. Its pictures ("Img") are
// the member's uploads still held by the image host; a refusal leaves them
// held for his next try.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <httplib.h>

#include "AccountRoutes.h"
#include "Clock.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "MemberLedger.h"
#include "RouteKit.h"
#include "Routes.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "UnnamedUploads.h"

namespace supplypublishroutes {

constexpr int kMaxTitle = 15;
constexpr int kMaxContent = 200;
constexpr int kMaxKeywords = 200;
constexpr int kMaxAddress = 200;
constexpr int kMaxImgList = 4000;
constexpr int kMaxRegion = 50;
constexpr int kMaxSource = 10;

QStringList sensitiveWords() {
  QStringList words;
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("sensitive-words.txt")));
  if (!f.open(QIODevice::ReadOnly)) return words;
  for (const QByteArray &line : f.readAll().split('\n')) {
    const QString w = QString::fromUtf8(line).trimmed();
    if (!w.isEmpty() && !w.startsWith(QLatin1Char('#'))) words.append(w);
  }
  return words;
}

bool holdsSensitiveWord(const QStringList &texts) {
  const QStringList words = sensitiveWords();
  for (const QString &t : texts)
    for (const QString &w : words)
      if (t.contains(w, Qt::CaseInsensitive)) return true;
  return false;
}

// The member's stored record (name, avatar, sex), by cruID.
QJsonObject recordOf(const StandinStore &store, const QString &member) {
  const QJsonObject members = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    if (record.value(QStringLiteral("cruID")).toVariant().toString() == member) return record;
  }
  return {};
}

// Stored picture entries only, as the image host hands them out.
bool validImgList(const QString &img) {
  if (img.isEmpty()) return true;
  if (img.size() > kMaxImgList) return false;
  for (const QString &piece : img.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!isUploadedPicture(piece)) return false;
  return true;
}

void handleAdd(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "CRUID") != member)
    return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));

  const QString title = param(req, "Title"), content = param(req, "Content"), keyword = param(req, "keyword");
  const QString kind = param(req, "yl1"), phone = param(req, "yl2"), category = param(req, "yl5");
  const QString address = param(req, "dataPublishAddress"), img = param(req, "Img");
  const QStringList pictures = img.split(QLatin1Char(','));
  // A refused post's uploads stay the member's until the sweep: the form
  // names them again at its next try.
  const auto refuse = [&](int result, const QString &words) { reply(res, result, words); };
  bool latOk = false, lngOk = false;
  const double lat = param(req, "lat").toDouble(&latOk), lng = param(req, "lng").toDouble(&lngOk);
  if (kind != "1" && kind != "2") return refuse(0, QStringLiteral("请选择供需类别"));
  // Beyond its limit a text is refused, never cut, with the limit named.
  if (title.trimmed().isEmpty()) return refuse(0, QStringLiteral("标题无效"));
  if (title.size() > kMaxTitle) return refuse(0, QStringLiteral("标题请控制在15字以内"));
  if (content.trimmed().isEmpty()) return refuse(0, QStringLiteral("内容无效"));
  if (content.size() > kMaxContent) return refuse(0, QStringLiteral("内容请控制在200字以内"));
  if (keyword.trimmed().isEmpty()) return refuse(0, QStringLiteral("关键字无效"));
  if (keyword.size() > kMaxKeywords) return refuse(0, QStringLiteral("关键字不能超过200字"));
  if (!latOk || !lngOk || std::fabs(lat) > 90 || std::fabs(lng) > 180) return refuse(0, QStringLiteral("位置无效"));
  if (address.isEmpty()) return refuse(0, QStringLiteral("地址无效"));
  if (address.size() > kMaxAddress) return refuse(0, QStringLiteral("地址不能超过200字"));
  if (param(req, "sy_dq").size() > kMaxRegion) return refuse(0, QStringLiteral("地区不能超过50字"));
  if (param(req, "dataSource").size() > kMaxSource) return refuse(0, QStringLiteral("来源不能超过10字"));
  if (!phone.isEmpty() && (phone.size() != 11 || !phone.startsWith(QLatin1Char('1'))))
    return refuse(0, QStringLiteral("手机号无效"));
  if (!validImgList(img)) return refuse(0, QStringLiteral("图片无效"));
  if (holdsSensitiveWord({title, content, keyword}))
    return refuse(-23, QStringLiteral("包含敏感词汇"));
  // Each picture must be the member's own upload, still held.
  const std::optional<unnameduploads::Claimed> claimed = unnameduploads::claim(standin.store(), member, pictures);
  if (!claimed) return refuse(0, QString::fromUtf8(unnameduploads::kNotHeld));
  // The post keeps them from now: charged to him (counted in his window as
  // they came); beyond his bounds they stay his unnamed uploads for a later try.
  const int count = int(claimed->held.size());
  const qint64 bytes = claimed->bytes();
  if (count > 0) {
    if (const int charged = standin.hub().hubStore().charge({member, count, bytes, false, true}); charged != 1) {
      unnameduploads::unclaim(standin.store(), member, *claimed);
      return refuse(0, charged == 0 ? QString::fromUtf8(MemberLedger::kRefusal) : QStringLiteral("发布失败，请稍后再试"));
    }
  }

  const QJsonObject record = recordOf(standin.store(), member);
  qint64 newId = 0;
  const bool stored = standin.store().update(supplykit::kSupplyDocument, [&](QJsonObject &doc) {
    QJsonArray posts = doc.value(QStringLiteral("posts")).toArray();
    qint64 maxId = 0;
    for (const QJsonValue &v : posts) maxId = std::max(maxId, v.toObject().value(QStringLiteral("ID")).toVariant().toLongLong());
    // Ids are never given twice: a deleted post's likes and comments must not
    // pass to the next post.
    newId = std::max<qint64>(maxId + 1, doc.value(QStringLiteral("nextId")).toInteger());
    doc.insert(QStringLiteral("nextId"), newId + 1);
    QJsonObject post{{"ID", newId},
                     {"CRUID", member},
                     {"yl1", kind.toInt()},
                     {"yl2", phone},
                     {"yl3", record.value(QStringLiteral("sName")).toString()},
                     {"yl5", category},
                     {"yl7", "0"},
                     {"Title", title},
                     {"Content", content},
                     {"keyword", keyword},
                     {"lat", lat},
                     {"lng", lng},
                     {"dataPublishPoint", QStringLiteral("%1,%2").arg(lng, 0, 'f', 6).arg(lat, 0, 'f', 6)},
                     {"dataPublishAddress", address},
                     {"sy_dq", param(req, "sy_dq")},
                     {"dataSource", param(req, "dataSource")},
                     {"HeadImg", record.value(QStringLiteral("yl2")).toString()},
                     {"Sex", supplykit::listSexOf(record)},
                     {"Img", img},
                     {"createdAt", double(qint64(Clock::instance().now()))}};
    posts.prepend(post);
    doc.insert(QStringLiteral("posts"), posts);
    return true;
  });
  // Not written: nothing is published, and the pictures wait for the next try.
  if (!stored) {
    unnameduploads::unclaim(standin.store(), member, *claimed);
    standin.hub().hubStore().release(member, count, bytes);
    return reply(res, 0, QStringLiteral("发布失败，请稍后再试"));
  }
  reply(res, 1, QStringLiteral("发布成功"), QString::number(newId));
}

}  // namespace supplypublishroutes

void registerSupplyPublishRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  auto add = [&standin](const httplib::Request &req, httplib::Response &res) {
    supplypublishroutes::handleAdd(standin, req, res);
  };
  postBothSpellings(standin.http(), prefix, "api/ViewData/SupplyDemand_Add", sessionExpired, add);
}
