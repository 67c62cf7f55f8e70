// Emoticon codes: the table's pairs both ways, literal and case-sensitive,
// the same as replacing the 35 pairs one after the other; and the face panel.
#include <QAbstractButton>
#include <QRandomGenerator>
#include <QWidget>

#include "ChatEmoticonTable.h"
#include "ConvertToCommonEmoticonsHelper.h"
#include "DXFaceView.h"
#include "Emoji.h"
#include "EmojiEmoticons.h"
#include "Screenshots.h"

namespace {

// Holds the one-pass emoticon converter against a slow reference that applies kPairs in turn,
// first on chosen cases and then on random texts, and afterwards checks the emoji list and the
// face panel built on it. Expected emoji are made here from code points, independently of the
// Emoji class under test. The order of the list matters to the panel as well, because a face
// button's tag is its index in that list.
QString emoticonTestUcs4(char32_t cp) { return QString::fromUcs4(&cp, 1); }

// The conversion as the pairs are applied one after the other.
QString emoticonTestReference(QString text, bool toCodes) {
  // Each replace works on the text the one before left behind, so the order of the pairs is part
  // of the reference.
  for (const ChatEmoticonTable::Pair &p : ChatEmoticonTable::kPairs) {
    const QString emoji = emoticonTestUcs4(p.codePoint), code = QString::fromLatin1(p.code);
    text.replace(toCodes ? emoji : code, toCodes ? code : emoji, Qt::CaseSensitive);
  }
  return text;
}

}  // namespace

TEST(EmoticonCodesTest, ConversionsAsATable) {
  const QString smile = emoticonTestUcs4(0x1F60A), rose = emoticonTestUcs4(0x1F339), grin = emoticonTestUcs4(0x1F600);
  struct Case {
    const char *name;
    QString shown;  // with emoji
    QString coded;  // as it travels
  };
  // Each case runs both ways. In "[[[):]]" the code starts at the third bracket, so the reader
  // must not give up at the first; the brackets around it stay. U+1F600 has no code and passes
  // unchanged.
  const Case cases[] = {
      {"smile", QStringLiteral("好") + smile, QStringLiteral("好[):]")},
      {"two roses", rose + rose, QStringLiteral("[(F)][(F)]")},
      {"outside the set", grin + QStringLiteral("a"), grin + QStringLiteral("a")},
      {"code among brackets", QStringLiteral("[[") + smile + QStringLiteral("]"), QStringLiteral("[[[):]]")},
      {"empty", QString(), QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(c.shown), c.coded);
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(c.coded), c.shown);
  }
  // Not codes: the colon first, a small f.
  for (const char *typed : {"[:)]", "[(f)]", "[):", "[]", "[(F)"})
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QString::fromLatin1(typed)), QString::fromLatin1(typed));
  EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QString::fromLatin1("[(f)][(F)]")),
            QStringLiteral("[(f)]") + rose);
  // Anything but a text gives an empty text.
  EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QVariant(42)), QString());
  // A null string is still a text; it ends up empty like the number, but by the ordinary route.
  EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QVariant(QString())), QString());
  EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(QVariant(QStringLiteral("[:D]"))),
            emoticonTestUcs4(0x1F603));
}

TEST(EmoticonCodesTest, OnePassGivesWhatThePairsInTurnGive) {
  // Pieces that meet at every boundary: codes, emoji, halves of both, lone surrogates.
  QStringList pieces{"[", "]", "(", ")", ":", "F", "f", "好", QString(QChar(0xD83D)), QString(QChar(0xDE0A))};
  // Each pair adds its code, its emoji and a cut-off code such as "[(" from "[(F)]". Pieces can
  // also join up: the lone surrogates D83D and DE0A side by side make U+1F60A, which then has to
  // be converted.
  for (const ChatEmoticonTable::Pair &p : ChatEmoticonTable::kPairs) {
    pieces << QString::fromLatin1(p.code) << emoticonTestUcs4(p.codePoint);
    pieces << QString::fromLatin1(p.code).left(2);
  }
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  QRandomGenerator random(16);
  for (int round = 0; round < 3000; ++round) {
    QString text;
    // From 0 to 11 pieces, so the empty text is tried too.
    const int n = random.bounded(12);
    for (int i = 0; i < n; ++i) text += pieces[random.bounded(int(pieces.size()))];
    ASSERT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text), emoticonTestReference(text, true)) << text.toStdString();
    ASSERT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(text), emoticonTestReference(text, false)) << text.toStdString();
  }
}

