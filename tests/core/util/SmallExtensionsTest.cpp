// Coloured label spans, the responder route and the range shift.
#include <gtest/gtest.h>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <optional>
#include "AttLabel.h"
#include "NSArrayNSArray_ILExtension.h"
#include "ResponderRouter.h"

namespace {

const QColor kGreen(12, 176, 50);

// Colour of each character as the label renders it (read back from its markup).
std::vector<std::optional<QColor>> renderedColours(const AttLabel &label, QString *renderedText) {
  // Parses the label's markup back into a document, so the tests compare what is shown and do not
  // depend on how the markup is spelt.
  QTextDocument doc;
  doc.setHtml(label.text());
  QString text;
  std::vector<std::optional<QColor>> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    // A block break counts as one uncoloured newline, added to the text and the colours together;
    // the two must stay the same length because they are compared by index.
    if (b != doc.begin()) {
      text += u'\n';
      out.push_back(std::nullopt);
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat fmt = f.charFormat();
      for (QChar c : f.text()) {
        // Qt holds a line break inside a block as U+2028, so it is turned into the newline the
        // caller typed.
        text += c == QChar::LineSeparator ? QChar(u'\n') : c;
        // Asks whether a colour was set at all. Reading the brush alone could not tell a character
        // without a colour from one with a default colour.
        out.push_back(fmt.hasProperty(QTextFormat::ForegroundBrush) ? std::optional(fmt.foreground().color())
                                                                     : std::nullopt);
      }
    }
  }
  *renderedText = text;
  return out;
}

// The end is exclusive, unlike TextRange, which holds a location and a length: {3, 6} here matches
// TextRange{3, 3}.
struct Expect {
  int from, to;  // [from, to)
  std::optional<QColor> colour;
};

void expectColours(const AttLabel &label, const QString &text, std::initializer_list<Expect> spans) {
  QString rendered;
  const auto colours = renderedColours(label, &rendered);
  // Must pass before the loop below, which indexes the rendered colours by the length of the
  // expected text.
  ASSERT_EQ(rendered, text);
  // Characters outside every span are expected to have no colour of their own, so colour spilling
  // past a range is caught too.
  std::vector<std::optional<QColor>> want(text.size());
  for (const Expect &e : spans)
    for (int i = e.from; i < e.to; ++i) want[i] = e.colour;
  for (int i = 0; i < text.size(); ++i)
    EXPECT_EQ(colours[i], want[i]) << "character " << i << " of " << text.toStdString();
}

}  // namespace

// In the first line the name is 0 to 2. The mark at 2 colours four characters, the space, the
// two-character marker and the colon, so blue runs to 6 and the reply word is grey from 6 to 8.
// Without a marker the colon at 2 stays plain and grey covers 3 to 5. In the last case the mark at
// 0 would cover 0 to 4, but the name's green is laid over its first two characters.
TEST(AttLabelTest, ReplyLinesColourNameMarkerAndReply) {
  struct Case {
    const char *line;
    qint64 nameLength;
    QList<qint64> marks;
    std::initializer_list<Expect> spans;
  };
  const QColor blue = AttLabel::markColor(), grey = AttLabel::greyColor();
  const Case cases[] = {
      {"张三 楼主：回复 李四：你好", 2, {2}, {{0, 2, kGreen}, {2, 6, blue}, {6, 8, grey}}},
      {"张三 层主：回复 李四：你好", 2, {2}, {{0, 2, kGreen}, {2, 6, blue}, {6, 8, grey}}},
      {"张三：回复 李四：你好", 2, {}, {{0, 2, kGreen}, {3, 5, grey}}},
      {"欧阳小明 楼主：回复 王五：好", 4, {4}, {{0, 4, kGreen}, {4, 8, blue}, {8, 10, grey}}},
      // A later colour wins where ranges overlap.
      {"张三 楼主：回复", 2, {0}, {{0, 2, kGreen}, {2, 4, blue}, {6, 8, grey}}},
  };
  for (const Case &c : cases) {
    // A new label for each case, so no span from the line before can carry over.
    AttLabel label(QRect(0, 0, 300, 40));
    const QString line = QString::fromUtf8(c.line);
    label.setAttString(line, QFont(), kGreen, TextRange{0, c.nameLength}, kGreen, c.marks);
    SCOPED_TRACE(c.line);
    expectColours(label, line, c.spans);
  }
}

