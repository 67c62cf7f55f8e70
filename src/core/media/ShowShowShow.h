#pragma once
// Full-screen black viewer over picked pictures, one per page: "确认" and
// "取消" below, "删除" above. Tapping a picture fades both bars out or in.
// The viewer removes itself when it is done.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QVariantList>
#include <QWidget>
#include <functional>

class QPushButton;
namespace ui {
class ImageView;
}

class ShowShowShowDelegate {
 public:
  virtual ~ShowShowShowDelegate() = default;
  virtual void yesButtonPressed() {}
  virtual void yesButtonPressedWithImage(const QVariant &first) {}
  virtual void yesButtonPressedWithImages(const QVariantList &images) {}
  virtual void noButtonPressed() {}
  virtual void deleteImgWithIndex(long index) {}
};

class ShowShowShow : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDeleteSeconds = 0.5;
  static constexpr double kSlideSeconds = 0.3;
  static constexpr double kFadeSeconds = 0.5;

  // Elements are images (QImage) or picture addresses (texts or URLs).
  explicit ShowShowShow(const QVariantList &images, QWidget *parent = nullptr);
  ~ShowShowShow() override;
  static ShowShowShow *initWithImage(const QImage &image);
  static ShowShowShow *initWithImages(const QVariantList &images);
  // Lays the viewer over the whole of host (a page's view or its window),
  // above what host holds, answering delegate; deletable as
  // setShouldDeleteDelegate. Returns the viewer.
  ShowShowShow *showOver(QWidget *host, ShowShowShowDelegate *delegate, bool deletable = false);

  // Not owned; a delegate that is a QObject is forgotten when it goes away.
  ShowShowShowDelegate *delegate() const;
  void setDelegate(ShowShowShowDelegate *delegate);
  bool shouldDeleteDelegate() const { return shouldDeleteDelegate_; }
  void setShouldDeleteDelegate(bool v) { shouldDeleteDelegate_ = v; }
  bool isShow() const { return isShow_; }
  QVariantList images() const { return images_; }

  // Kept for the pages; the viewer never calls or reads them.
  std::function<void()> yes() const { return yes_; }
  void setYes(std::function<void()> f) { yes_ = std::move(f); }
  std::function<void()> no() const { return no_; }
  void setNo(std::function<void()> f) { no_ = std::move(f); }
  QImage image() const { return image_; }
  void setImage(const QImage &img) { image_ = img; }

  QScrollArea *scrollView() const { return scrollView_; }
  QWidget *upView() const { return upView_; }
  QWidget *downView() const { return downView_; }
  QPushButton *deleteButton() const { return deleteButton_; }
  QPushButton *noButton() const { return noButton_; }
  QPushButton *yesButtonWidget() const { return yesButton_; }
  QList<ui::ImageView *> imageViews() const;
  int contentWidth() const;
  // The page shown now (offset / width, cut toward zero) and paging to one.
  int currentPage() const;
  void scrollToPage(int page);

  // Actions of "确认", "取消", "删除" and of a tap on a picture.
  void yesButtonPressed();
  void noButtonPressed();
  void deleteButtonPressed();
  void tapGesture();

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void initUI();
  void layoutParts();
  QPushButton *barButton(const QString &title, QWidget *parent);
  void finishDelete(int page, ui::ImageView *gone);
  void closeAfterLastDelete();
  void removeFromSuperview();

  bool shouldDeleteDelegate_ = false;
  bool isShow_ = true;
  bool deleting_ = false;
  ShowShowShowDelegate *delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
  bool delegateIsObject_ = false;
  std::function<void()> yes_, no_;
  QImage image_;
  QVariantList images_;
  QScrollArea *scrollView_ = nullptr;
  QWidget *content_ = nullptr;
  int pageWidth_ = 0;  // the width the pages were last laid out at
  QList<QPointer<ui::ImageView>> imageViews_;
  QWidget *upView_ = nullptr;
  QWidget *downView_ = nullptr;
  QPushButton *deleteButton_ = nullptr;
  QPushButton *noButton_ = nullptr;
  QPushButton *yesButton_ = nullptr;
};
