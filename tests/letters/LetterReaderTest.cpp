// The letter reader: its text from the letter's pieces, the pages in the
// stand-in brush font, the buttons of each mode, the picture pages and the
// page number, the send of a draft as held and of a preview coded afresh,
// the reply's addressee, the earliest send date and the envelope step.
#include <QBuffer>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "BarButtonItem.h"
#include "ImageView.h"
#include "LetterContentCoding.h"
#include "LetterFixture.h"
#include "LetterPaper.h"
#include "LettersShowDetailViewController.h"
#include "MessageReadManager.h"
#include "NavigationItem.h"
#include "PaperInk.h"
#include "PhotoViewer.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "TextPageLayout.h"
#include "YMTapGestureRecongnizer.h"

using namespace lettertest;

namespace {
// Named apart from the constant in the content coding test: in one unity batch the unnamed
// namespaces merge, and equal names would clash.
const QString kReaderCoding = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");

// A stored letter as the box hands it over: body coded, "k" a number.
QVariantMap readerBoxLetter(const QString &body = QStringLiteral("见字如面。")) {
  // A fixed coding and start give the same coded text on every run, so a test can check that a
  // letter was sent exactly as held.
  const QVariantMap coded = LetterContentCoding::codingWithPara({{"content", body}}, kReaderCoding, 3);
  // Tests replace single entries of this letter. Three values matter to the reader: k is a number,
  // as in a stored letter; the null Blessing stands for a field never filled; the single space in
  // Image means no pictures.
  return {{"ID", "31"},           {"AddresseeName", "李娜"},    {"AddresseePhone", "13912345672"},
          {"AddresseeCRUID", "1002417"}, {"CRUID", "100231"},  {"formName", "张伟"},
          {"SenderPhone", "13812345678"}, {"Title", "问候"},   {"invoke", "老同学"},
          {"Greetings", "您好！"},        {"Blessing", Value::null()}, {"Signature", "小张"},
          {"SignatureTime", "2025-12-01"}, {"content", coded.value("content")},
          {"Coding", coded.value("Coding")}, {"k", 3},          {"sState", "4"},
          {"tType", "2"},                 {"Image", " "}};
}

QByteArray readerPng(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}
}  // namespace

TEST(LetterReaderText, PiecesJoinOverTheGivenWidths) {
  // W 320 leaves 280 points: with a 5-point space one line holds 56 spaces.
  struct Case {
    const char *name;
    QString wishes;
    double a, d;
    int signatureSpaces, dateSpaces;
  };
  // The expected counts are the spaces left beside the piece, less a fixed margin of 14 for the
  // signature and 15 for the date. A signature of 205 leaves 75 points, 15 spaces, so 1; a date of
  // 200 leaves 80, 16 spaces, so 1. At 20 and 50 the line has room for 52 and 46. At 400 the count
  // would be negative and is held at 0.
  const Case cases[] = {
      {"y 15, z 16: one space each", "祝好", 205, 200, 1, 1},
      {"y 14, z 15: none", "", 210, 205, 0, 0},
      {"narrow pieces", "祝好", 20, 50, 52 - 14, 46 - 15},
      {"wider than the line", "", 400, 400, 0, 0},
  };
  for (const Case &c : cases) {
    const QString text = LettersShowDetailViewController::letterText("老同学", "您好！", "正文", c.wishes, "小张",
                                                                     "2025-12-01", 320, 5, c.a, c.d);
    QString expected = QString(56, ' ') + "老同学:\n您好！\n正文\n\n        此致\n敬礼";
    // Empty wishes drop their paragraph together with the blank line before it.
    if (!c.wishes.isEmpty()) expected += "\n\n" + c.wishes;
    expected += "\n\n" + QString(c.signatureSpaces, ' ') + "小张\n" + QString(c.dateSpaces, ' ') + "2025-12-01";
    EXPECT_EQ(text, expected) << c.name;
  }
  // One space more when the line's width is not a whole number of spaces.
  EXPECT_TRUE(LettersShowDetailViewController::letterText("", "", "", "", "", "", 375, 6, 0, 0)
                  .startsWith(QString(56, ' ') + ":"));
}

