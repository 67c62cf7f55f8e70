#pragma once
// The row of tabs at the bottom of a tab bar controller: one button a tab
// with its image, title and badge.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace ui {

class TabBarItem;

class TabBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 49;

  explicit TabBar(QWidget *parent = nullptr);

  // How much of view's bottom a shown tab bar lies over (0 when none does):
  // lists under the bar end their content that much higher, so that their
  // last row can be scrolled into sight.
  static int heightCovering(const QWidget *view);

  void setItems(const QList<TabBarItem *> &items);
  void setSelectedIndex(int index);
  int count() const { return buttons_.size(); }
  // The button of tab index, for taps; null when out of range.
  QToolButton *buttonAt(int index) const;
  QString badgeAt(int index) const;

  QColor tintColor() const { return tint_; }
  void setTintColor(const QColor &c);
  QColor barTintColor() const { return barTint_; }
  void setBarTintColor(const QColor &c);

 signals:
  void tapped(int index);

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void refresh();
  QList<QPointer<TabBarItem>> items_;
  QList<QToolButton *> buttons_;
  int selected_ = -1;
  QColor tint_ = QColor(0, 122, 255);
  QColor barTint_ = QColor(247, 247, 247);
};

}  // namespace ui
