#pragma once
// The section index of a table: its section titles down the right edge; a
// touch on a title, or a drag along them, brings that section's header to
// the top. It sits on the table (not on its scrolling content) and follows
// the table's size; with no titles it is hidden.
#include <QStringList>
#include <QWidget>

namespace ui {

class TableView;

class TableViewSectionIndex : public QWidget {
  Q_OBJECT
 public:
  explicit TableViewSectionIndex(TableView *table);

  QStringList titles() const { return titles_; }
  // One title a section, in section order.
  void setTitles(const QStringList &titles);
  // The title under a point of this widget (-1 for none).
  int titleAt(int y) const;
  // Scrolls the table to the section of title i.
  void touchTitle(int i);

  static constexpr int kWidth = 16;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void follow();
  double pitch() const;
  double top() const;

  TableView *table_;
  QStringList titles_;
  int touched_ = -1;
};

}  // namespace ui
