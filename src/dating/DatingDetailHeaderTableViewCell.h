#pragma once
// The photo row of a dating profile: one page per photo, side by side, and a
// counter "n/total" over the lower left corner that follows the paging.
#include <QStringList>

#include "TableViewCell.h"

class QScrollArea;

class DatingDetailHeaderTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kIdentifier;  // "DatingDetailHeaderTableViewCellIdentifier"

  explicit DatingDetailHeaderTableViewCell(QWidget *parent = nullptr);

  // Replaces the pages: one a path, or one placeholder page for none.
  void setImgUrls(const QStringList &paths);

  QScrollArea *scrollView() const { return scrollView_; }
  QLabel *label() const { return label_; }
  QList<QLabel *> pages() const;
  int pageCount() const { return count_; }

 protected:
  void layoutSubviews() override;

 private:
  void scrollViewDidScroll();
  // Pages as wide as the row, the pager and the counter over them.
  void placePages(int w);

  QScrollArea *scrollView_ = nullptr;
  QWidget *content_ = nullptr;
  QLabel *label_ = nullptr;
  int count_ = 0;
};