TEST(AttLabelTest, CountLabelAndLabelSetUp) {
  AttLabel label(QRect(10, 20, 200, 30));
  EXPECT_EQ(label.geometry(), QRect(10, 20, 200, 30));
  EXPECT_TRUE(label.wordWrap());
  QFont font;
  font.setPixelSize(13);
  // The call without marks colours the given range and nothing else: location 3 and length 3 cover
  // "128", the characters 3 to 5.
  label.setAttString(QStringLiteral("成员 128"), font, kGreen, TextRange{3, 3});
  EXPECT_EQ(label.font().pixelSize(), 13);
  expectColours(label, QStringLiteral("成员 128"), {{3, 6, kGreen}});
  ASSERT_EQ(label.colorSpans().size(), 1);
  EXPECT_EQ(label.colorSpans()[0].location, 3);
  EXPECT_EQ(label.colorSpans()[0].length, 3);
}

TEST(AttLabelTest, OutsideTextShowsAsTypedAndRangesPastTheEndAreClipped) {
  AttLabel label;
  // Markup in a member's name is text, not formatting.
  const QString name = QStringLiteral("<b>x</b>&amp;");
  // The double space and the newline matter: plain HTML would collapse both, so the label has to
  // preserve them when it builds its markup.
  const QString line = name + QStringLiteral("：回复  a\nb");
  label.setAttString(line, QFont(), kGreen, TextRange{0, name.size()}, Qt::white, {});
  // The name counts 13 characters as typed, tags and entity included. The colon at 13 is left
  // plain and the reply word is grey from 14 to 16.
  expectColours(label, line, {{0, int(name.size()), kGreen}, {int(name.size()) + 1, int(name.size()) + 3, AttLabel::greyColor()}});

  // A name longer than the text it was measured from must not read past the end.
  label.setAttString(QStringLiteral("ab"), QFont(), kGreen, TextRange{1, 10}, Qt::white, {5});
  expectColours(label, QStringLiteral("ab"), {{1, 2, kGreen}});
  // An empty text with a range of three must give an empty label without touching a character.
  label.setAttString(QString(), QFont(), kGreen, TextRange{0, 3});
  EXPECT_TRUE(label.attString().isEmpty());
}

namespace {

// The view under a label: which of a tap's events reached it.
class Under : public QWidget {
 public:
  QStringList seen;

 protected:
  void mousePressEvent(QMouseEvent *) override { seen << "press"; }
  // Records moves with a button held and skips plain hovering, so positioning the pointer before a
  // click adds nothing to the list.
  void mouseMoveEvent(QMouseEvent *e) override {
    if (e->buttons()) seen << "drag";
  }
  void mouseReleaseEvent(QMouseEvent *) override { seen << "release"; }
};

}  // namespace

