// The declaration board and its rows: which row can be swiped, deleting the
// own declaration, the row's texts and icons, its height at 320 and 375
// points, and the search key reaching the page.
#include <QFontMetrics>
#include <QJsonArray>

#include "Button.h"
#include "ImageView.h"
#include "LeaveMessageCell.h"
#include "LeaveMessageTable.h"
#include "PenPalFixture.h"
#include "Screen.h"
#include "Util.h"

namespace {
using namespace penpaltest;

struct BoardDelegate : LeaveMessageTableDelegate {
  QList<ui::IndexPath> deleted, selected;
  QStringList searches;
  void tableViewDidSelectedRowAtIndexPath(const ui::IndexPath &p) override { selected << p; }
  void searchBarSearchButtonClicked(ui::SearchBar *bar) override { searches << bar->text(); }
  void deleteLeaveMessageSuccessedWithIndex(const ui::IndexPath &p) override { deleted << p; }
};

QVariantMap record(const QJsonObject &o) { return o.toVariantMap(); }

class PenPalBoardTest : public PenPalFixture {
 protected:
  void SetUp() override {
    PenPalFixture::SetUp();
    board = LeaveMessageTable::initWithFrame(QRect(0, 44, 320, 400), ui::TableView::Style::Plain, home->view());
    board->setLeaveMessageTableDelegate(&delegate);
  }
  BoardDelegate delegate;
  LeaveMessageTable *board = nullptr;
};

TEST_F(PenPalBoardTest, OnlyTheOwnRowCanBeSwiped) {
  board->setDataSources({record(declaration("1002417")), record(declaration("100231")),
                         record(declaration("0100231")), record(declaration("1002310"))});
  const QList<bool> expected{false, true, false, false};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(board->canEditRowAtIndexPath(board, {0, row}), expected[row]) << row;
  EXPECT_FALSE(board->canEditRowAtIndexPath(board, {0, 4}));
}

TEST_F(PenPalBoardTest, DeletingTheOwnDeclaration) {
  board->setDataSources({record(declaration("501")), record(declaration("100231")), record(declaration("502"))});

  host.on(kAction, {.body = result(0)});
  board->commitEditingStyle(board, ui::TableViewCell::EditingStyle::Delete, {0, 1});
  ASSERT_TRUE(waitFor(kAction, 1));
  const TestHost::Request sent = requestsTo(kAction).first();
  EXPECT_EQ(sent.form("CRUID"), "100231");
  EXPECT_EQ(sent.form("actionType"), "4");
  EXPECT_EQ(sent.form("add_CRUID"), "0");
  EXPECT_EQ(hints(), QStringList{"数据请求失败"});
  EXPECT_EQ(board->dataSources().size(), 3);
  EXPECT_TRUE(delegate.deleted.isEmpty());
  clock->advance(3);
  pump();

  // Another row's swipe sends nothing.
  host.clearRequests();
  board->commitEditingStyle(board, ui::TableViewCell::EditingStyle::Delete, {0, 0});
  settle();
  EXPECT_TRUE(requestsTo(kAction).isEmpty());

  // Success: the own row goes even though a row came in above it meanwhile.
  host.on(kAction, {.body = result(2), .hold = true});
  board->commitEditingStyle(board, ui::TableViewCell::EditingStyle::Delete, {0, 1});
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return !requestsTo(kAction).isEmpty();
  }));
  board->setDataSources({record(declaration("500")), record(declaration("501")), record(declaration("100231")),
                         record(declaration("502"))});
  host.release();
  ASSERT_TRUE(waitFor(kAction, 1));
  QStringList left;
  for (const QVariant &v : board->dataSources()) left << Value::str(v.toMap().value("CRUID"));
  EXPECT_EQ(left, (QStringList{"500", "501", "502"}));
  ASSERT_EQ(delegate.deleted.size(), 1);
  EXPECT_EQ(delegate.deleted.first().row, 2);
  EXPECT_TRUE(hints().isEmpty());
}

