#pragma once
// "婚恋专区": the entry of the dating zone. A grid of dating profiles under
// the menu 最新 / 推荐 / 筛选, the filter panel in the grid's place, a pull
// down that loads the next profiles after those shown, and a pink bar theme
// that the back item turns green again.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "CollectionView.h"
#include "DatingMenuView.h"
#include "ScreeningView.h"

class DatingZoneListViewController : public BaseRootViewController,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate,
                                     public DatingMenuViewDelegate,
                                     public ScreeningViewDelegate {
  Q_OBJECT
 public:
  static const QString kRequestFailedHint;  // "数据请求失败"
  static const QColor kPink;                // RGB(255,64,129)
  static const QColor kAppTheme;            // RGB(12,176,50)

  explicit DatingZoneListViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  ui::CollectionView *collectionView();
  DatingMenuView *menuView() const { return menuView_; }
  ScreeningView *screeningView() const { return screeningView_; }
  QVariantList dataSource() const { return dataSource_; }
  // "1" latest (also while unset), "2" recommended.
  QString type() const { return type_.isNull() ? QStringLiteral("1") : type_; }
  long newPage() const { return newPage_; }
  long recPage() const { return recPage_; }
  QVariantMap para() const { return para_; }

  void getData();
  // Builds the parameters of the next list request and keeps them.
  QVariantMap buildPara();
  void showMeDetail();
  void back_();

  // Menu and panel.
  void mostNewButtonClicked() override;
  void reconmendButtonClicked() override;
  void screeningButtonCLicked() override;
  void submiteButtonPressed() override;

  // Grid.
  int numberOfItemsInSection(ui::CollectionView *collectionView, int section) override;
  ui::CollectionViewCell *cellForItemAtIndexPath(ui::CollectionView *collectionView,
                                                 const ui::IndexPath &indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  void applyDatingTheme();
  void switchList(const QString &type);
  void refresh();
  QRect gridFrame();
  void placeItems(ui::CollectionView *grid);

  QPointer<ui::CollectionView> collectionView_;
  DatingMenuView *menuView_ = nullptr;
  ScreeningView *screeningView_ = nullptr;
  QVariantList dataSource_;
  QString type_;
  // Counts menu changes: a reply asked for before the last one belongs to a
  // list no longer shown.
  quint64 listSerial_ = 0;
  long newPage_ = 0, recPage_ = 0;
  QVariantMap para_;
};
