#pragma once
// The bar above a navigation stack: the top item's title, its left and
// right buttons, and a back button when the top is not the root.
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace ui {

class NavigationItem;
class BarButtonItem;

class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  enum class BarStyle { Default, Black };

  explicit NavigationBar(QWidget *parent = nullptr);

  QColor barTintColor() const { return barTint_; }
  void setBarTintColor(const QColor &c);
  // Colour of the back arrow and the bar buttons.
  QColor tintColor() const { return tint_; }
  void setTintColor(const QColor &c);
  QColor titleTextColor() const { return titleColor_; }
  void setTitleTextColor(const QColor &c);
  BarStyle barStyle() const { return style_; }
  void setBarStyle(BarStyle s);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }

  // Shows the top item; the back button (when showBack) takes its text from
  // backItem's back bar button item, else from backItem's title.
  void showItems(NavigationItem *top, NavigationItem *backItem, bool showBack);

  QString titleText() const;
  // The colours items and title are drawn in: the ones set, unless they
  // would vanish into the bar's colour (white on a light bar).
  QColor effectiveTintColor() const;
  QColor effectiveTitleTextColor() const;
  // WCAG contrast ratio of two colours, 1 to 21.
  static double contrast(const QColor &a, const QColor &b);
  QPushButton *backButton() const { return back_; }
  QPushButton *leftButton() const { return left_; }
  QPushButton *rightButton() const { return right_; }

 signals:
  void backTapped();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void restyle();
  void relayout();
  void fillButton(QPushButton *b, BarButtonItem *item);
  QColor barTint_ = QColor(247, 247, 247);
  QColor tint_ = QColor(0, 122, 255);
  QColor titleColor_ = Qt::black;
  BarStyle style_ = BarStyle::Default;
  bool translucent_ = true;
  QLabel *title_;
  QPushButton *back_, *left_, *right_;
  QPointer<QWidget> titleView_;
  bool placingTitleView_ = false;
  QPointer<NavigationItem> top_;
};

}  // namespace ui
