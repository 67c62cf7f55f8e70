#pragma once
// The album's section header: a plain reusable view that the album fills
// with the post's time each time the grid asks for it.
#include "CollectionReusableView.h"

class CollectionReusableHeaderView : public ui::CollectionReusableView {
  Q_OBJECT
 public:
  explicit CollectionReusableHeaderView(const QString &reuseIdentifier, QWidget *parent = nullptr)
      : ui::CollectionReusableView(reuseIdentifier, parent) {}
};
