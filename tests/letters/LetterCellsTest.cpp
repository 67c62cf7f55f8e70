// The letter form rows and the date panel on a real window: the phone row
// refuses any change past 11 characters (typed or pasted), the body row
// shows its hint only while empty and never reports it, and the panel's
// OK text decides whether "取消" shows.
#include <QInputMethodEvent>
#include <QTest>

#include "DatePicker.h"
#include "LetterCommonCell.h"
#include "LetterDatePickerView.h"
#include "LetterMainMessageCell.h"
#include "LetterFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

namespace {

// Checks the form rows and the date panel through real key, input method and mouse events, with
// one recorder standing in for all three delegates. A widget is placed on the root view of an
// active window, because gaining and losing focus is what begins and ends editing. The form row
// and the body row both add to ended, so a missing or repeated report shows in the list. A test
// that checks reports has to set the recorder as delegate before it acts.
struct LetterCellsRecorder : LetterCommonCellDelegate, LetterMainMessageCellDelegate, LetterDatePickerViewDelegate {
  void inputMessageDidEditEndWithString(const QString &text, const ui::IndexPath &index) override {
    ended << text;
    endedAt = index;
  }
  void inputMessageShouldEditingWithIndex(const ui::IndexPath &index) override { began = index; }
  void textviewDidEndEditingWithString(const QString &text, const ui::IndexPath &) override { ended << text; }
  void okButtonPressedWithDateString(const QString &text, const QDateTime &date) override {
    picked = text;
    pickedDate = date;
  }
  void cancelButtonPressed() override { ++cancels; }
  QStringList ended;
  ui::IndexPath began, endedAt;
  QString picked;
  QDateTime pickedDate;
  int cancels = 0;
};

class LetterCellsTest : public WindowFixture {
 protected:
  void SetUp() override {
    // The base class has to run first, since the window used below comes from it.
    WindowFixture::SetUp();
    window->activateWindow();
    // Keyboard focus works only in the active window, and a platform without a window manager may
    // not grant the request above, so the application is told directly.
    QApplication::setActiveWindow(window.get());
  }
  template <typename Cell>
  Cell *place(Cell *cell, int height) {
    // The root view takes ownership, so tests do not delete what they place. Setting a parent also
    // hides a widget, hence the show() below.
    cell->setParent(root->view());
    cell->setGeometry(0, 100, 375, height);
    cell->show();
    return cell;
  }
  LetterCellsRecorder recorder;
};

TEST_F(LetterCellsTest, PhoneRowRefusesAnythingPastElevenCharacters) {
  auto *cell = place(new LetterCommonCell, 40);
  // The title is what turns the length limit on; a row with another title, further down, takes 12
  // characters.
  cell->setTitleString(LetterCommonCell::kPhoneTitle);
  QLineEdit *field = cell->inputTF();
  field->setFocus();
  // Twelve keys: the last one, 9, is refused and the first eleven stay.
  QTest::keyClicks(field, QStringLiteral("139123456789"));
  EXPECT_EQ(field->text(), "13912345678");
  // A full field must still allow deleting, so the limit may not block every change at 11.
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "1391234567");

  struct Paste {
    const char *before;
    const char *pasted;
    const char *after;
  };
  const Paste pastes[] = {
      {"", "13912345672", "13912345672"},     // exactly 11
      {"", "139123456720", ""},               // 12, refused whole
      {"", "13912345672000", ""},             // 14: the old check let this pass
      {"139", "12345672", "13912345672"},     // completes to 11
      {"139", "123456720", "139"},            // would give 12
  };
  for (const Paste &p : pastes) {
    field->setText(QString::fromLatin1(p.before));
    // Moves the cursor to the end without selecting, so the insert adds to the text: 139 plus
    // 12345672 gives 11 characters and is taken.
    field->end(false);
    field->insert(QString::fromLatin1(p.pasted));
    EXPECT_EQ(field->text(), QString::fromLatin1(p.after)) << p.before << " + " << p.pasted;
  }

  // An input method's commit is a change like any other.
  for (const Paste &p : pastes) {
    field->setText(QString::fromLatin1(p.before));
    field->end(false);
    QInputMethodEvent commit;
    // A commit reaches the field as an event and not through insert(), so the limit has to hold on
    // this path too.
    commit.setCommitString(QString::fromLatin1(p.pasted));
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_EQ(field->text(), QString::fromLatin1(p.after)) << "input method: " << p.before << " + " << p.pasted;
  }

  // Other rows take any length.
  auto *other = place(new LetterCommonCell, 40);
  other->setTitleString(QStringLiteral("主题："));
  other->inputTF()->insert(QStringLiteral("一二三四五六七八九十一二"));
  EXPECT_EQ(other->inputTF()->text().size(), 12);
}

TEST_F(LetterCellsTest, BodyLinesAreNoHigherThanSixty) {
  QFont small;
  small.setPixelSize(12);
  EXPECT_EQ(LetterMainMessageCell::paragraphFormat(small, 375).lineHeightType(), QTextBlockFormat::SingleHeight);
  QFont large;
  large.setPixelSize(90);
  // A 90 pixel font needs lines higher than 60, so the format switches from single height to a
  // fixed 60; the 12 pixel font above stays under the cap.
  const QTextBlockFormat capped = LetterMainMessageCell::paragraphFormat(large, 375);
  EXPECT_EQ(capped.lineHeightType(), QTextBlockFormat::FixedHeight);
  EXPECT_EQ(capped.lineHeight(), 60);
  EXPECT_EQ(capped.alignment(), Qt::AlignJustify);
}

