#pragma once
// A drop-down single-choice menu laid over a screen: one 44-point row per
// title at the top, the current choice green with a check, and a transparent
// area below that cancels. It only reports; its owner shows, applies and
// removes it.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "TableView.h"

// The owner of a menu; both messages are optional. Not owned by the menu.
class RkSelectMenuViewDelegate {
 public:
  virtual ~RkSelectMenuViewDelegate() = default;
  virtual void cellDidSelectedWithIndex(int index, const QString &keyWord) {}
  virtual void celldidCancelSelect() {}
};

class RkSelectMenuView : public QWidget, public ui::TableViewDataSource, public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 44;
  static QColor markedColor() { return QColor(12, 176, 50); }

  RkSelectMenuView(const QStringList &titles, const QString &keyWord, QWidget *parent = nullptr);
  static RkSelectMenuView *initWithTitles(const QStringList &titles, const QString &keyWord) {
    return new RkSelectMenuView(titles, keyWord);
  }

  QStringList dataSource() const { return dataSource_; }
  QString keyWord() const { return keyWord_; }
  RkSelectMenuViewDelegate *delegate() const { return delegate_; }
  void setDelegate(RkSelectMenuViewDelegate *delegate) { delegate_ = delegate; }
  ui::TableView *tableView();
  QWidget *clearView();

  int numberOfRowsInSection(ui::TableView *, int) override { return int(dataSource_.size()); }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return kRowHeight; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  // The list across the top of the menu's own width, the veil below it.
  void resizeEvent(QResizeEvent *event) override;

 private:
  QStringList dataSource_;
  QString keyWord_;
  RkSelectMenuViewDelegate *delegate_ = nullptr;
  QPointer<ui::TableView> tableView_;
  QPointer<QWidget> clearView_;
};
