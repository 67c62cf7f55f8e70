/*
 * Hosts a movie player page inside this page and starts it as soon as the view loads. videoURL_
 * must be set before that, since viewDidLoad reads it once. The finish notification leads to
 * movieFinishedCallback, which stops the player, closes the page and shows the status bar again.
 */
#include "OLDVideoPlayViewController.h"

#include <QUrl>
#include <QVBoxLayout>

#include "Application.h"
#include "NotificationCenter.h"

OLDVideoPlayViewController::OLDVideoPlayViewController(QObject *parent) : MoviePlayerViewController(parent) {}

OLDVideoPlayViewController::~OLDVideoPlayViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

void OLDVideoPlayViewController::viewDidLoad() {
  MoviePlayerViewController::viewDidLoad();
  // A bare path is taken as the local file it names.
  QUrl url(videoURL_);
  if (url.scheme().isEmpty()) url = QUrl::fromLocalFile(videoURL_);
  playerPage_ = MoviePlayerViewController::initWithContentURL(url);
  playerPage_->setParent(this);
  MoviePlayerController *moviePlayer = playerPage_->moviePlayer();
  NotificationCenter::defaultCenter().addObserver(
      this, QString::fromLatin1(MoviePlayerController::kPlaybackDidFinishNotification),
      [this, moviePlayer](const Notification &n) {
        // Another player's finish must not close this page, so the sender is checked.
        if (n.object == moviePlayer) movieFinishedCallback(n);
      });
  auto *fill = new QVBoxLayout(view());
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(playerPage_->view());
  player_ = moviePlayer;
  player_->play();
}

void OLDVideoPlayViewController::movieFinishedCallback(const Notification &) {
  // Unregistered before stop(), so a finish posted by stopping could not enter here again.
  NotificationCenter::defaultCenter().removeObserver(
      this, QString::fromLatin1(MoviePlayerController::kPlaybackDidFinishNotification));
  if (player_) player_->stop();
  dismissViewController(true, []() { ui::Application::shared().setStatusBarHidden(false); });
}
