// The dating host: the province list (a bare JSON list of provinces, each
// with "Name", "id" and "Data", its cities with "Name" and "id"), and the
// profiles of fixtures/dating.json under "api/Marriage/": the list
// (SearchTop, without the asking member's own), one profile (SearchById; a
// member's own id without a profile answers an empty one) and following
// (Attention, never of oneself), kept per member in the "datingAttention"
// document. Profile pictures are drawn on
// demand: the avatars under the API host, the photos under the image host.
#include "AccountRoutes.h"
#include "MeRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinStore.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStringList>
#include <httplib.h>

namespace {
struct Province {
  const char *name;
  const char *cities;  // separated by "、"
};

const Province kProvinces[] = {
    {"北京市", "东城区、西城区、朝阳区、海淀区、丰台区、石景山区、通州区、昌平区"},
    {"天津市", "和平区、河西区、南开区、河北区、滨海新区、西青区"},
    {"河北省", "石家庄市、唐山市、秦皇岛市、邯郸市、保定市、张家口市、承德市、廊坊市、沧州市、衡水市、邢台市"},
    {"山西省", "太原市、大同市、阳泉市、长治市、晋城市、朔州市、晋中市、运城市、临汾市"},
    {"内蒙古自治区", "呼和浩特市、包头市、乌海市、赤峰市、通辽市、鄂尔多斯市、呼伦贝尔市"},
    {"辽宁省", "沈阳市、大连市、鞍山市、抚顺市、本溪市、丹东市、锦州市、营口市"},
    {"吉林省", "长春市、吉林市、四平市、辽源市、通化市、白山市、延边朝鲜族自治州"},
    {"黑龙江省", "哈尔滨市、齐齐哈尔市、牡丹江市、佳木斯市、大庆市、鸡西市、绥化市"},
    {"上海市", "黄浦区、徐汇区、长宁区、静安区、普陀区、虹口区、杨浦区、浦东新区、闵行区"},
    {"江苏省", "南京市、无锡市、徐州市、常州市、苏州市、南通市、连云港市、淮安市、盐城市、扬州市、镇江市、泰州市、宿迁市"},
    {"浙江省", "杭州市、宁波市、温州市、嘉兴市、湖州市、绍兴市、金华市、衢州市、舟山市、台州市、丽水市"},
    {"安徽省", "合肥市、芜湖市、蚌埠市、淮南市、马鞍山市、安庆市、黄山市、阜阳市"},
    {"福建省", "福州市、厦门市、莆田市、三明市、泉州市、漳州市、南平市、龙岩市、宁德市"},
    {"江西省", "南昌市、景德镇市、萍乡市、九江市、新余市、赣州市、吉安市、上饶市"},
    {"山东省", "济南市、青岛市、淄博市、枣庄市、东营市、烟台市、潍坊市、济宁市、泰安市、威海市、日照市、临沂市"},
    {"河南省", "郑州市、开封市、洛阳市、平顶山市、安阳市、新乡市、焦作市、许昌市、南阳市、信阳市"},
    {"湖北省", "武汉市、黄石市、十堰市、宜昌市、襄阳市、荆州市、孝感市、黄冈市"},
    {"湖南省", "长沙市、株洲市、湘潭市、衡阳市、邵阳市、岳阳市、常德市、张家界市、郴州市"},
    {"广东省", "广州市、深圳市、珠海市、汕头市、佛山市、韶关市、江门市、湛江市、茂名市、肇庆市、惠州市、梅州市、东莞市、中山市"},
    {"广西壮族自治区", "南宁市、柳州市、桂林市、梧州市、北海市、钦州市、玉林市"},
    {"海南省", "海口市、三亚市、三沙市、儋州市"},
    {"重庆市", "渝中区、江北区、南岸区、九龙坡区、沙坪坝区、渝北区、万州区"},
    {"四川省", "成都市、自贡市、攀枝花市、泸州市、德阳市、绵阳市、广元市、乐山市、南充市、宜宾市"},
    {"贵州省", "贵阳市、六盘水市、遵义市、安顺市、毕节市、铜仁市"},
    {"云南省", "昆明市、曲靖市、玉溪市、保山市、昭通市、丽江市、普洱市、大理白族自治州"},
    {"西藏自治区", "拉萨市、日喀则市、昌都市、林芝市、山南市、那曲市"},
    {"陕西省", "西安市、铜川市、宝鸡市、咸阳市、渭南市、延安市、汉中市、榆林市"},
    {"甘肃省", "兰州市、嘉峪关市、金昌市、白银市、天水市、武威市、张掖市、酒泉市"},
    {"青海省", "西宁市、海东市、海西蒙古族藏族自治州、玉树藏族自治州"},
    {"宁夏回族自治区", "银川市、石嘴山市、吴忠市、固原市、中卫市"},
    {"新疆维吾尔自治区", "乌鲁木齐市、克拉玛依市、吐鲁番市、哈密市、喀什地区、伊犁哈萨克自治州"},
    {"香港特别行政区", "中西区、湾仔区、东区、油尖旺区、沙田区"},
    {"澳门特别行政区", "澳门半岛、氹仔、路环"},
    {"台湾省", "台北市、新北市、桃园市、台中市、台南市、高雄市"},
};

QByteArray provinceList() {
  QJsonArray list;
  int provinceId = 1;
  for (const Province &p : kProvinces) {
    QJsonArray cities;
    int cityId = provinceId * 100 + 1;
    for (const QString &city : QString::fromUtf8(p.cities).split(QStringLiteral("、")))
      cities.append(QJsonObject{{"Name", city}, {"id", cityId++}});
    list.append(QJsonObject{{"Name", QString::fromUtf8(p.name)}, {"id", provinceId++}, {"Data", cities}});
  }
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}
const QString kDatingAttention = QStringLiteral("datingAttention");

// The seed profiles, read once; an unreadable file gives none.
const QJsonArray &datingProfiles() {
  static const QJsonArray profiles = [] {
    QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("dating.json")));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array() : QJsonArray();
  }();
  return profiles;
}

