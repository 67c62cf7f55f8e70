#pragma once
// The video message player: plays a video's local file full screen in the
// platform's movie player with its controls, and closes itself when
// playback finishes (the end of the video or "完成").
#include <QString>

#include "MoviePlayerViewController.h"

struct Notification;

class OLDVideoPlayViewController : public MoviePlayerViewController {
  Q_OBJECT
 public:
  enum Orientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 8, All = 15 };

  explicit OLDVideoPlayViewController(QObject *parent = nullptr);
  ~OLDVideoPlayViewController() override;

  QString videoURL() const { return videoURL_; }
  // The file URL's text form, set before the page is shown.
  void setVideoURL(const QString &url) { videoURL_ = url; }
  MoviePlayerController *player() const { return player_; }

  void viewDidLoad() override;
  int supportedInterfaceOrientations() const { return All; }
  Orientation preferredInterfaceOrientationForPresentation() const { return Portrait; }

  // Observer of the player's playback-did-finish notification.
  void movieFinishedCallback(const Notification &notification);

 private:
  QString videoURL_;
  MoviePlayerController *player_ = nullptr;
  QPointer<MoviePlayerViewController> playerPage_;
};
