#pragma once
// The app's own face panel over the chat emoji (no screen shows it; the input
// bar keeps a slot for it). It passes the grid's keys on to its delegate.
#include <QWidget>

#include "FacialView.h"

class DXFaceDelegate {
 public:
  virtual ~DXFaceDelegate() = default;
  virtual void selectedFacialView(const QString &str, bool isDelete) = 0;
  virtual void sendFace() = 0;
};

class DXFaceView : public QWidget, public FacialViewDelegate {
  Q_OBJECT
 public:
  explicit DXFaceView(const QRect &frame, QWidget *parent = nullptr);

  void setDelegate(DXFaceDelegate *delegate) { delegate_ = delegate; }
  DXFaceDelegate *delegate() const { return delegate_; }
  FacialView *facialView() const { return facial_; }
  // Whether the text is one of the panel's emoji.
  bool stringIsFace(const QString &string) const;

  // FacialViewDelegate
  void selectedFacialView(const QString &str) override;
  void deleteSelected(const QString &str) override;
  void sendFace() override;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  DXFaceDelegate *delegate_ = nullptr;
  FacialView *facial_;
};