QString datingIdOf(const QJsonObject &profile) { return profile.value("Id").toVariant().toString(); }

// The profile as the host sends it: without the fixture's own flag.
QJsonObject datingPublicProfile(QJsonObject profile) {
  profile.remove("recommended");
  return profile;
}

void datingReply(httplib::Response &res, int success, const QString &message, const QJsonObject &data = {}) {
  replyJson(res, QJsonObject{{"success", success}, {"message", message}, {"data", data}});
}

// The dating host's own answer to a request without a live session.
void datingRefuseSession(httplib::Response &res) { datingReply(res, 0, QStringLiteral("登录已失效，请重新登录")); }

// A count of 0 to limit written as plain decimal digits; -1 otherwise.
int datingCount(const QString &text, int limit) {
  if (text.isEmpty() || text.size() > 6) return -1;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
  const int n = text.toInt();
  return n <= limit ? n : -1;
}

// The member of the request's session token; "" without a live one.
QString datingSessionMember(Standin &standin, const httplib::Request &req) {
  return AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
}

void handleSearchTop(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const int size = datingCount(param(req, "size"), 50);
  const int total = datingCount(param(req, "total"), 1000000);
  const int page = datingCount(param(req, "page"), 1000000);
  if (size < 1 || total < 0 || page < 1) return datingReply(res, 0, QStringLiteral("参数错误"));
  const bool recommended = param(req, "is_command") == QLatin1String("2");
  // Nobody is offered to himself: the list leaves out the asking member's own profile.
  const QString self = datingSessionMember(standin, req);
  QJsonArray items;
  int skipped = 0;
  for (const QJsonValue &v : datingProfiles()) {
    const QJsonObject p = v.toObject();
    if (recommended && !p.value("recommended").toBool()) continue;
    if (!self.isEmpty() && datingIdOf(p) == self) continue;
    if (skipped++ < total) continue;
    if (items.size() >= size) break;
    items.append(datingPublicProfile(p));
  }
  replyJson(res, QJsonObject{{"success", 1}, {"message", QString()}, {"data", QJsonObject{{"items", items}}}});
}

