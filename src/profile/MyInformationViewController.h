#pragma once
// Root of the "me" tab ("个人"): the member's own record under a fixed
// header, his latest status posts and seven information rows. From here he
// replaces his avatar (checked against his ID-card photo by the host), views
// it full size, edits his signature, opens card, credit and level, and the
// settings. The page lives as long as the app.
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "ImageViewController.h"
#include "MyInfoHeaderCell.h"
#include "PersonalShuoShuoCell.h"
#include "ShowShowShow.h"
#include "TableView.h"

class QWidget;

class MyInformationViewController : public ImageViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public MyInfoHeaderCellDelegate,
                                    public PersonalShuoShuoCellDelegate,
                                    public ShowShowShowDelegate {
  Q_OBJECT
 public:
  static constexpr int kAvatarSide = 800;
  static const QColor kBarColor;  // RGB(12,176,50), the bar's colour on other pages

  explicit MyInformationViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  ui::TableView *personalTable();
  ui::TableView *personalHeaderTable();
  QStringList imgArr() const { return imgArr_; }
  QStringList detailMutArr() const { return detailMutArr_; }
  QVariantMap personalInfoDic() const { return personalInfoDic_; }
  QVariantList shuoShuoArr() const { return shuoShuoArr_; }
  QString signString() const { return signString_; }
  QWidget *navBarHairlineImageView() const { return navBarHairlineImageView_; }
  ShowShowShow *preview() const { return preview_; }
  // The header cell as the header table shows it.
  MyInfoHeaderCell *headerCell();

  // The first image view at most one point high under view, depth first.
  static QWidget *findHairlineImageViewUnder(QWidget *view);

  void requestPersonInformation();
  void requestShuoShuo();
  // The phone as row 0 shows it: three characters, "****", the rest from the eighth.
  static QString maskedPhone(const QString &phone);

  // Table.
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Header and posts cell.
  void iconButtonPressed() override;
  void signTapped() override;
  void settingButtonPressed() override;
  void addAShuoShuoButtonPressed() override;
  void seeAShuoShuoWithId(const QString &postId, bool isCircleFriendDynamic) override;
  void seeAllShuoShuoButtonPressed() override;

  // The avatar sheet: 0 camera, 1 album, 2 full size, 3 cancel.
  void actionSheetClickedButtonAtIndex(int index);
  void showFullSizeAvatar();
  void didFinishSelectedImages(const QVariantList &images) override;
  void yesButtonPressedWithImage(const QVariant &first) override;
  // Uploads the picture as the new avatar (already confirmed).
  void uploadAvatar(const QImage &picture);

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QRect headerTableFrame();
  QRect infoTableFrame();
  void initData();
  void showRecord(const QVariantMap &record);
  void openBrowserOn(const QString &path);
  void reloadTables();

  QPointer<ui::TableView> personalTable_;
  QPointer<ui::TableView> personalHeaderTable_;
  QPointer<QWidget> navBarHairlineImageView_;
  QPointer<ShowShowShow> preview_;
  QStringList imgArr_;
  QStringList detailMutArr_;
  QVariantMap personalInfoDic_;
  QVariantList shuoShuoArr_;
  QString signString_;
  QString pagesMember_;  // whose pages this tab holds
  void closeOwnPages();
};