TEST(LetterReaderFont, TheBrushFontOrItsStandInIsInstalledAndUsed) {
  const QString family = LettersShowDetailViewController::letterFontFamily();
  ASSERT_FALSE(family.isEmpty()) << "neither STXingkai nor AR PL UKai CN is installed (scripts/setup)";
  // QFont keeps the name that was asked for, while QFontInfo tells the font really used, so a
  // silent substitution shows here.
  EXPECT_EQ(QFontInfo(LettersShowDetailViewController::letterFont()).family(), family);
}

TEST(LetterReaderPages, ALongLetterPaginatesTheSameEverywhereAndLosesNothing) {
  QFont font(LettersShowDetailViewController::kStandInFont);
  // Stops early when the font is substituted, since the page count below holds for this font only.
  ASSERT_EQ(QFontInfo(font).family(), LettersShowDetailViewController::kStandInFont);
  font.setPixelSize(21);
  QString body;
  // Numbered paragraphs differ from each other, so a lost, doubled or swapped one changes the
  // joined text.
  for (int i = 0; i < 60; ++i) body += QStringLiteral("第%1段：春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。\n").arg(i);
  const QString text = LettersShowDetailViewController::letterText("老同学", "您好！", body, "祝好", "小张",
                                                                   "2025-12-01", 375, 6, 40, 100);
  ui::ParagraphStyle style{8, 60, 40, Qt::AlignLeft};
  ui::TextPageLayout layout(text, font, style);
  QString joined;
  int next = 0;
  while (true) {
    // Pages are added one at a time, each 335 × 555, until one reaches the end of the text.
    const int i = layout.addTextContainer(QSizeF(375 - 40, 667 - 112));
    const ui::TextPageLayout::Range r = layout.glyphRangeForTextContainer(i);
    // Each page has to begin where the one before ended; a gap would lose text and an overlap
    // would repeat it.
    EXPECT_EQ(r.location, next) << "page " << i;
    EXPECT_GT(r.length, 0) << "page " << i;
    joined += text.mid(r.location, r.length);
    next = r.end();
    if (r.end() >= text.size()) break;
  }
  EXPECT_EQ(joined, text);
  EXPECT_TRUE(layout.reachedEnd());
  // Fixed by the stand-in font, its size and the paragraph style.
  EXPECT_EQ(layout.numberOfTextContainers(), 8);
  // Each paragraph is laid out once: the line breaks plus one.
  EXPECT_EQ(layout.laidOutParagraphs(), text.count('\n') + 1);
}

// Adds the reader to the letter fixture: opening it in a given mode, and walking through the date
// panel that precedes a send.
class LetterReaderTest : public LetterFixture {
 public:
  LettersShowDetailViewController *openReader(const QVariantMap &data, int type, bool edited = false,
                                              const QVariantMap &para = {}) {
    // Data, type and the edited mark are set before the push, because loading the view already
    // builds the text and buttons from them.
    reader = new LettersShowDetailViewController;
    reader->setData(data);
    // Without a para the reader is left to make its own from the data, as it does for a stored
    // draft.
    if (!para.isEmpty()) reader->setPara(para);
    reader->setType(type);
    reader->setEdited(edited);
    nav->pushViewController(reader, false);
    reader->loadViewIfNeeded();
    pump();  // the pages are built behind the HUD
    pump();
    return reader;
  }
  QString rightButton() const {
    ui::BarButtonItem *item = reader->navigationItem()->rightBarButtonItem();
    // No button at all reads as an empty title, which is what the sent letter's row expects.
    return item ? item->title() : QString();
  }
  // Only for a letter whose right button is 发送. The date is accepted as the panel offers it, so
  // the tests that follow see the earliest date allowed.
  void pickSendDate() {
    reader->navigationItem()->rightBarButtonItem()->trigger();
    settle();
    ASSERT_TRUE(reader->isDatePickerUp());
    EXPECT_EQ(reader->datePickerView()->titleString(), "请选择发送日期");
    reader->datePickerView()->okButtonPressed();
    settle();
  }
  QPointer<LettersShowDetailViewController> reader;
};

