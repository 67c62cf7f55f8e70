#pragma once
// A spinning-wheel picker: side-by-side columns of text rows, one row of
// each column chosen and shown in the middle band. Rows come from a data
// source; a tap above or below the band, a drag or the mouse wheel turns a
// column and tells the delegate. Selection is also set and read in code.
#include <QList>
#include <QString>
#include <QWidget>

namespace ui {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int numberOfComponentsInPickerView(PickerView *picker) { return 0; }
  virtual int numberOfRowsInComponent(PickerView *picker, int component) { return 0; }
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual QString titleForRow(PickerView *picker, int row, int component) { return {}; }
  virtual void didSelectRow(PickerView *picker, int row, int component) {}
};

class PickerView : public QWidget {
  Q_OBJECT
 public:
  // A row's height and its words' size at the phone sizes, in points: above
  // them both grow with the wheel's width, as the page around it does.
  static constexpr int kRowHeight = 36;
  static constexpr int kRowFont = 18;
  int rowHeight() const;

  explicit PickerView(QWidget *parent = nullptr);

  PickerViewDataSource *dataSource() const { return dataSource_; }
  void setDataSource(PickerViewDataSource *source);
  PickerViewDelegate *delegate() const { return delegate_; }
  void setDelegate(PickerViewDelegate *delegate);

  int numberOfComponents() const { return int(columns_.size()); }
  int numberOfRowsInComponent(int component) const;
  // -1 when the column has no rows or does not exist.
  int selectedRowInComponent(int component) const;
  // Out-of-range rows are clamped; the delegate is not told (as on the phone).
  void selectRow(int row, int component, bool animated = false);
  QString titleForRow(int row, int component) const;

  void reloadAllComponents();
  void reloadComponent(int component);

  // The rectangle of a column and of the middle band, in the picker's coordinates.
  QRect rectForComponent(int component) const;
  QRect selectionBand() const;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  struct Column {
    int rows = 0;
    int selected = -1;
  };
  int componentAt(const QPoint &pos) const;
  void turn(int component, int row);

  PickerViewDataSource *dataSource_ = nullptr;
  PickerViewDelegate *delegate_ = nullptr;
  QList<Column> columns_;
  int pressComponent_ = -1;
  QPoint pressPos_;
  int dragRows_ = 0;
};

}  // namespace ui
