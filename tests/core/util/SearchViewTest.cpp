// The search field: its layout and what it tells its delegate.
#include "PopupFixture.h"
#include "SearchView.h"

namespace {
struct AllEvents : SearchViewDelegate {
  QStringList heard;
  void textFieldBeginEdit() override { heard << "begin"; }
  void searchValueChanged(const QString &t) override { heard << "changed:" + t; }
  void doneButtonPressedWithValue(const QString &t) override { heard << "done:" + t; }
};
// Also notes whether the field still had the keyboard when told.
struct DoneWatch : AllEvents {
  // Must be set before Return is pressed, since the callback uses it unchecked.
  QLineEdit *field = nullptr;
  bool focusedWhenTold = true;
  // Reads the focus first and records the text afterwards, so the flag shows the state at the
  // moment of the call.
  void doneButtonPressedWithValue(const QString &t) override {
    focusedWhenTold = field->hasFocus();
    AllEvents::doneButtonPressedWithValue(t);
  }
};
// Leaves the other two callbacks at the delegate's defaults, which must therefore do nothing
// harmful when called.
struct DoneOnly : SearchViewDelegate {
  QStringList heard;
  void doneButtonPressedWithValue(const QString &t) override { heard << "done:" + t; }
};
}  // namespace

class SearchViewTest : public PopupFixture {
 protected:
  void SetUp() override {
    PopupFixture::SetUp();
    search = SearchView::initWithFrame(QRect(10, 20, 300, 30), QStringLiteral("输入地址"), root->view());
    search->show();
    // Focus only moves inside the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  QLineEdit *field() const { return search->searchValue(); }
  // A failed ASSERT inside this helper ends the helper alone; the calling test still runs on.
  void focus() {
    clickOn(field());
    ASSERT_TRUE(field()->hasFocus());
  }

  SearchView *search = nullptr;
};

// The icon is a square of the height less 10. The field starts 20 after the icon's width, ends 10
// before the right edge and is 8 lower than the view: for 300 × 30, x is 20 + 20 = 40 and the
// width 300 - 40 - 10 = 250.
TEST_F(SearchViewTest, IconAndFieldAreLaidOutFromTheHeight) {
  const struct {
    QSize size;
    QRect icon, field;
  } cases[] = {
      {{300, 30}, {10, 5, 20, 20}, {40, 4, 250, 22}},
      {{200, 40}, {10, 5, 30, 30}, {50, 4, 140, 32}},
  };
  for (const auto &c : cases) {
    SearchView v(QRect(QPoint(0, 0), c.size), QStringLiteral("搜索点什么吧"));
    EXPECT_EQ(v.iconView()->geometry(), c.icon);
    EXPECT_EQ(v.searchValue()->geometry(), c.field);
    EXPECT_EQ(v.searchValue()->placeholderText(), QStringLiteral("搜索点什么吧"));
    EXPECT_TRUE(v.searchValue()->text().isEmpty());
    EXPECT_TRUE(v.searchValue()->isClearButtonEnabled());
    EXPECT_FALSE(v.iconView()->image().isNull());
  }
}

// The delegate hears the text as it stood before the change. Typing "ab" therefore reports "" and
// then "a", while the field ends up holding "ab"; a key that changes no text reports nothing.
TEST_F(SearchViewTest, KeystrokesReportTheTextFromBeforeTheKey) {
  const struct {
    const char *name;
    QString start;
    std::function<void(QLineEdit *)> keys;
    QStringList heard;
    QString after;
  } cases[] = {
      {"typing ab", "", [](QLineEdit *f) { QTest::keyClicks(f, "ab"); }, {"changed:", "changed:a"}, "ab"},
      {"deleting the last character", "a", [](QLineEdit *f) { QTest::keyClick(f, Qt::Key_Backspace); },
       {"changed:a"}, ""},
      {"moving the cursor", "ab", [](QLineEdit *f) { QTest::keyClick(f, Qt::Key_Left); }, {}, "ab"},
      {"chinese input", "找", [](QLineEdit *f) {
         // Committed input-method text arrives as its own event and not as a key press, so this
         // covers a separate way into the field.
         QInputMethodEvent e;
         e.setCommitString(QStringLiteral("人"));
         QApplication::sendEvent(f, &e);
       },
       {QStringLiteral("changed:找")}, QStringLiteral("找人")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AllEvents page;
    field()->setText(c.start);
    focus();
    // Puts the cursor at the end with nothing selected, so that Backspace takes the last character
    // and typed text is appended.
    field()->end(false);
    // Set after the text and the focus, otherwise "begin" would be in the list as well.
    search->setDelegate(&page);
    c.keys(field());
    EXPECT_EQ(page.heard, c.heard);
    EXPECT_EQ(field()->text(), c.after);
    // The page dies at the end of this turn, so the field must let go of it first.
    search->setDelegate(nullptr);
    field()->clearFocus();
  }
}

TEST_F(SearchViewTest, BeginningToEditIsReported) {
  AllEvents page;
  // The active window gave the field the focus; start from none.
  field()->clearFocus();
  // Set after the focus was cleared and before the tap, so the one "begin" heard comes from that
  // tap.
  search->setDelegate(&page);
  focus();
  EXPECT_EQ(page.heard, QStringList{"begin"});
  // A further tap in the field is not a new beginning.
  focus();
  EXPECT_EQ(page.heard, QStringList{"begin"});
}

TEST_F(SearchViewTest, ReturnClosesTheKeyboardThenReportsTheText) {
  // An empty text is reported too: Return with nothing typed gives "done:".
  for (const QString &typed : {QString(), QStringLiteral("ab"), QStringLiteral("北京")}) {
    DoneWatch page;
    page.field = field();
    field()->setText(typed);
    focus();
    search->setDelegate(&page);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(page.heard, QStringList{"done:" + typed});
    // The flag starts as true, so false proves both that the callback ran and that the focus had
    // already gone by then.
    EXPECT_FALSE(page.focusedWhenTold);
    EXPECT_FALSE(field()->hasFocus());
    search->setDelegate(nullptr);
  }
}

TEST_F(SearchViewTest, ADelegateWithOnlyDoneHearsOnlyDone) {
  DoneOnly page;
  // Set before the focus this time, so the begin and change reports do reach this delegate and
  // pass through its defaults.
  search->setDelegate(&page);
  focus();
  QTest::keyClicks(field(), "ab");
  EXPECT_TRUE(page.heard.isEmpty());
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_EQ(page.heard, QStringList{"done:ab"});
}

// Runs the begin, change and Return paths with no delegate set; Return must still give up the
// focus.
TEST_F(SearchViewTest, WithoutADelegateTheFieldStillWorks) {
  focus();
  QTest::keyClicks(field(), "xyz");
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_EQ(field()->text(), QStringLiteral("xyz"));
  EXPECT_FALSE(field()->hasFocus());
}