TEST_F(LetterReaderTest, ButtonsAndTitleFollowTheModeKAndState) {
  struct Case {
    const char *name;
    int type;
    QVariant k;
    const char *sState, *button, *title;
  };
  // The kind of k decides before the type does: a number marks a stored letter, a text a preview.
  // The last row differs from the first only in holding "3" instead of 3, and turns from 回信 to 发送.
  // Among stored letters of type 0, state "1" is a draft that can still be sent and "4" one
  // already sent.
  const Case cases[] = {
      {"inbox letter", 2, 3, "2", "回信", "信件详情"},
      {"sent letter", 0, 3, "4", "", "信件详情"},
      {"draft", 0, 3, "1", "发送", "预览"},
      {"preview of a new letter", 1, QString(), "1", "发送", "预览"},
      {"inbox letter with a text k", 2, QStringLiteral("3"), "2", "发送", "预览"},
  };
  for (const Case &c : cases) {
    QVariantMap data = readerBoxLetter();
    data.insert("k", c.k);
    data.insert("sState", c.sState);
    // A preview holds the body as typed, and with an empty k the reader shows it without decoding.
    if (c.type == 1) data.insert("content", "见字如面。");
    openReader(data, c.type);
    EXPECT_EQ(rightButton(), QString::fromUtf8(c.button)) << c.name;
    EXPECT_EQ(reader->title(), QString::fromUtf8(c.title)) << c.name;
    EXPECT_TRUE(reader->textLayout()->text().contains("见字如面。")) << c.name;
    EXPECT_EQ(reader->backgroundName(), "亲情") << c.name;
    // Each reader is popped and deleted before the next, so every case starts from the letters
    // home.
    nav->popViewController(false);
    pump();
  }
}

// Each type's paper, as the reader draws it, has its rules where the reader
// stands the text's lines at the picture's own size (and, scaled, above the
// phone sizes): from the first rule down at one pitch, a rule under each of
// the lines a page holds there.
TEST_F(LetterReaderTest, EachPapersRulesLieWhereTheReaderStandsItsLines) {
  struct Case {
    const char *type, *paper;
  };
  const Case cases[] = {{"1", "通用"}, {"2", "亲情"}, {"3", "友情"}, {"4", "zhongqing"}, {"5", "爱情"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.paper);
    QVariantMap data = readerBoxLetter();
    data.insert("tType", c.type);
    openReader(data, 2);
    EXPECT_EQ(reader->backgroundName(), QString::fromUtf8(c.paper));
    const QImage picture = reader->backgroundImg()->image();
    ASSERT_FALSE(picture.isNull());
    // The first and last lines found are the paper's border; the check on the count makes sure
    // that something is left between them.
    const QList<paperink::Line> down = paperink::topRulesBottom(picture);
    ASSERT_GE(down.size(), 3) << "the border's top and bottom, and rules";
    const QList<paperink::Line> rules = down.mid(1, down.size() - 2);
    // At 320 × 568 a page holds 14 lines, each on a rule.
    ASSERT_GE(rules.size(), 14);
    // Every rule is measured from the first one, so an error in the pitch adds up: 0.02 a rule is
    // 0.26 at k = 13, already past the tolerance.
    for (int k = 0; k < rules.size(); ++k)
      EXPECT_NEAR(rules.at(k).centre, LetterPaper::kFirstRule + k * LetterPaper::kRulePitch, 0.25) << "rule " << k;
    nav->popViewController(false);
    pump();
  }
}

