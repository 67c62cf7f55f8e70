#include "LettersWriteViewController.h"
#include "BlankText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

#include "EditLetterViewController.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "Screen.h"
#include "TapGestureRecognizer.h"
#include "WholeText.h"

LettersWriteViewController::LettersWriteViewController(QObject *parent) : BaseRootViewController(parent) {}

void LettersWriteViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // The form starts below the navigation bar, not under it.
  setEdgesForExtendedLayout(EdgeBottom);
  setTitle(QStringLiteral("写信"));
  titleArray_ = {QStringLiteral("收信人："), QStringLiteral("手机号：")};
  placeholderArr_ = {QStringLiteral("请输入真实的姓名"), QStringLiteral("请输入对方的手机号码")};
  headerArray_ = {QStringLiteral("填写收信人基本信息"), QString()};
  inputMessageArr_ = {QString(), QString()};
  receverTable()->show();
}

ui::TableView *LettersWriteViewController::receverTable() {
  if (!receverTable_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setStyleSheet(QStringLiteral("background:rgb(232,232,232);"));
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setDataSource(this);
    table->setDelegate(this);
    receverTable_ = table;
    // A tap anywhere on the form ends editing, except on the input being
    // tapped into and on a button (taking its focus would cancel its click).
    QPointer<LettersWriteViewController> self(this);
    new ui::TapGestureRecognizer(table, [self, table](ui::TapGestureRecognizer *tap) {
      if (!self) return;
      for (QWidget *hit = table->childAt(tap->locationInView(table)); hit; hit = hit->parentWidget())
        if (qobject_cast<QLineEdit *>(hit) || qobject_cast<QTextEdit *>(hit) || qobject_cast<QAbstractButton *>(hit))
          return;
      self->tapped();
    });
  }
  return receverTable_;
}

bool LettersWriteViewController::valiMobile(const QString &mobile) {
  static const QRegularExpression patterns[] = {
      // Digits only: a comma inside a class would let "15," or "18," through,
      // which no number has and the host refuses.
      wholeTextPattern(QStringLiteral("((13[4-9])|(147)|(15[0-27-9])|(178)|(18[2-47-8]))\\d{8}|(1705)\\d{7}")),
      wholeTextPattern(QStringLiteral("((13[0-2])|(145)|(15[5-6])|(176)|(18[56]))\\d{8}|(1709)\\d{7}")),
      wholeTextPattern(QStringLiteral("((133)|(153)|(177)|(18[019]))\\d{8}"))};
  for (const QRegularExpression &p : patterns)
    if (p.match(mobile).hasMatch()) return true;
  return false;
}

void LettersWriteViewController::inputMessageDidEditEndWithString(const QString &text, const ui::IndexPath &index) {
  if (index.section != 0 || index.row < 0 || index.row > 1) return;
  inputMessageArr_[index.row] = text;
}

void LettersWriteViewController::setChosenContact(const QString &name, const QString &phone, const QString &cruid) {
  inputMessageArr_ = {name, phone, cruid};
  receverTable()->reloadData();
}

void LettersWriteViewController::actionButtonPressed() {
  QPointer<LettersWriteViewController> self(this);
  pages::push(this, pages::ContactChooser{.type = pages::ContactChooser::kChooseRecipient,
                                          .chooseFriendToLetterBlock = [self](const QString &name, const QString &phone,
                                                                              const QString &cruid) {
                                            if (self) self->setChosenContact(name, phone, cruid);
                                          }});
}

void LettersWriteViewController::tapped() {
  if (QWidget *focus = QApplication::focusWidget(); focus && view()->isAncestorOf(focus)) focus->clearFocus();
}

void LettersWriteViewController::commitButtonPressed() {
  tapped();
  if (isBlankText(inputMessageArr_.value(0))) {
    showHint(QStringLiteral("请填写收件人姓名"));
    return;
  }
  if (!valiMobile(inputMessageArr_.value(1))) {
    showHint(QStringLiteral("请填写正确的收件人手机号"));
    return;
  }
  if (inputMessageArr_.size() == 2) inputMessageArr_.append(QString());
  auto *editor = new EditLetterViewController;
  editor->setReceverName(inputMessageArr_.at(0));
  editor->setReceverTel(inputMessageArr_.at(1));
  editor->setCruid(inputMessageArr_.at(2));
  editor->setType(1);
  if (navigationController()) navigationController()->pushViewController(editor, true);
}

ui::TableViewCell *LettersWriteViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  if (indexPath.section == 1) {
    auto *cell = static_cast<LetterCommitCell *>(tableView->dequeueReusableCellWithIdentifier("CommitCell"));
    if (!cell) cell = new LetterCommitCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("CommitCell"));
    cell->setDelegate(this);
    cell->setCommitButtonString(QStringLiteral("下一步"));
    return cell;
  }
  auto *cell = static_cast<LetterCommonCell *>(tableView->dequeueReusableCellWithIdentifier("CommonCell"));
  if (!cell) {
    cell = new LetterCommonCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("CommonCell"));
    cell->setDelegate(this);
  }
  cell->setIndex(indexPath);
  cell->setTitleString(titleArray_.value(indexPath.row));
  cell->setPlaceholderString(placeholderArr_.value(indexPath.row));
  cell->setValueString(inputMessageArr_.value(indexPath.row));
  cell->setIsShowButton(indexPath.row == 0);
  if (indexPath.row == 0) cell->setButtonString(QStringLiteral("通讯录好友"));
  cell->inputTF()->setInputMethodHints(indexPath.row == 1 ? Qt::ImhDigitsOnly : Qt::ImhNone);
  return cell;
}

void LettersWriteViewController::viewDidLayoutSubviews() {
  // The form fills the page.
  if (receverTable_) receverTable_->setGeometry(view()->rect());
}

double LettersWriteViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // The rows' and headers' heights for the form's own width.
  const double w = tableView->viewport()->width();
  return indexPath.section == 0 ? LetterCommonCell::cellHeight(w) : LetterCommitCell::cellHeight(w);
}

double LettersWriteViewController::heightForHeaderInSection(ui::TableView *tableView, int) {
  return 30 * ui::Screen::scaledFor(tableView->viewport()->width());
}

namespace {
// A section's grey band with its grey caption, which the list stretches to
// its width: the caption follows the band's own width.
class LettersWriteSectionHeader : public QWidget {
 public:
  explicit LettersWriteSectionHeader(const QString &caption) : label_(new QLabel(caption, this)) {
    setStyleSheet(QStringLiteral("background:rgb(232,232,232);"));
    label_->setStyleSheet(QStringLiteral("color:grey;"));
  }

 protected:
  void resizeEvent(QResizeEvent *) override {
    const int W = width();
    const int h = int(14 * ui::Screen::scaledFor(W));
    label_->setGeometry(10, (height() - h) / 2, W - 20, h);
  }

 private:
  QLabel *label_;
};
}  // namespace

QWidget *LettersWriteViewController::viewForHeaderInSection(ui::TableView *tableView, int section) {
  const int W = tableView->viewport()->width();
  auto *header = new LettersWriteSectionHeader(headerArray_.value(section));
  header->resize(W, int(30 * ui::Screen::scaledFor(W)));
  return header;
}

void LettersWriteViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
}