TEST_F(LetterCellsTest, CommonRowReportsItsPlaceAndTextWhenEditingEnds) {
  auto *cell = place(new LetterCommonCell, 40);
  cell->setTitleString(QStringLiteral("主题："));
  // Set before the focus, because the report that editing began already carries this place.
  cell->setIndex({1, 1});
  cell->setDelegate(&recorder);
  cell->inputTF()->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder.began == ui::IndexPath{1, 1}; }, 1000));
  lettertest::typeText(cell->inputTF(), QStringLiteral("问候"));
  QTest::keyClick(cell->inputTF(), Qt::Key_Return);  // the done key ends editing
  // Exactly one entry: a second report of the same text when editing ends would fail here.
  EXPECT_EQ(recorder.ended, QStringList{"问候"});
  EXPECT_EQ(recorder.endedAt, (ui::IndexPath{1, 1}));
}

TEST_F(LetterCellsTest, BodyHintShowsOnlyWhileEmptyAndIsNeverReported) {
  auto *cell = place(new LetterMainMessageCell, 120);
  cell->setDelegate(&recorder);
  cell->setPlaceholderString(QStringLiteral("编辑书信正文"));
  QTextEdit *tv = cell->letterMainMessageTV();
  // The hint is real text in the document, so the text alone cannot tell it from a letter;
  // isShowingHint() can.
  EXPECT_EQ(tv->toPlainText(), "编辑书信正文");
  EXPECT_TRUE(cell->isShowingHint());

  tv->setFocus();
  EXPECT_EQ(tv->toPlainText(), "");
  lettertest::typeText(tv, QStringLiteral("见字如面"));
  // Typing and then deleting everything leaves the body empty. It must be reported as an empty
  // string, and only then does the grey hint return.
  tv->selectAll();
  QTest::keyClick(tv, Qt::Key_Backspace);
  tv->clearFocus();
  EXPECT_EQ(recorder.ended, QStringList{""});
  EXPECT_EQ(tv->toPlainText(), "编辑书信正文");
  EXPECT_EQ(tv->textCursor().charFormat().foreground().color(), QColor(Qt::gray));

  // A draft's body: black once the hint is set, and kept when editing begins.
  auto *draft = place(new LetterMainMessageCell, 120);
  // The body is set before the hint, so setting the hint must not replace the text or turn it
  // grey.
  draft->setTVTextString(QStringLiteral("草稿正文"));
  draft->setPlaceholderString(QStringLiteral("编辑书信正文"));
  EXPECT_FALSE(draft->isShowingHint());
  draft->letterMainMessageTV()->setFocus();
  EXPECT_EQ(draft->letterMainMessageTV()->toPlainText(), "草稿正文");
  QTextCursor at(draft->letterMainMessageTV()->document());
  // charFormat() describes the character before the cursor, so position 1 reads the first one.
  at.setPosition(1);
  EXPECT_EQ(at.charFormat().foreground().color(), QColor(Qt::black));
}

TEST_F(LetterCellsTest, DatePanelModesAndRange) {
  auto *panel = LetterDatePickerView::initWithFrame(QRect(0, 300, 375, int(LetterDatePickerView::cellHeight(375))),
                                                    root->view());
  panel->setDelegate(&recorder);
  panel->show();
  struct Mode {
    QString ok;
    bool cancel;
  };
  // The comparison is exact: 确定 with spaces around it hides the cancel button, and the spaces stay
  // in the button text.
  for (const Mode &m : {Mode{QStringLiteral("确定"), true}, Mode{QStringLiteral(" 确定 "), false},
                        Mode{QStringLiteral("发送"), false}}) {
    panel->setOkButtonString(m.ok);
    EXPECT_EQ(panel->cancelButton()->isVisible(), m.cancel) << m.ok.toStdString();
    EXPECT_EQ(panel->okButton()->text(), m.ok);
  }

  const QDateTime day(QDate(2025, 12, 14), QTime(9, 30));
  panel->setMinDate(day);
  EXPECT_EQ(panel->datePicker()->minimumDate(), QDate(2025, 12, 14));
  // 7300 days is 20 times 365. With five leap days in between, the range ends on 2045-12-09, not
  // on 2045-12-14.
  EXPECT_EQ(panel->datePicker()->maximumDate(), QDate(2025, 12, 14).addDays(7300));
  // Dates outside the range are pulled to its nearer end: 2060 to the last day, and the day before
  // the minimum to the minimum.
  panel->datePicker()->setDate(QDate(2060, 1, 1));
  EXPECT_EQ(panel->datePicker()->date(), QDate(2025, 12, 14).addDays(7300));
  panel->datePicker()->setDate(QDate(2025, 12, 13));
  EXPECT_EQ(panel->datePicker()->date(), QDate(2025, 12, 14));

  panel->datePicker()->setDate(QDate(2026, 2, 3));
  QTest::mouseClick(panel->okButton(), Qt::LeftButton);
  EXPECT_EQ(recorder.picked, "2026-02-03");
  EXPECT_EQ(recorder.pickedDate.date(), QDate(2026, 2, 3));
  // The loop left the OK text at 发送, which hides the cancel button, so it is set back before that
  // button is clicked.
  panel->setOkButtonString(QStringLiteral("确定"));
  QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(recorder.cancels, 1);
}

}  // namespace