TEST_F(LetterReaderTest, PicturePagesFollowTheTextWithPageNumberAndPaperBoundary) {
  // One picture arrives and one is missing, so that a failed download is seen beside a good one.
  host.on("/img/uploads/a.png", {.body = readerPng(750, 500).toStdString(), .contentType = "image/png"});
  host.on("/img/uploads/b.png", {.status = 404, .body = "", .contentType = "text/plain"});
  QVariantMap data = readerBoxLetter();
  // Four entries, of which the empty one and "x" give no address. Two pictures after one text page
  // make the "3" of "1/3".
  data.insert("Image", "uploads/a.png,uploads/b.png,,x");
  openReader(data, 0);
  const double W = ui::Screen::width();
  const int T = reader->textPageCount();
  // The positions and page numbers below are reckoned with a single text page.
  ASSERT_EQ(T, 1);
  EXPECT_EQ(reader->imgUrls(), (QStringList{host.url("img/") + "uploads/a.png", host.url("img/") + "uploads/b.png"}));
  EXPECT_EQ(reader->pageNumberLabel()->text(), "1/3");
  EXPECT_FALSE(reader->isFullScreen());
  const QList<ui::ImageView *> pictures = reader->pictureViews();
  ASSERT_EQ(pictures.size(), 2);
  const int midY = reader->scrollView()->height() / 2;
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(pictures.at(k)->size(), QSize(36, 30));
    // Picture k is centred on page T + k: with one text page the first is centred at 1.5 W, the
    // second at 2.5 W. One point of slack allows for whole-number frames.
    EXPECT_NEAR(QRectF(pictures.at(k)->geometry()).center().x(), (T + k) * W + W / 2, 1);
    EXPECT_NEAR(QRectF(pictures.at(k)->geometry()).center().y(), midY, 1);
    // The stamp carries the picture's index to the tap handler, which has only the gesture to go
    // by.
    EXPECT_EQ(reader->pictureTaps().at(k)->stamp(), k);
  }
  // The first picture arrives and takes its size fitted to the screen; the
  // missing one keeps the placeholder's frame.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    // Waits for the missing picture's download to end as well; otherwise its unchanged frame would
    // prove nothing.
    return pictures.at(0)->width() != 36 && RemoteImage::pendingDownloads() == 0;
  }));
  // Fitted to the width with its proportions kept: at a width of 375 the height is 250.
  EXPECT_EQ(pictures.at(0)->size(), QSize(int(W), int(W * 500 / 750)));
  EXPECT_NEAR(QRectF(pictures.at(0)->geometry()).center().y(), midY, 1);
  EXPECT_EQ(pictures.at(1)->size(), QSize(36, 30));

  QScrollBar *bar = reader->scrollView()->horizontalScrollBar();
  // One page width along is the first picture page, where the reader goes full screen and takes
  // the paper away.
  bar->setValue(int(W));
  EXPECT_EQ(reader->pageNumberLabel()->text(), "2/3");
  EXPECT_TRUE(reader->isFullScreen());
  EXPECT_TRUE(reader->backgroundImg()->isHidden());
  bar->setValue(0);
  EXPECT_EQ(reader->pageNumberLabel()->text(), "1/3");
  EXPECT_FALSE(reader->backgroundImg()->isHidden());  // 3 − 0 − 1 is not below 2
  bar->setValue(1);
  EXPECT_TRUE(reader->backgroundImg()->isHidden());  // past the start of the last text page

  // A tapped picture leaves full screen and opens the browser at its place.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  // The tapped picture is the one that failed to load. It still counts among the browser's photos,
  // so the indexes of both lists stay in step.
  reader->tapGesture(reader->pictureTaps().at(1));
  EXPECT_FALSE(reader->isFullScreen());
  EXPECT_EQ(MessageReadManager::defaultManager().photos().size(), 2);
  ASSERT_NE(MessageReadManager::defaultManager().photoBrowser(), nullptr);
  EXPECT_EQ(MessageReadManager::defaultManager().photoBrowser()->currentIndex(), 1);
}

