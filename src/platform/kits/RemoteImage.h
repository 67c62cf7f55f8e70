#pragma once
// Pictures of a URL in image views and buttons: the placeholder at once,
// then the picture from memory, disk or network (http and https only).
// A view that was given a newer URL meanwhile keeps the newer one; a failed
// download leaves the placeholder. Downloads of one URL are shared.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>

class QAbstractButton;
class QLabel;
class QObject;

class RemoteImage {
 public:
  // ok is false when the picture could not be had (the placeholder stays).
  using Completion = std::function<void(const QImage &image, bool ok)>;

  // A ui::ImageView gets the image; any other label a pixmap scaled to it.
  static void setImage(QLabel *view, const QUrl &url, const QImage &placeholder, Completion done = {});
  static void setImage(QLabel *view, const QString &url, const QImage &placeholder, Completion done = {});
  // The picture decoded no larger than it takes to cover `cover` pixels
  // (a photo shown on a screen, not its camera's full size).
  static void setImage(QLabel *view, const QUrl &url, const QImage &placeholder, const QSize &cover,
                       Completion done = {});
  // The picture as the button's image (its icon at its own size).
  static void setButtonImage(QAbstractButton *button, const QUrl &url, const QImage &placeholder,
                             Completion done = {});
  // The picture filling the whole button, as its background.
  static void setButtonBackground(QAbstractButton *button, const QUrl &url, const QImage &placeholder,
                                  Completion done = {});

  // The URL a view is loading or showing; empty when none.
  static QString currentURL(const QObject *view);
  // What the helpers last put on a view (placeholder or picture).
  static QImage shownImage(const QObject *view);
  // Forgets the view's URL so that a download under way no longer lands.
  static void cancel(QObject *view);
  // Cancels and lets go of what was shown, so a large picture is freed.
  static void release(QObject *view);
  // Downloads and checks with the host under way (tests and diagnostics).
  static int pendingDownloads();
  // The picture at `url` was changed here (the member set it): its next
  // showing asks the host again, whenever it last asked.
  static void askAgain(const QString &url);

  // Header fields a download carries, chosen by its URL: the app's network
  // layer gives its own API host's pictures the member's session (a post's
  // pictures go only to those who may see the post). None by default.
  using HeaderSource = std::function<QList<QPair<QByteArray, QByteArray>>(const QUrl &url)>;
  static void setHeaderSource(HeaderSource source);

 private:
  RemoteImage() = delete;
};
