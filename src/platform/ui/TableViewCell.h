#pragma once
// A row of a ui::TableView: a widget with a content view holding the text
// label, the detail label and the image view, an accessory at the right,
// a selection look and a reuse identifier.
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "Screen.h"

namespace ui {

class ImageView;

class TableViewCell : public QWidget {
  Q_OBJECT
 public:
  enum class CellStyle { Default, Value1, Value2, Subtitle };
  enum class SelectionStyle { None, Blue, Gray, Default };
  enum class AccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
  enum class EditingStyle { None, Delete, Insert };

  explicit TableViewCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                         QWidget *parent = nullptr);
  ~TableViewCell() override;

  QString reuseIdentifier() const { return reuseIdentifier_; }
  CellStyle style() const { return style_; }

  QWidget *contentView() const { return contentView_; }
  QLabel *textLabel() const { return textLabel_; }
  QLabel *detailTextLabel() const { return detailTextLabel_; }
  ImageView *imageView() const { return imageView_; }

  AccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(AccessoryType type);
  // A custom accessory replaces the drawn one; the cell takes ownership.
  QWidget *accessoryView() const { return accessoryView_; }
  void setAccessoryView(QWidget *view);

  SelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(SelectionStyle style);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  // Background of the whole row (white by default).
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor &color);

  // Called by the table before it hands out a cell again.
  virtual void prepareForReuse();
  // Places the subviews in the cell's current frame. Runs on every change
  // of size and after setNeedsLayout(); subclasses call the base first.
  virtual void layoutSubviews();
  void setNeedsLayout();
  void layoutIfNeeded();

  // Separator drawn by the cell at its bottom edge, as the table sets it.
  void setSeparator(bool shown, const QColor &color, int leftInset);
  bool separatorShown() const { return separatorShown_; }

  // The red "删除" button of swipe-to-delete, shown by the table with the
  // title its delegate gives the row.
  static inline const QString kDefaultDeleteTitle = QStringLiteral("删除");
  void showDeleteConfirmation(bool shown);
  void showDeleteConfirmation(bool shown, const QString &title);
  bool isShowingDeleteConfirmation() const;
  QWidget *deleteConfirmationButton() const;

 signals:
  void deleteConfirmed();

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QRect accessoryRect() const;
  int deleteButtonWidth() const;

  CellStyle style_;
  QString reuseIdentifier_;
  QWidget *contentView_ = nullptr;
  QLabel *textLabel_ = nullptr;
  QLabel *detailTextLabel_ = nullptr;
  ImageView *imageView_ = nullptr;
  AccessoryType accessoryType_ = AccessoryType::None;
  QPointer<QWidget> accessoryView_;
  QWidget *deleteButton_ = nullptr;
  SelectionStyle selectionStyle_ = SelectionStyle::Default;
  bool selected_ = false;
  bool highlighted_ = false;
  QColor background_ = Qt::white;
  bool separatorShown_ = false;
  QColor separatorColor_;
  int separatorInset_ = 15;
  // The size and growth the cell was laid out at: a window made shorter or
  // taller alone changes the growth, and lays the cell out again as a new
  // size does.
  QSize laidOutSize_;
  LaidOutSize laidOutAt_;
  bool needsLayout_ = true;
  bool layoutQueued_ = false;
};

}  // namespace ui