TEST_F(PenPalBoardTest, CellTextsAndIcons) {
  QJsonObject plain = declaration("501", "林晓");
  QJsonObject nulls = plain;
  nulls["Title"] = QJsonValue::Null;
  nulls["WriteNumber"] = QJsonValue::Null;
  nulls["writeLetter"] = QJsonValue::Null;
  nulls["LastAddress"] = QJsonValue::Null;
  nulls["DatingDeclaration"] = QJsonValue::Null;
  QJsonObject empty = plain;
  empty["LastAddress"] = "";
  struct Case {
    const char *name;
    QJsonObject d;
    const char *title, *counts, *place;
    bool icon;
  };
  for (const Case &c : {Case{"filled", plain, "以笔会友", "3次阅读 · 1人写信", "四川省成都市", true},
                        Case{"nulls", nulls, "无标题", "0次阅读 · 0人写信", "", false},
                        Case{"empty place", empty, "以笔会友", "3次阅读 · 1人写信", "", false}}) {
    SCOPED_TRACE(c.name);
    LeaveMessageCell cell(ui::TableViewCell::CellStyle::Default, LeaveMessageCell::kReuseIdentifier);
    // As wide as the board at the phone's size.
    cell.resize(375, 200);
    cell.setDetailDic(record(c.d));
    EXPECT_EQ(cell.nameLabel()->text(), "林晓");
    EXPECT_EQ(cell.timeLabel()->text(), "2025-12-14 08:00");
    EXPECT_EQ(cell.titleLabel()->text(), c.title);
    EXPECT_EQ(cell.otherMessageLabel()->text(), c.counts);
    EXPECT_EQ(cell.addressLabel()->text(), c.place);
    EXPECT_EQ(!cell.localImg()->geometry().isEmpty(), c.icon);
    EXPECT_EQ(cell.detailLabel()->text(), Value::isNull(c.d.value("DatingDeclaration").toVariant()) ? "" : "喜欢写信");
  }
}

TEST_F(PenPalBoardTest, RowHeightAt320And375Points) {
  const QString longText = QString(400, QChar(0x5199));
  for (double width : {320.0, 375.0}) {
    const double s = width / 320, f12 = 12 * s, f10 = 10 * s;
    // The title's frame, f14 + 5, holds the line of its 17-point font.
    QFont titleFont;
    titleFont.setPixelSize(17);
    const double title = std::max(14 * s + 5, double(QFontMetrics(titleFont).height()));
    QFont font;
    font.setPixelSize(qRound(12 * s));
    for (const QString &text : {QString(), QStringLiteral("一行"), longText}) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(width).arg(text.size()).toStdString());
      QJsonObject d = declaration("501");
      d["DatingDeclaration"] = text;
      const double T = Util::sizeWithString(text, QSizeF(width - 20, 1e9), font).height();
      const double h = T < 3 * f12 ? T : 3 * f12 + 10;
      EXPECT_DOUBLE_EQ(LeaveMessageCell::cellHeightWithDetailDic(record(d), width), h + 40 * s + 45 + title + f10);
      if (text.isEmpty()) EXPECT_DOUBLE_EQ(h, 0);
      if (text == longText) EXPECT_DOUBLE_EQ(h, 3 * f12 + 10);
    }
  }
}

TEST_F(PenPalBoardTest, SearchKeyReachesThePageAndScrollingEndsEditing) {
  ui::SearchBar *bar = board->headerSearchBar();
  EXPECT_EQ(bar->placeholder(), "请输入关键字 认识有共同话题的朋友");
  EXPECT_FALSE(bar->showsCancelButton());
  bar->setText(QStringLiteral("旅行"));
  bar->searchField()->setFocus();
  QTest::keyClick(bar->searchField(), Qt::Key_Return);
  EXPECT_EQ(delegate.searches, QStringList{"旅行"});
  EXPECT_FALSE(bar->isFirstResponder());

  QVariantList many;
  for (int i = 0; i < 20; ++i) many << record(declaration(QString::number(600 + i)));
  board->setDataSources(many);
  board->show();
  bar->becomeFirstResponder();
  ASSERT_TRUE(bar->isFirstResponder());
  board->setContentOffset(QPoint(0, 200));
  pump();
  EXPECT_FALSE(bar->isFirstResponder());

  board->didSelectRowAtIndexPath(board, {0, 3});
  ASSERT_EQ(delegate.selected.size(), 1);
  EXPECT_EQ(delegate.selected.first().row, 3);
}
}  // namespace
