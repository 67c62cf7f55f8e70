#pragma once
// The rounded search box of a navigation bar or a list: a magnifier icon
// and a one-line field. It tells its delegate when editing begins, on each
// keystroke (with the text from before the key) and on the return key.
#include <QLineEdit>
#include <QWidget>

#include "ImageView.h"

class SearchViewDelegate {
 public:
  virtual ~SearchViewDelegate() = default;
  virtual void textFieldBeginEdit() {}
  virtual void searchValueChanged(const QString &textBeforeKey) {}
  virtual void doneButtonPressedWithValue(const QString &text) {}
};

class SearchView : public QWidget {
  Q_OBJECT
 public:
  SearchView(const QRect &frame, const QString &placeholder, QWidget *parent = nullptr);
  static SearchView *initWithFrame(const QRect &frame, const QString &placeholder, QWidget *parent = nullptr);

  QLineEdit *searchValue() const { return searchValue_; }
  ui::ImageView *iconView() const { return icon_; }
  SearchViewDelegate *delegate() const { return delegate_; }
  void setDelegate(SearchViewDelegate *delegate) { delegate_ = delegate; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void returnPressed();
  void layoutParts();

  ui::ImageView *icon_;
  QLineEdit *searchValue_;
  SearchViewDelegate *delegate_ = nullptr;
  bool edited_ = false;
};
