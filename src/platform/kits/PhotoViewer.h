#pragma once
// Full-screen pager of pictures (images or addresses), one per page, with a
// done button, arrows and an action button (save, copy, e-mail). Only the
// pages next to the one shown are built and hold their pictures.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <optional>

#include "ViewController.h"

class QLabel;
class QPushButton;
class QScrollArea;
namespace ui {
class ImageView;
}

class ViewerPhoto {
 public:
  static ViewerPhoto photoWithImage(const QImage &image);
  static ViewerPhoto photoWithURL(const QUrl &url);
  bool hasImage() const { return !url_.isValid(); }
  QImage image() const { return image_; }
  QUrl url() const { return url_; }

 private:
  QImage image_;
  QUrl url_;
};

class PhotoViewer;

class PhotoViewerSource {
 public:
  virtual ~PhotoViewerSource() = default;
  virtual int numberOfPhotosInPhotoBrowser(PhotoViewer *browser) = 0;
  // None when index is not below the number of photos.
  virtual std::optional<ViewerPhoto> photoBrowserPhotoAtIndex(PhotoViewer *browser, int index) = 0;
};

class PhotoViewer : public ui::ViewController {
  Q_OBJECT
 public:
  // Pages on either side of the shown one that are built and keep their pictures.
  static constexpr int kKeptNeighbours = 1;

  // source is not owned and must outlive the viewer.
  explicit PhotoViewer(PhotoViewerSource *source, QObject *parent = nullptr);
  ~PhotoViewer() override;

  bool displayActionButton = true;
  bool displayNavArrows = true;
  bool displaySelectionButtons = false;
  bool alwaysShowControls = false;
  bool wantsFullScreenLayout = true;
  bool zoomPhotosToFill = true;
  bool enableGrid = true;
  bool startOnGrid = false;

  // Asks the source again and rebuilds the pages.
  void reloadData();
  int numberOfPhotos() const { return count_; }
  // Any index is kept; the pages show it clamped to the photos there are.
  int currentIndex() const { return currentIndex_; }
  void setCurrentPhotoIndex(int index);
  void showNextPhoto();
  void showPreviousPhoto();
  // The picture on the page shown now (null while loading or with no photos).
  QImage currentImage() const;

  // Done button: closes the viewer (animated), then reports closed().
  void doneButtonPressed();
  // Action button: an action sheet of "保存图片", "复制", "邮件", "取消".
  void actionButtonPressed();
  // The three actions on the shown picture.
  // Saves into the picture library's default album folder.
  bool savePhotoToAlbum();
  bool copyPhotoToClipboard();
  // The desktop's mail composer with the picture attached; "设备不支持邮件功能"
  // where none is set up.
  void emailPhoto();
  // The shown picture as a JPEG in the app's private attachment folder; its
  // path, empty on failure.
  QString writeMailAttachment() const;

  QScrollArea *scrollView() const { return scrollView_; }
  // One entry a photo, null for a page not built (far from the shown one).
  QList<ui::ImageView *> pageViews() const;
  ui::ImageView *pageView(int index) const;
  QPushButton *doneButton() const { return doneButton_; }
  QPushButton *actionButton() const { return actionButton_; }
  QPushButton *previousButton() const { return previousButton_; }
  QPushButton *nextButton() const { return nextButton_; }
  QLabel *titleLabel() const { return titleLabel_; }

 signals:
  // The viewer went away (its done button).
  void closed();
  void pageChanged(int index);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void layoutPages();
  void placeBars();
  void updatePages();
  ui::ImageView *buildPage(int index);
  void loadPage(int index);
  void unloadPage(int index);
  void fitPage(ui::ImageView *view, const QImage &image);
  static QSize pagePixels(const ui::ImageView *page);
  QImage currentFullImage() const;
  void updateControls();
  void scrolled();

  PhotoViewerSource *source_;
  int count_ = 0;
  int currentIndex_ = 0;
  QList<std::optional<ViewerPhoto>> photos_;
  QList<QPointer<ui::ImageView>> pages_;
  QScrollArea *scrollView_ = nullptr;
  QWidget *content_ = nullptr;
  QWidget *topBar_ = nullptr;
  QWidget *bottomBar_ = nullptr;
  QLabel *titleLabel_ = nullptr;
  QPushButton *doneButton_ = nullptr;
  QPushButton *actionButton_ = nullptr;
  QPushButton *previousButton_ = nullptr;
  QPushButton *nextButton_ = nullptr;
  bool scrolling_ = false;
};
