// A form field that is not UTF-8 is refused like any other bad input, and
// nothing of it is stored: in a plain form, in a form read whole by the
// route itself, in its name or in the query, as x-www-form-urlencoded or
// multipart/form-data.
#include "CircleKit.h"
#include "MeRoutes.h"
#include "SignedInRoutes.h"

namespace {

// Sends forms whose text is broken at the byte level and checks two things: the answer, and that
// the signature and the circle's posts in the store are as before. Each kind of form is also sent
// with sound text, so a refusal can be put down to the bytes and not to the form's shape. The
// store is read through the small helpers here, past the HTTP side, so a value that was stored
// despite a refusal would still be seen.
class FormTextRoutesTest : public SignedInRoutes {
 protected:
  // The body goes out as a finished string because form parameters would be percent-encoded again
  // by the client, and "%FF" would arrive as the text of an escape instead of the byte. A refusal
  // still has HTTP status 200; it is told only by "Result".
  QJsonObject raw(const std::string &path, const std::string &body) {
    const httplib::Result res =
        client().Post(Standin::apiPrefix() + path, {{"token", zhangToken}}, body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  QString signature() { return MeRoutes::recordOf(host->store(), kZhang).value("qm").toString(); }
  qsizetype circlePosts() { return circlekit::circleById(host->store(), "302").value("posts").toArray().size(); }
};

TEST_F(FormTextRoutesTest, AFieldThatIsNotUtf8IsRefusedAndNothingStored) {
  ASSERT_EQ(raw("API/UpdateUser_qm", "cruid=100231&qm=%E5%A5%BD").value("Result").toInt(), 1) << "a sound form";
  ASSERT_EQ(signature(), "好");
  // Ends before "Content", so that each use adds its own: a sound one first, a broken one in the
  // table.
  const std::string post = "fbz_ID=100231&yl2=302&Title=%E6%A0%87&Imgs=";
  ASSERT_EQ(raw("API/AddSincerityring1", post + "&Content=%E6%96%87").value("Result").toInt(), 1) << "a sound post";
  // Counted after the sound post, which is therefore part of the number that must not change.
  const qsizetype posts = circlePosts();

  struct Case {
    const char *what;
    std::string path, body;
  };
  // Each row breaks UTF-8 in a different way. FF never occurs in it; E5 A5 lacks the third byte of
  // 好 (E5 A5 BD); C0 AF spells "/" (2F) in two bytes where one is required; ED A0 80 would be the
  // surrogate U+D800; C3 must be followed by a byte from 80 to BF, and 28 is not one. In the name
  // and query rows "qm" itself is sound and reads 坏, so if only the values of the form were
  // checked, the signature would change from 好 and the last checks would fail.
  const Case cases[] = {
      {"a stray byte", "API/UpdateUser_qm", "cruid=100231&qm=%FF%E5%A5%BD"},
      {"a sequence cut short", "API/UpdateUser_qm", "cruid=100231&qm=%E5%A5"},
      {"an overlong slash", "API/UpdateUser_qm", "cruid=100231&qm=%C0%AF"},
      {"an encoded surrogate", "API/UpdateUser_qm", "cruid=100231&qm=%ED%A0%80"},
      {"in a field's name", "API/UpdateUser_qm", "cruid=100231&qm=%E5%9D%8F&n%FE=1"},
      {"in the query", "API/UpdateUser_qm?from=%C3%28", "cruid=100231&qm=%E5%9D%8F"},
      {"in a form the route reads whole", "API/AddSincerityring1", post + "&Content=%C3%28"},
  };
  for (const Case &c : cases) {
    const QJsonObject r = raw(c.path, c.body);
    EXPECT_EQ(r.value("Result").toInt(), 0) << c.what;
    EXPECT_EQ(r.value("Message").toString(), "参数错误") << c.what;
  }
  // The same in a multipart body.
  const httplib::MultipartFormDataItems parts{{"fbz_ID", "100231", "", ""},
                                              {"yl2", "302", "", ""},
                                              {"Title", "标题", "", ""},
                                              {"Content", std::string("\xE6\x96", 2), "", ""}};
  // "Content" holds E6 96, the first two bytes of 文 (E6 96 87). The client sends part contents as
  // they are, so no percent-encoding is involved on this way in.
  const httplib::Result multipart = client().Post(Standin::apiPrefix() + "API/AddSincerityring1", {{"token", zhangToken}}, parts);
  ASSERT_TRUE(multipart);
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(multipart->body)).object().value("Result").toInt(), 0);

