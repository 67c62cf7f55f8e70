#pragma once
// A search bar in the phone's shape: a grey background, a rounded field with
// a placeholder, and a cancel button shown on request. Its delegate hears
// begin and end of editing, each change the member types, the search (return)
// key and the cancel button; the same moments go out as signals for a search
// display controller that watches the bar without being its delegate.
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <QLineEdit>
#include <QPushButton>

namespace ui {

class SearchBar;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar *searchBar) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar *searchBar) {}
  virtual bool searchBarShouldEndEditing(SearchBar *searchBar) { return true; }
  virtual void searchBarTextDidEndEditing(SearchBar *searchBar) {}
  // Changes the member makes; setText() does not report.
  virtual void searchBarTextDidChange(SearchBar *searchBar, const QString &searchText) {}
  virtual void searchBarSearchButtonClicked(SearchBar *searchBar) {}
  virtual void searchBarCancelButtonClicked(SearchBar *searchBar) {}
};

class SearchBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultHeight = 44;
  static constexpr int kCancelButtonWidth = 50;
  // Object names of the bar's own direct children, for styling by kind.
  static inline const char *kBackgroundName = "SearchBarBackground";
  static inline const char *kTextFieldName = "SearchBarTextField";

  explicit SearchBar(const QRect &frame = QRect(), QWidget *parent = nullptr);
  ~SearchBar() override;

  SearchBarDelegate *delegate() const { return delegate_; }
  void setDelegate(SearchBarDelegate *delegate) { delegate_ = delegate; }

  QString text() const;
  void setText(const QString &text);
  QString placeholder() const;
  void setPlaceholder(const QString &placeholder);
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor &color);

  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows, bool animated = false);

  // Editing: the field has the keyboard.
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;

  // The field's distance from the bar's edges (the cancel button, when
  // shown, takes its width off the right).
  QMargins searchFieldInsets() const { return insets_; }
  void setSearchFieldInsets(const QMargins &insets);

  QLineEdit *searchField() const { return field_; }
  QPushButton *cancelButton() const { return cancel_; }
  QWidget *backgroundView() const { return backgroundView_; }

 signals:
  void textDidBeginEditing();
  void textDidEndEditing();
  void textDidChange(const QString &text);
  void searchButtonClicked();
  void cancelButtonClicked();

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void layoutSubviews();

  SearchBarDelegate *delegate_ = nullptr;
  QPointer<QWidget> backgroundView_;
  QPointer<QLineEdit> field_;
  QPointer<QPushButton> cancel_;
  QColor background_ = QColor(201, 201, 206);
  QMargins insets_{8, 8, 8, 8};
  bool showsCancel_ = false;
  bool editing_ = false;
};

}  // namespace ui
