#pragma once
// The bordered card of one half of a dating profile: its basic data (type 0,
// "基本资料") or its mate preferences (type 1, "择偶意向"), nine lines of
// caption and value in two columns, and an edit button when asked for. The
// content is built once, from the record the card was created with.
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class AttLabel;
class QLabel;
namespace ui {
class Button;
}

class DataCardViewDelegate {
 public:
  virtual ~DataCardViewDelegate() = default;
  virtual void editButtonAction() {}
  // False for a delegate that does not take editButtonAction.
  virtual bool respondsToEditButtonAction() const { return true; }
};

class DataCardView : public QWidget {
  Q_OBJECT
 public:
  explicit DataCardView(QWidget *parent = nullptr);
  static DataCardView *initWithType(int type, const QVariantMap &data, bool edit, QWidget *parent = nullptr);

  DataCardViewDelegate *delegate() const { return delegate_; }
  void setDelegate(DataCardViewDelegate *delegate) { delegate_ = delegate; }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &data) { data_ = data; }
  bool edit() const { return edit_; }
  void setEdit(bool edit) { edit_ = edit; }

  void editButtonPresed();

  // The mappings of the lines' values. A marriage status that is missing,
  // null or an empty text shows nothing; 2 "未婚", any other "离异".
  static QString marriageStatusText(const QVariant &value);
  static QString ageRangeText(const QVariant &value);
  static QString hobbyListText(const QVariant &value);

  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *separator() const { return separator_; }
  QList<AttLabel *> lines() const { return lines_; }
  ui::Button *editButton() const { return editButton_; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void buildContent();

  DataCardViewDelegate *delegate_ = nullptr;
  int type_ = 0;
  QVariantMap data_;
  bool edit_ = false;
  QLabel *titleLabel_ = nullptr;
  QLabel *separator_ = nullptr;
  QList<AttLabel *> lines_;
  ui::Button *editButton_ = nullptr;
};
