#pragma once
// The bar of four filter buttons over the supply and demand home (time,
// type, distance, map or list). A pressed button turns grey until the page
// resets the bar; the page hears which filter was pressed.
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

class SectionViewDelegate {
 public:
  virtual ~SectionViewDelegate() = default;
  virtual void sectionViewSelectedSeg(int section) {}
};

class SectionView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFirstTag = 200;
  static constexpr int kNoSelection = 100;

  explicit SectionView(const QRect &frame, QWidget *parent = nullptr);
  static SectionView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  QStringList titleArray() const { return titleArray_; }
  // Titles of buttons 200 to 203 from items 0 to 3.
  void setTitleArray(const QStringList &titles);
  // 100 gives every title its normal colour again; any other value does nothing.
  void setSelectedIndex(int index);
  SectionViewDelegate *delegate() const { return delegate_; }
  void setDelegate(SectionViewDelegate *delegate) { delegate_ = delegate; }

  // The button with tag 200 + i.
  QPushButton *button(int i) const { return buttons_.value(i); }
  static QColor normalTitleColor();
  static QColor pressedTitleColor();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void layoutButtons();
  void buttonPressed(int tag);
  void colourButton(QPushButton *b, const QColor &title);

  QList<QPushButton *> buttons_;
  QStringList titleArray_;
  SectionViewDelegate *delegate_ = nullptr;
};
