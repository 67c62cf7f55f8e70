// A circle's head picture takes a new address at every change: the replaced
// one goes once the change is stored, and with a dissolved circle; a change
// the store does not take keeps the old one and leaves nothing of its own;
// a file another circle still names stays, and nothing outside the host's
// folder of head pictures is ever touched.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "CircleKit.h"
#include "ImHub.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

class CircleHeadPictureRoutesTest : public SignedInRoutes {
 protected:
  static std::string picture(QRgb colour) {
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png.toBase64().toStdString();
  }
  // A new circle of 张伟's for a group of his own; its id.
  QString make(const std::string &name, const std::string &head) {
    const ImHub::GroupOutcome group = host->hub().createGroup(kZhang, QString::fromStdString(name), {}, 500, false);
    EXPECT_TRUE(group.refused.isEmpty());
    const QJsonObject made = post("API/AddMyCircle",
                                  {{"qName", name}, {"Code", "C"}, {"cruid", kZhang}, {"yl3", ""},
                                   {"yl6", group.group.groupId.toStdString()}, {"bq", ""}, {"remark", ""},
                                   {"HeaderImg", head}, {"yl2", ","}},
                                  zhangToken);
    EXPECT_EQ(made.value("Result").toInt(), 1);
    return made.value("Data").toVariant().toString();
  }
  QJsonObject change(const QString &id, const std::string &head) {
    return post("API/UpdateMyCircle",
                {{"qName", "头像圈"}, {"Code", "C"}, {"cruid", kZhang}, {"bq", ""}, {"remark", ""},
                 {"HeaderImg", head}, {"ID", id.toStdString()}},
                zhangToken);
  }
  QString headOf(const QString &id) {
    return circlekit::circleById(host->store(), id).value("HeaderImg").toString();
  }
  void setHead(const QString &id, const QString &path) {
    ASSERT_TRUE(host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
      QJsonArray list = doc.value("circles").toArray();
      for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject c = list.at(i).toObject();
        if (c.value("ID").toVariant().toString() != id) continue;
        c.insert("HeaderImg", path);
        list.replace(i, c);
      }
      doc.insert("circles", list);
      return true;
    }));
  }
  int status(const QString &path) {
    const httplib::Result res = client().Get(Standin::apiPrefix() + path.toStdString());
    return res ? res->status : -1;
  }
  QStringList stored() const {
    return QDir(QDir(state.path()).filePath("circle-heads")).entryList(QDir::Files, QDir::Name);
  }
  static QString fileName(const QString &path) { return path.section(QLatin1Char('/'), -1); }
};

TEST_F(CircleHeadPictureRoutesTest, AReplacedHeadPictureGoesOnceTheChangeIsStored) {
  const QString id = make("头像圈", picture(qRgb(200, 30, 30)));
  const QString first = headOf(id);
  ASSERT_TRUE(first.startsWith("Upload/CircleHead/"));
  ASSERT_EQ(status(first), 200);

  ASSERT_EQ(change(id, picture(qRgb(30, 200, 30))).value("Result").toInt(), 1);
  const QString second = headOf(id);
  ASSERT_NE(second, first);
  EXPECT_EQ(status(first), 404) << "the old address is served no more";
  EXPECT_EQ(status(second), 200);
  EXPECT_EQ(stored().join(","), fileName(second));

  // A change without a picture keeps the one it has.
  ASSERT_EQ(change(id, "").value("Result").toInt(), 1);
  EXPECT_EQ(headOf(id), second);
  EXPECT_EQ(status(second), 200);

  // Dissolved, the circle takes its picture along.
  ASSERT_EQ(post("API/JieSanCircles", {{"Cruid", kZhang}, {"mcid", id.toStdString()}}, zhangToken).value("Result").toInt(),
            1);
  EXPECT_EQ(status(second), 404);
  EXPECT_TRUE(stored().isEmpty());
}

TEST_F(CircleHeadPictureRoutesTest, AFileAnotherCircleNamesStaysAndNothingOutsideTheFolderIsTouched) {
  const QString id = make("头像圈", picture(qRgb(200, 30, 30)));
  const QString other = make("另一圈", "");
  const QString shared = headOf(id);
  setHead(other, shared);
  ASSERT_EQ(change(id, picture(qRgb(30, 200, 30))).value("Result").toInt(), 1);
  const QString own = headOf(id);
  ASSERT_EQ(change(id, picture(qRgb(30, 30, 200))).value("Result").toInt(), 1);
  EXPECT_EQ(status(shared), 200) << "the other circle still shows it";
  EXPECT_EQ(status(own), 404) << "named by nobody now";
  EXPECT_EQ(stored().join(","), (QStringList{fileName(shared), fileName(headOf(id))}).join(","));

  // Paths no change of this host made: the files they might reach stay.
  struct Case {
    const char *headerImg;
    const char *file;  // below the data folder
  };
  const Case cases[] = {
      {"Upload/CircleHead/../1_1.png", "1_1.png"},
      {"Upload/CircleHead/sub/2_2.png", "circle-heads/sub/2_2.png"},
      {"Upload/CircleHead/3_3.png\n", "circle-heads/3_3.png"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.headerImg);
    const QString file = QDir(state.path()).filePath(c.file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile sentinel(file);
    ASSERT_TRUE(sentinel.open(QIODevice::WriteOnly));
    sentinel.write("keep");
    sentinel.close();
    setHead(id, c.headerImg);
    ASSERT_EQ(change(id, picture(qRgb(30, 30, 200))).value("Result").toInt(), 1);
    EXPECT_TRUE(QFile::exists(file));
  }
}

TEST_F(CircleHeadPictureRoutesTest, AChangeTheStoreDoesNotTakeKeepsTheOldPicture) {
  const QString id = make("头像圈", picture(qRgb(200, 30, 30)));
  const QString first = headOf(id);
  const QStringList before = stored();
  // Folders where the circles document and its journal are written: no
  // change of it can be stored.
  for (const char *name : {"circles.json", "circles.journal"}) {
    const QString path = QDir(state.path()).filePath(name);
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
  }
  EXPECT_EQ(change(id, picture(qRgb(30, 200, 30))).value("Result").toInt(), 0);
  EXPECT_EQ(headOf(id), first);
  EXPECT_EQ(status(first), 200);
  const ImHub::GroupOutcome group = host->hub().createGroup(kZhang, "新群", {}, 500, false);
  EXPECT_EQ(post("API/AddMyCircle",
                 {{"qName", "新圈"}, {"Code", "C"}, {"cruid", kZhang}, {"yl3", ""},
                  {"yl6", group.group.groupId.toStdString()}, {"bq", ""}, {"remark", ""},
                  {"HeaderImg", picture(qRgb(9, 9, 9))}, {"yl2", ","}},
                 zhangToken)
                .value("Result")
                .toInt(),
            0);
  EXPECT_EQ(stored().join(","), before.join(",")) << "what the failed changes wrote is gone, the old picture kept";
  // Nor does a dissolution the store did not take remove anything.
  EXPECT_EQ(post("API/JieSanCircles", {{"Cruid", kZhang}, {"mcid", id.toStdString()}}, zhangToken).value("Result").toInt(),
            0);
  EXPECT_EQ(status(first), 200);
}

}  // namespace