TEST(AttLabelTest, ATapOnTheTextGoesToTheViewUnderItAndOneOnALinkOpensTheLink) {
  Under under;
  under.resize(300, 60);
  // The label covers its parent completely, so whatever the parent records was passed on by the
  // label.
  AttLabel label(QRect(0, 0, 300, 60), &under);
  label.setAlignment(Qt::AlignLeft | Qt::AlignTop);  // as a comment row's
  label.setAttString(QStringLiteral("王芳:有货吗"), QFont(), kGreen, TextRange{0, 2});
  under.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));
  // Measured with the label's own font, so the point falls inside the text whatever font the
  // platform picks; half a line down keeps it on the first line.
  const QPoint onText(label.fontMetrics().horizontalAdvance(QStringLiteral("王芳:有")), label.fontMetrics().height() / 2);

  QTest::mousePress(&label, Qt::LeftButton, {}, onText);
  // Release follows at the same moved point, so press, move and release must all be passed on for
  // a list underneath to follow the drag.
  QTest::mouseMove(&label, onText + QPoint(0, 20));
  QTest::mouseRelease(&label, Qt::LeftButton, {}, onText + QPoint(0, 20));
  EXPECT_EQ(under.seen, (QStringList{"press", "drag", "release"})) << "a drag on the text scrolls the list under it";
  under.seen.clear();
  QTest::mouseClick(&label, Qt::LeftButton, {}, onText);
  EXPECT_EQ(under.seen, (QStringList{"press", "release"}));

  // A link in the text keeps its own tap; the rest of the text still passes.
  QStringList opened;
  QObject::connect(&label, &QLabel::linkActivated, [&](const QString &link) { opened << link; });
  // Sets rich text directly and so replaces the coloured markup; setAttString would show these
  // tags as typed.
  label.setText(QStringLiteral("<a href=\"go\">打开</a> 其余的字"));
  // One character into a link of two, so the point is well inside it and not on its edge.
  const QPoint onLink(label.fontMetrics().horizontalAdvance(QStringLiteral("打")), label.fontMetrics().height() / 2);
  const QPoint offLink(label.fontMetrics().horizontalAdvance(QStringLiteral("打开 其余的")), onLink.y());
  under.seen.clear();
  QTest::mouseMove(&label, onLink);
  QTest::mouseClick(&label, Qt::LeftButton, {}, onLink);
  EXPECT_EQ(opened, QStringList{"go"});
  // A tap used by the link must not reach the view below as well, or one tap would do two things.
  EXPECT_TRUE(under.seen.isEmpty()) << under.seen.join(',').toStdString();
  QTest::mouseMove(&label, offLink);
  QTest::mouseClick(&label, Qt::LeftButton, {}, offLink);
  // The count is unchanged: this tap is beside the link, so it opens nothing and goes to the view
  // below.
  EXPECT_EQ(opened, QStringList{"go"});
  EXPECT_EQ(under.seen, (QStringList{"press", "release"}));
}

namespace {

using Log = QStringList;

// A responder that handles the names it knows and passes the others on.
class Handler : public QWidget, public ResponderRouter {
 public:
  // The log is borrowed and shared by several responders, so it has to outlive them; the tests
  // declare it first.
  Handler(QString id, QStringList known, Log *log, QWidget *parent = nullptr)
      : QWidget(parent), id_(std::move(id)), known_(std::move(known)), log_(log) {}
  void routerEventWithName(const QString &name, const QVariantMap &info) override {
    if (known_.contains(name)) {
      *log_ << id_ + ":" + name + ":" + info.value("row").toString();
      // Returning here ends the route: nothing above this responder hears of an event it has
      // handled.
      return;
    }
    // The call to the base is what sends the event upwards; without it an unknown name would stop
    // here.
    ResponderRouter::routerEventWithName(name, info);
  }

 private:
  QString id_;
  QStringList known_;
  Log *log_;
};

// A QObject that is not a widget, so no parent chain leads to it. Events arrive through a link set
// with setNextResponder.
class Controller : public QObject, public ResponderRouter {
 public:
  explicit Controller(Log *log) : log_(log) {}
  void routerEventWithName(const QString &name, const QVariantMap &info) override {
    if (name == "kRouterEventChatCellBubbleTapEventName") {
      *log_ << "controller:" + name + ":" + info.value("row").toString();
      return;
    }
    ResponderRouter::routerEventWithName(name, info);
  }

 private:
  Log *log_;
};

}  // namespace

