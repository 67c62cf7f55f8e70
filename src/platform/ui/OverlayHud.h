#pragma once
// A HUD view laid over a given view: a rounded box with a spinner, a
// caption only, or a custom icon view. It covers the whole view; while its
// user interaction is on it swallows touches, while off they pass through.
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "Dispatch.h"

namespace ui {

class OverlayHud : public QWidget {
  Q_OBJECT
 public:
  enum class Mode { Indeterminate, Text, CustomView };

  // A hidden HUD inside view, sized to it; null when view is null.
  static OverlayHud *create(QWidget *view);
  // create() and present(); null when view is null.
  static OverlayHud *showOn(QWidget *view, bool animated);
  // Hides the topmost HUD of view and removes it; false when there is none.
  static bool hideOn(QWidget *view, bool animated);
  // Hides and removes every HUD of view; how many there were.
  static int hideAllOn(QWidget *view, bool animated);
  // HUDs of view that have not been removed, bottom first.
  static QList<OverlayHud *> hudsIn(QWidget *view);
  static OverlayHud *topHudIn(QWidget *view);
  // hideOn(the key window): takes down the topmost HUD of the key window.
  static void dismiss();
  // Images of the HUD's own bundle ("error.png", "success.png"), drawn in
  // white for the dark box; a null pixmap for any other name.
  static QPixmap bundleImage(const QString &name);

  ~OverlayHud() override;

  void present(bool animated);
  void hideOverlay(bool animated);
  void hideAfter(double seconds, bool animated = true);
  bool isShowing() const { return showing_; }

  QString caption() const { return caption_; }
  void setCaption(const QString &text);
  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  float edgeMargin() const { return margin_; }
  void setEdgeMargin(float margin);
  // Offset of the box centre below the view centre (negative: above).
  float verticalOffset() const { return yOffset_; }
  void setVerticalOffset(float offset);
  bool removeOnHide() const { return removeOnHide_; }
  void setRemoveOnHide(bool remove) { removeOnHide_ = remove; }
  bool dimmed() const { return dimmed_; }
  void setDimmed(bool dimmed);
  // Shown in CustomView mode; the HUD takes ownership.
  QWidget *iconView() const { return icon_; }
  void setIconView(QWidget *view);
  bool userInteractionEnabled() const { return interactive_; }
  void setUserInteractionEnabled(bool enabled);

  // The box in the HUD's own coordinates, unrounded.
  QRectF bezelRect() const;

 protected:
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  explicit OverlayHud(QWidget *view);
  QSizeF contentSize() const;
  QRectF captionRect() const;
  void relayout();
  void removeFromView();

  QString caption_;
  Mode mode_ = Mode::Indeterminate;
  float margin_ = 20.0f;
  float yOffset_ = 0.0f;
  bool removeOnHide_ = false;
  bool dimmed_ = false;
  bool interactive_ = true;
  bool showing_ = false;
  bool removed_ = false;
  QPointer<QWidget> icon_;
  int spinnerStep_ = 0;
  RepeatingTimer spinner_;
  Clock::TimerId hideTimer_ = 0;
};

}  // namespace ui
