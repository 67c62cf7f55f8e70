#pragma once
// The page strip of the account forms: pages side by side in a content view
// that slides horizontally; the forms move it only in code. A tap on the
// strip outside any control reports to onTap (the forms end editing there).
// Forms made of pages (addPage) show one page at a time, as large as the
// strip: the others are hidden, but for the one a slide comes from.
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>

class PageStripView : public QWidget {
  Q_OBJECT
 public:
  explicit PageStripView(QWidget *parent = nullptr);

  // The widget that holds every page's controls.
  QWidget *contentView() const { return content_; }
  QSizeF contentSize() const { return contentSize_; }
  void setContentSize(const QSizeF &size);
  double contentOffsetX() const { return offsetX_; }
  void setContentOffsetX(double x);
  // Slides to x in `seconds` on the app clock; done runs when it got there
  // (not when a later slide replaced this one).
  void slideToOffsetX(double x, double seconds, std::function<void()> done);
  bool isSliding() const { return slide_ != 0; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

  // A new page at the end of the strip, for the form's controls of one step.
  QWidget *addPage();
  QWidget *page(int index) const { return pages_.value(index); }
  // The page shown (or being slid to).
  int currentPage() const { return current_; }
  // Shows the page at once; slideToPage moves there in `seconds`, done runs on arrival.
  void showPage(int index);
  void slideToPage(int index, double seconds, std::function<void()> done);

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

 private:
  void layoutContent();
  QWidget *content_;
  QSizeF contentSize_;
  double offsetX_ = 0;
  quint64 slide_ = 0;
  std::function<void()> onTap_;
  QList<QPointer<QWidget>> pages_;
  int current_ = 0;
  double pagePosition_ = 0;  // in pages: 1.5 is halfway from the second to the third
};
