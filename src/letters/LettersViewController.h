#pragma once
// The letters home ("书信往来"): write, inbox, drafts, sent record and pen
// pals. The red dot on "信箱" follows the opener's flag, then the host's
// first page of unread letters, then what the inbox reports.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "LettersSentViewController.h"
#include "TableView.h"

class QLabel;

class LettersViewController : public BaseRootViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public LettersSentViewControllerDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;  // "LettersViewControllerTableViewCellIndentifier"

  explicit LettersViewController(QObject *parent = nullptr);

  bool hasNew() const { return hasNew_; }
  void setHasNew(bool hasNew);
  // Pushes the pen-pal page, animated.
  void gogogo();
  void shouldShowRedLabel(bool show) override { setHasNew(show); }

  ui::TableView *tableView();
  QLabel *redLabel();
  ui::TableViewCell *cell() const { return cell_; }
  const QVariantList &dataSource() const { return dataSource_; }
  // The red dot's centre in the "信箱" row for a screen height.
  static QPointF redLabelCentre(double screenHeight);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void initUI();
  void setRedLabelHidden();

  int numberOfSectionsInTableView(ui::TableView *) override { return 2; }
  int numberOfRowsInSection(ui::TableView *, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 50; }
  double heightForHeaderInSection(ui::TableView *, int) override { return 10; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  // The navigation bar over the page.
  static constexpr int kBarHeight = 64;
  void placeRedLabel();

  bool hasNew_ = false;
  QPointer<ui::TableView> tableView_;
  QPointer<ui::TableViewCell> cell_;
  QPointer<QLabel> redLabel_;
  QVariantList dataSource_;
  QVariantMap para_;
};