TEST(ResponderRouterTest, EventsRiseToTheFirstHandler) {
  Log log;
  Controller controller(&log);
  QWidget root;  // the controller's view
  // Joins the top of the widget tree to the controller. Below it the route follows the parents:
  // bubble, cell, table, root, though bubble, table and root are plain widgets with no routing
  // code of their own.
  ResponderRouter::setNextResponder(&root, &controller);
  QWidget table(&root);
  Handler cell("cell", {"cellOnly"}, &log, &table);
  QWidget bubble(&cell);
  // A sibling of bubble and not its ancestor, so an "avatarTap" sent from bubble passes it by,
  // goes unhandled and leaves the log empty. An event sent from root likewise does not go down to
  // the cell.
  Handler avatar("avatar", {"avatarTap"}, &log, &cell);

  struct Case {
    QObject *sender;
    const char *name;
    QStringList expected;
  } cases[] = {
      {&bubble, "kRouterEventChatCellBubbleTapEventName", {"controller:kRouterEventChatCellBubbleTapEventName:7"}},
      {&bubble, "cellOnly", {"cell:cellOnly:7"}},
      {&avatar, "avatarTap", {"avatar:avatarTap:7"}},  // the sender handles its own event
      {&avatar, "cellOnly", {"cell:cellOnly:7"}},
      {&bubble, "avatarTap", {}},                       // not on the way up
      {&bubble, "nobodyKnowsThis", {}},
      {&root, "cellOnly", {}},
  };
  for (const Case &c : cases) {
    // The log is shared by all the cases, so each starts from an empty one.
    log.clear();
    ResponderRouter::sendRouterEvent(c.sender, c.name, {{"row", 7}});
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST(ResponderRouterTest, LoopsAndVanishedLinksEndTheRoute) {
  Log log;
  // Neither knows any name, so each passes the event to the other; the test ends only if the route
  // notices the circle.
  Handler a("a", {}, &log), b("b", {}, &log);
  ResponderRouter::setNextResponder(&a, &b);
  ResponderRouter::setNextResponder(&b, &a);
  ResponderRouter::sendRouterEvent(&a, "spin", {});
  EXPECT_TRUE(log.isEmpty());

  QWidget view;
  // Made with new because it is deleted halfway through, while the view still links to it.
  auto *gone = new Controller(&log);
  ResponderRouter::setNextResponder(&view, gone);
  EXPECT_EQ(ResponderRouter::nextResponder(&view), gone);
  delete gone;
  // The link must read as null once its target is destroyed, and not keep the old address, or the
  // send below would call into a dead object.
  EXPECT_EQ(ResponderRouter::nextResponder(&view), nullptr);
  ResponderRouter::sendRouterEvent(&view, "kRouterEventChatCellBubbleTapEventName", {});
  EXPECT_TRUE(log.isEmpty());
  // A null sender is accepted and ignored; the check is simply that this returns.
  ResponderRouter::sendRouterEvent(nullptr, "x", {});
}

// Each location is given in the original text and moves by what the earlier ranges gained or lost:
// with length 1, {2, 8} shrinks by 7, so 15 becomes 8. With length 4 two ranges of 2 each grow by
// 2, so 9 becomes 13. In the overlapping case 6 - 9 would be -3 and is held at 0.
TEST(OffsetRangesTest, ShiftsEachRangeByWhatEarlierReplacementsRemoved) {
  struct Case {
    QList<TextRange> ranges;
    quint64 length;
    QStringList expected;
  } cases[] = {
      {{{2, 8}, {15, 8}}, 1, {"{2, 1}", "{8, 1}"}},
      {{{3, 4}, {10, 5}, {20, 3}}, 0, {"{3, 0}", "{6, 0}", "{11, 0}"}},
      {{{0, 2}, {5, 2}, {9, 1}}, 4, {"{0, 4}", "{7, 4}", "{13, 4}"}},  // longer placeholders move right
      {{{4, 3}}, 3, {"{4, 3}"}},
      {{}, 1, {}},
      {{{5, 10}, {6, 2}}, 1, {"{5, 1}", "{0, 1}"}},  // overlapping input stays at 0 or later
  };
  for (const Case &c : cases)
    EXPECT_EQ(NSArrayNSArray_ILExtension::offsetRangesInArrayBy(c.ranges, c.length), c.expected)
        << c.expected.join(' ').toStdString();
}