TEST(EmoticonCodesTest, ListsAndCharacters) {
  const QString smile = Emoji::emojiWithCode(0x1F60A);
  EXPECT_EQ(smile.toUtf8(), QByteArray("\xF0\x9F\x98\x8A"));
  // U+1F60A lies above U+FFFF, so it takes two UTF-16 units in a QString.
  EXPECT_EQ(smile.size(), 2);
  const QStringList all = Emoji::allEmoji();
  ASSERT_EQ(all.size(), 35);
  EXPECT_EQ(all, EmojiEmoticons::allEmoticons());
  EXPECT_EQ(all.first(), smile);
  EXPECT_EQ(all.last(), emoticonTestUcs4(0x1F44D));
  EXPECT_EQ(all[16], emoticonTestUcs4(0x1F385));
  EXPECT_EQ(EmojiEmoticons::grinningFace(), emoticonTestUcs4(0x1F600));
  EXPECT_EQ(EmojiEmoticons::faceWithTearsOfJoy(), emoticonTestUcs4(0x1F602));
  EXPECT_EQ(EmojiEmoticons::personWithFoldedHands(), emoticonTestUcs4(0x1F64F));
}

namespace {
// Faces, delete and send go into one list, so their order is checked along with their arrival.
struct EmoticonTestFaceLog : DXFaceDelegate {
  QStringList events;
  void selectedFacialView(const QString &str, bool isDelete) override {
    events << (isDelete ? QStringLiteral("delete") : str);
  }
  void sendFace() override { events << QStringLiteral("send"); }
};
}  // namespace

TEST(EmoticonCodesTest, FacePanelPassesItsKeysOn) {
  QWidget host;
  host.resize(320, 220);
  host.setStyleSheet(QStringLiteral("background: white;"));
  // Declared after its parent host, so it is destroyed first; the other way round, host would try
  // to delete an object on the stack.
  DXFaceView panel(QRect(0, 0, 320, 210), &host);
  EmoticonTestFaceLog log;
  panel.setDelegate(&log);
  FacialView *grid = panel.facialView();
  EXPECT_EQ(grid->geometry(), QRect(5, 5, 310, 200));
  // At eight to a row, 35 faces fill four rows and three places of the fifth, which leaves its
  // right end free for send and delete.
  ASSERT_EQ(grid->faces().size(), 35);
  // Index i*8+j sits in row i, column j; the delete key in row 4, column 7.
  QAbstractButton *ninth = grid->buttonWithTag(9);
  ASSERT_TRUE(ninth);
  // Tag 9 is 1 * 8 + 1, so row 1, column 1. Cells are 310 / 8 = 38.75 by 200 / 5 = 40, and the
  // corner (38.75, 40) rounds to (39, 40).
  EXPECT_EQ(ninth->geometry().topLeft(), QPointF(1 * 310 / 8.0, 1 * 200 / 5.0).toPoint());
  EXPECT_EQ(grid->buttonWithTag(FacialView::kDeleteTag)->geometry().topLeft(), QPointF(7 * 310 / 8.0, 4 * 40.0).toPoint());
  EXPECT_EQ(grid->sendButton()->text(), QStringLiteral("发送"));
  // It starts ten pixels left of column 6, at 222.5, and is 48.75 wide, so it ends at 271.25,
  // where the delete key begins.
  EXPECT_EQ(grid->sendButton()->geometry(), QRectF(6 * 310 / 8.0 - 10, 4 * 40 + 5, 310 / 8.0 + 10, 30).toRect());
  EXPECT_EQ(ninth->font().family(), FacialView::kEmojiFontFamily);

  grid->buttonWithTag(0)->click();
  grid->buttonWithTag(FacialView::kDeleteTag)->click();
  grid->sendButton()->click();
  EXPECT_EQ(log.events, QStringList({Emoji::emojiWithCode(0x1F60A), "delete", "send"}));
  EXPECT_TRUE(panel.stringIsFace(Emoji::emojiWithCode(0x1F44D)));
  EXPECT_FALSE(panel.stringIsFace(Emoji::emojiWithCode(0x1F600)));
  EXPECT_FALSE(panel.stringIsFace(QStringLiteral("[):]")));

  host.show();
  const QImage shot = host.grab().toImage();
  // The emoji draw in colour: the first cell holds pixels that are not grey.
  const QRect firstCell = ninth->geometry().translated(-ninth->geometry().topLeft()).translated(5, 5);
  // Black or grey glyphs have nearly equal red, green and blue, so a gap above 40 marks real
  // colour. The cell is the ninth button's size moved to the grid's offset of (5, 5).
  int coloured = 0;
  for (int y = firstCell.top(); y <= firstCell.bottom(); ++y)
    for (int x = firstCell.left(); x <= firstCell.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      coloured += std::abs(c.red() - c.green()) > 40 || std::abs(c.green() - c.blue()) > 40;
    }
  EXPECT_GT(coloured, 20);
  Screenshots::keep(shot, QStringLiteral("chat-face-panel.png"));
}
