#pragma once
// A row of dots, one per page, with the current page's dot marked.
#include <QColor>
#include <QWidget>

namespace ui {

class PageControl : public QWidget {
  Q_OBJECT
 public:
  explicit PageControl(QWidget *parent = nullptr);

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  // Kept inside 0 ... pages - 1.
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  void setPageIndicatorTintColor(const QColor &c);
  void setCurrentPageIndicatorTintColor(const QColor &c);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  QColor tint_ = QColor(160, 160, 165, 170);
  QColor currentTint_ = Qt::white;
};

}  // namespace ui