// The member of the request's session, when it is the "cruid" it names.
QString datingActingMember(Standin &standin, const httplib::Request &req) {
  const QString member = datingSessionMember(standin, req);
  return !member.isEmpty() && member == param(req, "cruid") ? member : QString();
}

QJsonObject datingProfileById(const QString &id) {
  if (id.isEmpty()) return {};
  for (const QJsonValue &v : datingProfiles())
    if (datingIdOf(v.toObject()) == id) return v.toObject();
  return {};
}

QJsonArray datingFollowedBy(const StandinStore &store, const QString &member) {
  return store.document(kDatingAttention).value(member).toArray();
}

// The profile's "Sex" is its member's own, from his record: 1 a man, 0 a
// woman, -1 not known (his record says none). A seed profile without a
// member says nothing.
void datingInsertSex(const QJsonObject &record, QJsonObject &profile) {
  if (record.isEmpty()) return;
  const QJsonValue sex = record.value("sex");
  profile.insert("Sex", sex.isDouble() || sex.isString() ? sex.toVariant().toInt() : -1);
}

void handleSearchById(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = datingActingMember(standin, req);
  if (member.isEmpty()) return datingRefuseSession(res);
  const QString id = param(req, "id");
  const QJsonObject profile = datingProfileById(id);
  if (profile.isEmpty() && id == member) {
    // A member without a profile yet sees his own as an empty one, named as his record names him.
    // Its values are empty texts, so no card line reads as a missing value, and a
    // marriage status he never gave is not one.
    const QJsonObject record = MeRoutes::recordOf(standin.store(), member);
    const QString name = record.value("yl3").toString();
    QJsonObject empty{{"Id", member},
                      {"FullName", name.isEmpty() ? record.value("sName").toString() : name},
                      {"IsAttention", false}};
    for (const char *key : {"Phone", "CardNo", "Monologue", "Height", "Birthday", "Diploma", "LivingIn", "Profession",
                            "MarriageStatus", "Housing", "Income", "Savour", "DfLivingIn", "DfHeight", "DfHome",
                            "DfHousing", "DfDiploma", "DfMarriageStatus", "DfIncome", "DfSavour"})
      empty.insert(QLatin1String(key), QString());
    datingInsertSex(record, empty);
    return datingReply(res, 1, QString(), empty);
  }
  if (profile.isEmpty()) return datingReply(res, 0, QStringLiteral("资料不存在"));
  QJsonObject shown = datingPublicProfile(profile);
  datingInsertSex(MeRoutes::recordOf(standin.store(), datingIdOf(profile)), shown);
  shown.insert("IsAttention", datingFollowedBy(standin.store(), member).contains(QJsonValue(datingIdOf(profile))));
  datingReply(res, 1, QString(), shown);
}

void handleAttention(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = datingActingMember(standin, req);
  if (member.isEmpty()) return datingRefuseSession(res);
  const QString type = param(req, "type");
  const QJsonObject profile = datingProfileById(param(req, "id"));
  if (profile.isEmpty() || (type != QLatin1String("0") && type != QLatin1String("2")))
    return datingReply(res, 0, QStringLiteral("参数错误"));
  if (datingIdOf(profile) == member) return datingReply(res, 0, QStringLiteral("不能关注自己"));
  const QJsonValue id(datingIdOf(profile));
  standin.store().update(kDatingAttention, [&](QJsonObject &doc) {
    QJsonArray followed = doc.value(member).toArray();
    const bool has = followed.contains(id);
    if (type == QLatin1String("0") && !has) followed.append(id);
    else if (type == QLatin1String("2") && has) {
      for (qsizetype i = followed.size() - 1; i >= 0; --i)
        if (followed[i] == id) followed.removeAt(i);
    }
    else return false;
    doc.insert(member, followed);
    return true;
  });
  datingReply(res, 1, QString());
}

