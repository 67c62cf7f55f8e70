#pragma once
// The count line under an album grid ("12张照片").
#include <QLabel>
#include <QWidget>

class PickerFooterView : public QWidget {
  Q_OBJECT
 public:
  explicit PickerFooterView(QWidget *parent = nullptr);

  QString title() const;
  void setTitle(const QString &title);
  QLabel *titleLabel() const { return label_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  QLabel *label_;
};