TEST_F(LetterReaderTest, ALetterWithoutPicturesIsOnePageAndKeepsItsPaper) {
  QVariantMap data = readerBoxLetter();
  data.insert("Image", Value::null());
  // "9" is none of the five known types, so the reader falls back to its default paper.
  data.insert("tType", "9");
  openReader(data, 2);
  EXPECT_EQ(reader->pageNumberLabel()->text(), "1/1");
  EXPECT_TRUE(reader->pictureViews().isEmpty());
  EXPECT_EQ(reader->backgroundName(), "beijin");
  // The page is on screen and its text is drawn.
  const QList<ui::TextPageView *> pages = reader->scrollView()->widget()->findChildren<ui::TextPageView *>();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pages.first()->isVisibleTo(reader->view()));
  const QImage drawn = pages.first()->grab().toImage();
  int ink = 0;
  // Counts dark pixels that are not fully transparent. A clear pixel reads as gray 0, so without
  // the alpha test an empty page would seem full of ink.
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) ink += qGray(drawn.pixel(x, y)) < 100 && qAlpha(drawn.pixel(x, y)) > 0;
  EXPECT_GT(ink, 200);
  // Setting a scroll bar to the value it already has emits no signal, so the scroll handler is
  // called directly.
  reader->scrollView()->horizontalScrollBar()->setValue(0);
  reader->scrollViewDidScroll();
  EXPECT_FALSE(reader->backgroundImg()->isHidden());
}

