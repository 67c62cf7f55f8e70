#pragma once
// An item of a ui::CollectionView: a widget with a content view, a reuse
// identifier and the selected and highlighted states. Subclasses place their
// own views in contentView() and reset them in prepareForReuse().
#include <QString>
#include <QWidget>

namespace ui {

class CollectionViewCell : public QWidget {
  Q_OBJECT
 public:
  explicit CollectionViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

  QString reuseIdentifier() const { return reuseIdentifier_; }
  QWidget *contentView() const { return contentView_; }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  // Called by the collection view before it hands out the cell again.
  virtual void prepareForReuse() {}

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  QString reuseIdentifier_;
  QWidget *contentView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
