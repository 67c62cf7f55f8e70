#pragma once
// The editor of one half of the member's dating profile: type 0 "基本资料",
// type 1 "择偶意向". One row a field with its caption and an empty value
// field, an empty row and the "保存" row. It keeps nothing: no request of the
// dating host stores profile values yet, so "保存" has no action.
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include "BaseRootViewController.h"
#include "PickerView.h"
#include "TableView.h"

class CommitPickValueView;
namespace ui {
class DatePicker;
}

class EditMyInfoOrMyRequireViewController : public BaseRootViewController,
                                            public ui::TableViewDataSource,
                                            public ui::TableViewDelegate,
                                            public ui::PickerViewDataSource,
                                            public ui::PickerViewDelegate {
  Q_OBJECT
 public:
  explicit EditMyInfoOrMyRequireViewController(QObject *parent = nullptr);
  ~EditMyInfoOrMyRequireViewController() override;

  // Set before the view loads: the captions are set once, when it loads.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  ui::TableView *infoTable();
  QStringList titleArray() const { return titleArray_; }
  QVariantList &detailArray() { return detailArray_; }

  // Made on first use; no row shows them.
  ui::DatePicker *datePicker();
  ui::PickerView *addressPicker();
  ui::PickerView *normalPicker();
  CommitPickValueView *commitPickValueView();

  // Table.
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;

  // Pickers: three columns for tag 1000, one for tag 1001, 100 rows of "test".
  int numberOfComponentsInPickerView(ui::PickerView *picker) override;
  int numberOfRowsInComponent(ui::PickerView *picker, int component) override;
  QString titleForRow(ui::PickerView *picker, int row, int component) override;

 private:
  int type_ = 0;
  QPointer<ui::TableView> infoTable_;
  QPointer<ui::DatePicker> datePicker_;
  QPointer<ui::PickerView> addressPicker_, normalPicker_;
  QPointer<CommitPickValueView> commitPickValueView_;
  QStringList titleArray_;
  QVariantList detailArray_;
};
