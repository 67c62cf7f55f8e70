// Every route that stores a member's text: a text exactly at its limit is
// stored whole; one character more is refused with a message naming the
// limit, and nothing of it is stored (never cut to fit).
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <functional>

#include "SecurityUtil.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

// Drives the sign-in fixture's HTTP routes to check length limits on the text fields members send.
// A first test builds one status post and one supply post for the comment rows to hang on, then
// walks a table of forms. Each row sends its field one character too long, then exactly at the
// limit, and after each reply the helpers search the state documents for the text. The refusal has
// to come first, because the accepted text would satisfy the same search. A second test covers the
// number of tags a circle may have.
constexpr const char *kTextLimitCoding = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";

class TextLimitRoutesTest : public SignedInRoutes {
 protected:
  // Encodes an 8 by 6 green picture as PNG in memory and returns it as base64 text. The setup
  // status post and the status post row both send it as Imgs, so that row's two tries differ in
  // Content alone.
  static std::string textLimitPng() {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png.toBase64().toStdString();
  }
  static std::string textLimitCoded(const QString &body) {
    // The key is the 16 characters of the coding at indexes 3 to 18, and the iv built below is the
    // same 16 in reverse. The letter form sends this same coding as Coding and 3 as k, so change
    // those values together with this line.
    const QString key = QString::fromLatin1(kTextLimitCoding).mid(3, 16);
    QString iv;
    for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
    return SecurityUtil::encryptAESData(body, key, iv).value().toStdString();
  }
  // Searches a JSON value depth first and stops at the first string that contains the text. It is
  // a substring match, so a longer string around the text also counts. Object keys are not
  // searched, and numbers, booleans and null never match.
  static bool textLimitHolds(const QJsonValue &v, const QString &text) {
    // Some lists are kept as JSON texts (a status post's comments).
    if (v.isString()) return v.toString().contains(text);
    if (v.isArray()) {
      for (const QJsonValue &e : v.toArray())
        if (textLimitHolds(e, text)) return true;
    } else if (v.isObject()) {
      // The object is kept in a local so that begin and end come from the same one; two separate
      // toObject calls would give iterators of two different temporaries.
      const QJsonObject o = v.toObject();
      for (auto it = o.begin(); it != o.end(); ++it)
        if (textLimitHolds(it.value(), text)) return true;
    }
    return false;
  }
  // Whether any state document holds the text whole.
  bool stored(const QString &text) {
    // The files only supply the document names: the part before the first dot is the name, and the
    // content is read through the store. A document with just a journal file is therefore searched
    // too, and one with both files is merely searched twice.
    const QStringList files = QDir(state.path()).entryList({"*.json", "*.journal"}, QDir::Files);
    for (const QString &file : files)
      if (textLimitHolds(host->store().document(file.section('.', 0, 0)), text)) return true;
    return false;
  }
};

