#pragma once
// A section header of a ui::CollectionView: a plain view with a reuse
// identifier, handed out again like the items once it leaves the screen.
#include <QString>
#include <QWidget>

namespace ui {

class CollectionReusableView : public QWidget {
  Q_OBJECT
 public:
  explicit CollectionReusableView(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr)
      : QWidget(parent), reuseIdentifier_(reuseIdentifier) {}
  QString reuseIdentifier() const { return reuseIdentifier_; }
  // Called by the collection view before it hands out the view again.
  virtual void prepareForReuse() {}

 private:
  QString reuseIdentifier_;
};

}  // namespace ui