TEST_F(LetterReaderTest, ADraftGoesAsHeldAndTheDraftsReload) {
  // Result 1 is the host's word for success; the refused send below answers 0.
  host.on(kActionPath, {.body = R"({"Result":1,"Message":""})"});
  QVariantMap data = readerBoxLetter();
  data.insert("sState", "1");
  bool reloaded = false;
  // Built by hand because the reload callback has to be set on the reader before it is pushed.
  reader = new LettersShowDetailViewController;
  reader->setData(data);
  reader->setType(0);
  reader->setIsNeedReloadDataBlock([&](bool yes) { reloaded = yes; });
  nav->pushViewController(reader, false);
  reader->loadViewIfNeeded();
  pump();
  // The stored date is past: the earliest send date is a day from now.
  EXPECT_EQ(reader->writeDate(), Clock::instance().currentDateTime());
  // A day from the clock's now, 2025-12-15 08:00 UTC, and so the date that the alert and the
  // request carry below.
  EXPECT_EQ(reader->datePickerView()->minDate(), Clock::instance().currentDateTime().addSecs(86400));
  EXPECT_EQ(reader->para().value("Blessing"), QString());  // nulls become empty texts
  pickSendDate();
  ASSERT_NE(reader->shownAlert(), nullptr);
  EXPECT_EQ(reader->shownAlert()->message(), "收件人:李娜\n收件人电话:13912345672\n发件日期:2025-12-15");
  ASSERT_TRUE(tapAlert("发送"));
  ASSERT_TRUE(waitFor(kActionPath, 1));
  const TestHost::Request r = requestsTo(kActionPath).last();
  // The text is compared as coded. A second coding would wrap the first, and the addressee would
  // read coded text.
  EXPECT_EQ(r.form("content"), data.value("content").toString());  // not coded again
  EXPECT_EQ(r.form("Coding"), kReaderCoding);
  // The number 3 goes out as form text.
  EXPECT_EQ(r.form("k"), "3");
  EXPECT_EQ(r.form("ID"), "31");
  EXPECT_EQ(r.form("actionType"), "5");
  EXPECT_EQ(r.form("sState"), "4");
  EXPECT_EQ(r.form("sendTime"), "2025-12-15");
  EXPECT_TRUE(hints().contains("发送成功"));
  // The hint comes first and the drafts reload half a second later, so both sides of that delay
  // are checked.
  EXPECT_FALSE(reloaded);
  clock->advance(0.5);
  pump();
  EXPECT_TRUE(reloaded);
  // Another second lets the return to the letters home finish.
  clock->advance(1);
  pump();
  EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(LetterReaderTest, APreviewIsCodedAfreshAndReturnsToTheLettersHome) {
  host.on(kActionPath, {.body = R"({"Result":1,"Message":""})"});
  QVariantMap para = readerBoxLetter();
  // A plain body with an empty k is how the editor hands over a letter that is still being
  // written.
  para.insert("content", "见字如面。");
  para.insert("k", QString());
  para.insert("SignatureTime", "2026-01-10");
  // Another screen between the home and the reader, as the editor is.
  nav->pushViewController(new ui::ViewController, false);
  reader = new LettersShowDetailViewController;
  reader->setData(para);
  reader->setPara(para);
  // This date lies after the clock's now, so it sets the earliest send date.
  reader->setWriteDate(QDateTime(QDate(2026, 1, 10), QTime(0, 0)));
  reader->setType(1);
  reader->setEdited(true);
  reader->setLetterId("42");
  reader->setReceverName("李娜");
  reader->setReceverTel("13912345672");
  nav->pushViewController(reader, false);
  reader->loadViewIfNeeded();
  pump();
  pump();
  EXPECT_EQ(reader->title(), "预览");
  EXPECT_TRUE(reader->textLayout()->text().contains("见字如面。"));
  // The day after the written date. For the draft above, whose date was past, the day was counted
  // from now instead.
  EXPECT_EQ(reader->datePickerView()->minDate().date(), QDate(2026, 1, 11));
  pickSendDate();
  ASSERT_TRUE(tapAlert("发送"));
  ASSERT_TRUE(waitFor(kActionPath, 1));
  const TestHost::Request r = requestsTo(kActionPath).last();
  // The para still holds ID "31"; the id set on the reader takes its place in the request.
  EXPECT_EQ(r.form("ID"), "42");
  EXPECT_EQ(r.form("actionType"), "5");
  // The coding is drawn at random, so the test can only say that the body is not plain, then
  // decode it with the Coding and k sent along.
  EXPECT_NE(r.form("content"), "见字如面。");
  QVariantMap sent{{"content", r.form("content")}, {"Coding", r.form("Coding")}, {"k", r.form("k")}};
  EXPECT_EQ(LetterContentCoding::decodedContent(sent), "见字如面。");
  clock->advance(0.5);
  pump();
  clock->advance(1);
  pump();
  // The return goes past the screen between and ends at the home, not one step back.
  EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(LetterReaderTest, ARefusedSendLeavesTheReaderAsItWas) {
  host.on(kActionPath, {.body = R"({"Result":0,"Message":"忙"})"});
  QVariantMap data = readerBoxLetter();
  data.insert("sState", "1");
  // A text that is no date cannot be read, and the written date falls back to the clock's now.
  data.insert("SignatureTime", "不是日期");
  openReader(data, 0);
  EXPECT_EQ(reader->writeDate(), Clock::instance().currentDateTime());
  pickSendDate();
  ASSERT_TRUE(tapAlert("发送"));
  ASSERT_TRUE(waitFor(kActionPath, 1));
  // Long enough for the return that a successful send makes, so a reader still on top means that
  // none was started.
  clock->advance(1);
  pump();
  EXPECT_FALSE(hints().contains("发送成功"));
  EXPECT_EQ(nav->topViewController(), reader);
  // The view takes input again after the refusal, so the member can try once more.
  EXPECT_TRUE(reader->view()->isEnabled());
}

TEST_F(LetterReaderTest, AReplyIsAddressedToTheLettersWriter) {
  openReader(readerBoxLetter(), 2);
  reader->navigationItem()->rightBarButtonItem()->trigger();
  auto *reply = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(reply, nullptr);
  // The writer's name, phone and id come from formName, SenderPhone and CRUID. The Addressee
  // fields name the member who is replying.
  EXPECT_EQ(reply->receverName(), "张伟");
  EXPECT_EQ(reply->receverTel(), "13812345678");
  EXPECT_EQ(reply->Cruid(), "100231");
  EXPECT_EQ(reply->type(), 1);
}

TEST_F(LetterReaderTest, BackFromAPreviewGoesToTheLettersHome) {
  // Stands where the editor would be, so that going back one step and going home end at different
  // screens.
  nav->pushViewController(new ui::ViewController, false);
  QVariantMap data = readerBoxLetter();
  data.insert("k", QString());
  openReader(data, 1, true);
  reader->backBarButtonItemPressed();
  settle();
  EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(LetterReaderTest, TheEnvelopeOpensOnThePages) {
  openReader(readerBoxLetter(), 2);
  // Calls the envelope step directly on a reader that already shows its pages.
  reader->initBaseUI();
  const double W = ui::Screen::width();
  ASSERT_NE(reader->envelopeImg(), nullptr);
  EXPECT_EQ(reader->envelopeImg()->size(), QSize(int(W), int(W)));
  EXPECT_EQ(reader->envelopeImg()->geometry().center(), reader->view()->rect().center());
  EXPECT_EQ(reader->envelopeButton()->text(), "查看");
  // QRect::bottom() is the last row inside the rectangle, so one is added to reach the edge before
  // the gap of 20.
  EXPECT_EQ(reader->envelopeButton()->y(), reader->envelopeImg()->geometry().bottom() + 1 + 20);
  QTest::mouseClick(reader->envelopeButton(), Qt::LeftButton);
  // Opening the envelope builds the pages through queued work, for which openReader pumps twice
  // too.
  pump();
  pump();
  // The envelope is gone from the reader, not just hidden.
  EXPECT_EQ(reader->envelopeImg(), nullptr);
  EXPECT_EQ(reader->pageNumberLabel()->text(), "1/1");
}

TEST_F(LetterReaderTest, LeavingInFullScreenBringsTheBarsBack) {
  openReader(readerBoxLetter(), 2);
  // Hides the navigation bar, which belongs to the whole stack; if leaving did not restore it, the
  // home would be left without one.
  reader->fullScrennTap();
  EXPECT_TRUE(reader->isFullScreen());
  EXPECT_TRUE(nav->isNavigationBarHidden());
  reader->backBarButtonItemPressed();
  settle();
  EXPECT_EQ(nav->topViewController(), home);
  EXPECT_FALSE(nav->isNavigationBarHidden());
}

// The window resized while a long letter is read: the pages are broken again
// for the page's new size, the member stays at the page he read, the date
// panel stays out of sight, and back at the first size the letter takes the
// pages it took at first.
TEST_F(LetterReaderTest, AResizeBreaksThePagesAgainAtThePageBeingRead) {
  QString body;
  // Paragraphs of three lines at 375 wide and two at 690, whose paper
  // holds fewer of them a page.
  for (int i = 0; i < 30; ++i)
    body += QStringLiteral("第%1段：春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。床前明月光，疑是地上霜。\n").arg(i);
  openReader(readerBoxLetter(body), 2);
  const int pagesAtFirst = reader->textPageCount();
  // More than two pages are needed so that the second is a text page with another after it.
  ASSERT_GT(pagesAtFirst, 2);
  QScrollBar *bar = reader->scrollView()->horizontalScrollBar();
  bar->setValue(reader->view()->width());
  EXPECT_EQ(reader->pageNumberLabel()->text(), QStringLiteral("2/%1").arg(pagesAtFirst));

  // The last size is the one the first count was taken at, so the closing check can compare the
  // two.
  for (const QSize size : {QSize(690, 950), QSize(320, 480), QSize(375, 667)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    settle();
    // Read from the view after settling, as the page is the view's size and not the window's.
    const QSize page = reader->view()->size();
    EXPECT_EQ(reader->scrollView()->geometry(), QRect(QPoint(0, 0), page));
    // The offset has to follow the page's width, going from 375 to 690 and 320; an offset left as
    // it was would stand between two pages.
    EXPECT_EQ(bar->value(), page.width()) << "still on the second page";
    EXPECT_EQ(reader->pageNumberLabel()->text(), QStringLiteral("2/%1").arg(reader->textPageCount()));
    // The label lies 30 above the bottom edge and is 20 high, so it has to move with the height as
    // well as the width.
    EXPECT_EQ(reader->pageNumberLabel()->geometry(), QRect(0, page.height() - 30, page.width(), 20));
    EXPECT_TRUE(reader->datePickerView()->isHidden());
    if (size.width() == 690) EXPECT_LT(reader->textPageCount(), pagesAtFirst) << "more text on a larger page";
    if (size.width() == 320) EXPECT_GT(reader->textPageCount(), pagesAtFirst) << "less text on a smaller page";
  }
  EXPECT_EQ(reader->textPageCount(), pagesAtFirst);
}