TEST_F(TextLimitRoutesTest, ATextAtItsLimitIsStoredWholeAndOneMoreIsRefusedNamingTheLimit) {
  // A status post and a supply post to comment on.
  const QJsonObject status = post("API/AddSincerityring2",
                                  {{"fbz_ID", kZhang}, {"Content", "今天天气不错"}, {"tType", "1"}, {"Imgs", textLimitPng()},
                                   {"Point", ""}, {"Addresss", ""}, {"qxState", "1"}, {"bf_CRUIDs", ""}, {"bzk_CRUIDs", ""}},
                                  zhangToken);
  // Stops the test here on failure, since the status comment row needs the id taken from Data. The
  // supply post below is guarded for the same reason.
  ASSERT_EQ(status.value("Result").toInt(), 1) << QJsonDocument(status).toJson().toStdString();
  const std::string statusId = std::to_string(status.value("Data").toInteger());
  // Used as it stands to create the post, then again as the base of the five supply rows, each of
  // which replaces one field.
  const httplib::Params supplyForm{{"CRUID", kZhang}, {"yl2", "13912345678"}, {"Title", "供应红茶"}, {"sy_dq", "杭州市"},
                                   {"yl1", "2"}, {"yl5", "5"}, {"Content", "正山小种"}, {"lng", "120.500000"},
                                   {"lat", "30.250000"}, {"keyword", "红茶,礼盒"}, {"dataSource", "IOS"}, {"Img", ""},
                                   {"dataPublishAddress", "西湖区文三路"}};
  const QJsonObject supply = post("api/ViewData/SupplyDemand_Add", supplyForm, zhangToken);
  ASSERT_EQ(supply.value("Result").toInt(), 1) << QJsonDocument(supply).toJson().toStdString();
  const std::string supplyId = supply.value("Data").toVariant().toString().toStdString();

  const httplib::Params letter{{"AddresseeCRUID", kZhang}, {"AddresseeName", "张伟"}, {"AddresseePhone", "13800138001"},
                               {"Blessing", "安好"}, {"CRUID", kLi}, {"Greetings", "您好"}, {"ID", ""}, {"Image", ""},
                               {"RecoveryCoding", ""}, {"SecurityRules", ""}, {"Signature", "李娜"},
                               {"SignatureTime", ""}, {"Title", "问候"}, {"actionType", "1"},
                               {"content", textLimitCoded("见字如面。")}, {"formName", ""}, {"invoke", "张老师"},
                               {"k", "3"}, {"k_", ""}, {"sState", "1"}, {"sendTime", ""}, {"tType", "5"},
                               {"Coding", kTextLimitCoding}};
  const httplib::Params circle{{"qName", "北京创业"}, {"Code", ""}, {"cruid", kZhang}, {"bq", "创业"},
                               {"remark", "介绍"}, {"HeaderImg", ""}, {"ID", "302"}};
  const httplib::Params notice{{"PublisherCRUID", kZhang}, {"PublisherName", ""}, {"PublisherCode", ""}, {"cID", "302"},
                               {"Title", "通知"}, {"Content", "明天开会"}, {"yl1", ""}, {"tType", "1"}};
  // DiscussContent is left out here because the row names it as its field and send adds it.
  const httplib::Params supplyComment{{"CRUID", kLi}, {"sdID", supplyId}, {"DiscussType", "1"}, {"Name", ""},
                                      {"bDespiseCRUID", ""}, {"b_DiscussCRUID", ""}, {"b_DiscussName", ""},
                                      {"psdsrID", ""}, {"_requestType", "3"}, {"sState", "1"}};
  const httplib::Params point{{"CRUID", kZhang}, {"IPAddress", "天安门"}, {"Point", "116.397500,39.908700"},
                              {"PointProvince", "北京市"}, {"PointCity", "北京市"}, {"PointCountry", "东城区"},
                              {"sType", "1"}, {"lat", "39.908700"}, {"lng", "116.397500"}};

  // One limit to try: the route, a form valid but for the field under test, that field, its limit
  // in characters and the exact message expected on refusal. The form may hold the field already
  // or omit it.
  struct Row {
    const char *what, *path;
    httplib::Params form;
    const char *field;
    int limit;
    const char *refusal;
    // Picks whose token goes with the form. In every row it agrees with the member id the form
    // carries: true where that is kLi, left false where it is kZhang.
    bool asLi = false;
  };
  // The limit is the longest text accepted, whatever the wording of the message: the circle tag
  // message says fewer than 6, so its limit is 5. The status post message also gives a minimum of
  // 5, which is not tried here.
  const std::vector<Row> rows{
      {"supply title", "api/ViewData/SupplyDemand_Add", supplyForm, "Title", 15, "标题请控制在15字以内"},
      {"supply text", "api/ViewData/SupplyDemand_Add", supplyForm, "Content", 200, "内容请控制在200字以内"},
      {"supply keywords", "api/ViewData/SupplyDemand_Add", supplyForm, "keyword", 200, "关键字不能超过200字"},
      {"supply address", "api/ViewData/SupplyDemand_Add", supplyForm, "dataPublishAddress", 200, "地址不能超过200字"},
      {"supply region", "api/ViewData/SupplyDemand_Add", supplyForm, "sy_dq", 50, "地区不能超过50字"},
      {"supply comment", "api/ViewData/SupplyDemand_ActionData", supplyComment, "DiscussContent", 2000, "评论不能超过2000字", true},
      {"status post", "API/AddSincerityring2",
       {{"fbz_ID", kZhang}, {"tType", "1"}, {"Imgs", textLimitPng()}, {"Point", ""}, {"Addresss", ""}, {"qxState", "1"},
        {"bf_CRUIDs", ""}, {"bzk_CRUIDs", ""}},
       "Content", 300, "动态内容须为5到300字"},
      {"status comment", "API/AddSincerityRing_discuss",
       {{"DiscussCRUID", kZhang}, {"srID", statusId}, {"DiscussType", "1"}, {"yl1", ""}}, "discussContent", 120,
       "评论不能超过120字"},
      {"notice title", "API/MyCircleNoticeAdd", notice, "Title", 20, "标题不能超过20字"},
      {"notice text", "API/MyCircleNoticeAdd", notice, "Content", 1500, "文字内容不能超过1500字"},
      {"circle name", "API/UpdateMyCircle", circle, "qName", 8, "圈子名称不能超过8个字"},
      {"circle introduction", "API/UpdateMyCircle", circle, "remark", 100, "圈子介绍不能超过100字"},
      {"circle tag", "API/UpdateMyCircle", circle, "bq", 5, "标签字数需要小于6"},
      {"join reason", "API/JoinMyCircle", {{"cruid", kLi}, {"QZ_id", "301"}, {"tType", "1"}}, "WhyJoin", 100,
       "申请理由不能超过100字", true},
      {"letter salutation", "api/ViewData/c_CorrespondenceAction", letter, "invoke", 10, "称呼不能超过10个字", true},
      {"letter greeting", "api/ViewData/c_CorrespondenceAction", letter, "Greetings", 20, "问候语不能超过20个字", true},
      {"letter wishes", "api/ViewData/c_CorrespondenceAction", letter, "Blessing", 20, "祝福语不能超过20个字", true},
      {"letter signature", "api/ViewData/c_CorrespondenceAction", letter, "Signature", 10, "落款不能超过10个字", true},
      {"letter subject", "api/ViewData/c_CorrespondenceAction", letter, "Title", 200, "书信各项不能超过200个字", true},
      {"pen-pal title", "api/ViewData/UpdatePenPal",
       {{"CRUID", kZhang}, {"DatingDeclaration", "想认识写信的朋友"}, {"LastAddress", "北京市"}}, "Title", 30,
       "请输入30字以内的的标题"},
      {"pen-pal declaration", "api/ViewData/UpdatePenPal", {{"CRUID", kZhang}, {"Title", "笔友"}, {"LastAddress", "北京市"}},
       "DatingDeclaration", 2000, "交友宣言最多2000字"},
      {"signature", "API/UpdateUser_qm", {{"cruid", kZhang}}, "qm", 34, "个性签名最多34字"},
      {"feedback", "api/ViewData/Feedback_collection", {{"cruid", kZhang}}, "content", 500, "意见最多500字"},
      {"report", "API/ReportInfo", {{"cruid", kZhang}, {"type", "1"}, {"ztType", "2"}, {"ztID", "3203"}}, "content", 500,
       "举报内容不能超过500字"},
      {"place", "API/RefrshUserPoint", point, "PointCity", 200, "位置信息不能超过200字"},
  };
  // Each row uses up two characters: the first repeats in the text, the second is the one too
  // many. Row one sends 15 of U+4E00 and then adds U+4E01; row two starts at U+4E02. Each is one
  // QChar but three bytes in UTF-8, so a route counting bytes would see 45 for a title of 15 and
  // fail the accepted half.
  char16_t mark = u'\u4e00';
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // A text of its own for every row, so the store shows whose it is.
    const QString whole(row.limit, QChar(mark++));
    // Params is a multimap, so the old value is erased before the new one goes in; emplace alone
    // would leave the field in the form twice.
    auto send = [&](const QString &text) {
      httplib::Params form = row.form;
      form.erase(row.field);
      form.emplace(row.field, text.toStdString());
      return post(row.path, form, row.asLi ? liToken : zhangToken);
    };
    const QString over = whole + QChar(mark++);
    const QJsonObject refused = send(over);
    // Any Result but 1 counts as a refusal, and a missing one reads as 0, so it is the message
    // check below that proves the route refused for this limit.
    EXPECT_NE(refused.value("Result").toInt(), 1);
    EXPECT_EQ(refused.value("Message").toString(), QString::fromUtf8(row.refusal));
    // The first limit characters of the long text are exactly the accepted text, so this finds a
    // cut copy and, matching by substring, an uncut one as well.
    EXPECT_FALSE(stored(over.left(row.limit))) << "a cut text was kept";
    const QJsonObject accepted = send(whole);
    EXPECT_EQ(accepted.value("Result").toInt(), 1) << QJsonDocument(accepted).toJson().toStdString();
    // Checked straight after the row's own send, before a later row posts to the same route: the
    // three circle rows all name circle 302 and send its other fields again.
    EXPECT_TRUE(stored(whole));
  }
}

// The circle's tags: at most six, each of at most five characters.
TEST_F(TextLimitRoutesTest, ACirclesSeventhTagIsRefused) {
  // Joined, the six tags make 17 characters with their commas, well past 5, so accepting them also
  // shows that the length limit applies to each tag and not to the whole field.
  const std::string six = "一一,二二,三三,四四,五五,六六";
  httplib::Params form{{"qName", "北京创业"}, {"Code", ""}, {"cruid", kZhang}, {"remark", ""}, {"HeaderImg", ""}, {"ID", "302"}};
  form.emplace("bq", six + ",七七");
  const QJsonObject refused = post("API/UpdateMyCircle", form, zhangToken);
  EXPECT_EQ(refused.value("Message").toString(), "每个圈子最多6个标签");
  form.erase("bq");
  form.emplace("bq", six);
  // The same form with the seventh tag gone has to pass, which ties the refusal above to the
  // number of tags and not to another field.
  EXPECT_EQ(post("API/UpdateMyCircle", form, zhangToken).value("Result").toInt(), 1);
}

}  // namespace