  EXPECT_EQ(signature(), "好");
  EXPECT_EQ(circlePosts(), posts);
}

// Each field a route reads as text is checked as text, whatever its part
// says: a file name or a binary type excuses nothing. The same parts with
// sound text are read as the texts they are.
TEST_F(FormTextRoutesTest, APartThatLooksLikeAFileIsStillCheckedAsText) {
  // Taken before anything is sent, as the measure for what must be unchanged. Its "qName" is sent
  // back as it stands, so an accepted update alters the remark and not the name.
  const QJsonObject circle = circlekit::circleById(host->store(), "302");
  const qsizetype posts = circlePosts();
  const std::string name = circle.value("qName").toString().toStdString();
  auto form = [&](const std::string &path) -> httplib::MultipartFormDataItems {
    if (path == "API/UpdateMyCircle")
      return {{"cruid", kZhang, "", ""}, {"ID", "302", "", ""}, {"qName", name, "", ""}, {"remark", "介绍", "", ""}};
    return {{"fbz_ID", kZhang, "", ""}, {"yl2", "302", "", ""}, {"Title", "标题", "", ""}, {"Content", "内容", "", ""}};
  };
  // Replaces just the named part of an otherwise plain, sound form, so the answer depends on that
  // one part's bytes, file name and type.
  auto send = [&](const std::string &path, const std::string &field, const std::string &value,
                  const std::string &fileName, const std::string &type) {
    httplib::MultipartFormDataItems parts = form(path);
    for (httplib::MultipartFormData &part : parts)
      if (part.name == field) part = {field, value, fileName, type};
    const httplib::Result res = client().Post(Standin::apiPrefix() + path, {{"token", zhangToken}}, parts);
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  };
  struct Shape {
    const char *what, *fileName, *type;
  };
  const Shape shapes[] = {{"with a file name", "a.txt", ""},
                          {"typed as bytes", "", "application/octet-stream"},
                          {"named and typed as a picture", "a.png", "image/png"}};
  const std::pair<std::string, std::string> fields[] = {
      {"API/AddSincerityring1", "Title"}, {"API/AddSincerityring1", "Content"}, {"API/UpdateMyCircle", "remark"}};
  for (const Shape &shape : shapes) {
    for (const auto &[path, field] : fields) {
      // FF stands where the third byte of the character begun by E6 96 belongs. With three shapes
      // and three fields, nine such forms are sent.
      const QJsonObject r = send(path, field, std::string("\xE6\x96\xFF", 3), shape.fileName, shape.type);
      EXPECT_EQ(r.value("Result").toInt(), 0) << field << " " << shape.what;
      EXPECT_EQ(r.value("Message").toString(), "参数错误") << field << " " << shape.what;
    }
  }
  EXPECT_EQ(circlePosts(), posts);
  EXPECT_EQ(circlekit::circleById(host->store(), "302").value("remark"), circle.value("remark"));

  // The same kinds of file name and type now carry sound text and are accepted, which shows that
  // the refusals above came from the bytes and not from the part's looks.
  ASSERT_EQ(send("API/UpdateMyCircle", "remark", "新的介绍", "a.txt", "application/octet-stream").value("Result").toInt(), 1);
  EXPECT_EQ(circlekit::circleById(host->store(), "302").value("remark").toString(), "新的介绍");
  ASSERT_EQ(send("API/AddSincerityring1", "Content", "文件样的内容", "", "image/png").value("Result").toInt(), 1);
  const QJsonArray stored = circlekit::circleById(host->store(), "302").value("posts").toArray();
  // One more than at the start: the refused posts added nothing and this one was added once.
  ASSERT_EQ(stored.size(), posts + 1);
  // A new post is expected at the front of the array; the older ones follow it.
  EXPECT_EQ(stored.first().toObject().value("Content").toString(), "文件样的内容");
}

}  // namespace