// A picture of its own for each profile and photo number: a soft colour
// field with a figure (avatar) or a landscape (photo).
QByteArray datingPicture(const QString &id, int photo) {
  const uint seed = uint(id.toLongLong() % 100003) * 31u + uint(photo) * 97u;
  const QColor base = QColor::fromHsv(int(seed % 360), 70, 235);
  QImage img(photo ? 480 : 240, photo ? 384 : 240, QImage::Format_RGB32);
  img.fill(base);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (photo) {
    p.setBrush(base.lighter(120));
    p.drawEllipse(QPointF(360, 90), 40, 40);
    p.setBrush(base.darker(130));
    p.drawPolygon(QPolygonF{{0, 384}, {150, 170 + 20.0 * photo}, {300, 384}});
    p.setBrush(base.darker(150));
    p.drawPolygon(QPolygonF{{180, 384}, {340, 210}, {480, 330}, {480, 384}});
  } else {
    p.setBrush(base.darker(140));
    p.drawEllipse(QPointF(120, 95), 45, 45);
    p.drawEllipse(QPointF(120, 250), 90, 90);
  }
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPEG", 85);
  return bytes;
}

void datingPictureReply(const std::string &id, int photo, httplib::Response &res) {
  const QJsonObject profile = datingProfileById(QString::fromStdString(id));
  const bool known = !profile.isEmpty() &&
                     (photo == 0 || profile.value("Img").toString().split(',').contains(
                                        QStringLiteral("dating/%1_%2.jpg").arg(QString::fromStdString(id)).arg(photo)));
  if (!known) {
    res.status = 404;
    return;
  }
  const QByteArray bytes = datingPicture(QString::fromStdString(id), photo);
  res.set_content(bytes.constData(), size_t(bytes.size()), "image/jpeg");
}
}  // namespace

void registerDatingRoutes(Standin &standin) {
  static const std::string body = provinceList().toStdString();
  auto handler = [](const httplib::Request &, httplib::Response &res) {
    res.set_content(body, "application/json; charset=utf-8");
  };
  const std::string prefix = Standin::datingPrefix();  // ends with "/"
  postBothSpellings(standin.http(), prefix, "Province/GetProvince", handler);

  standin.http().Get(prefix + "api/Marriage/SearchTop",
                     [&standin](const httplib::Request &req, httplib::Response &res) {
                       handleSearchTop(standin, req, res);
                     });
  standin.http().Get(prefix + "api/Marriage/SearchById",
                     [&standin](const httplib::Request &req, httplib::Response &res) {
                       handleSearchById(standin, req, res);
                     });
  standin.http().Post(prefix + "api/Marriage/Attention", datingRefuseSession,
                      [&standin](const httplib::Request &req, httplib::Response &res) {
                        handleAttention(standin, req, res);
                      });
  // "完善资料" saves by a POST to the API host's bare base address; it carries
  // nothing, so nothing is stored. A live session is told it went through.
  standin.http().Post(Standin::apiPrefix(), sessionExpired, [&standin](const httplib::Request &req, httplib::Response &res) {
    const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
    if (member.isEmpty()) return sessionExpired(res);
    reply(res, 1, QString());
  });
  standin.http().Get(Standin::apiPrefix() + R"(Upload/Dating/([0-9]{1,16})\.jpg)",
                     [](const httplib::Request &req, httplib::Response &res) {
                       datingPictureReply(req.matches[1].str(), 0, res);
                     });
  standin.http().Get(Standin::imagePrefix() + R"(dating/([0-9]{1,16})_([1-9])\.jpg)",
                     [](const httplib::Request &req, httplib::Response &res) {
                       datingPictureReply(req.matches[1].str(), std::stoi(req.matches[2].str()), res);
                     });
}
