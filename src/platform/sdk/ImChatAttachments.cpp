// Attachments of ImChatService: the sender writes the picture and its
// thumbnail into the store's folder and uploads them before the message (over
// HTTP, with a ticket asked on the socket); a receiver fetches them only when
// asked. Files are named by message id, never by a name from outside.
#include "Dispatch.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImTransport.h"
#include "ImVideoThumbnail.h"
#include "Log.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <memory>

namespace {
constexpr int kImThumbnailSide = 200;

bool imAttachmentWebUrl(const QString &url) {
  return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
}

QString imAttachmentSuffix(ImBodyType kind) {
  switch (kind) {
    case ImBodyType::Image: return QStringLiteral(".jpg");
    case ImBodyType::Voice: return QStringLiteral(".amr");
    case ImBodyType::Video: return QStringLiteral(".mp4");
    default: return QStringLiteral(".bin");
  }
}

bool imAttachmentWriteJpeg(const QImage &image, const QString &path, int quality) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || !image.save(&f, "JPEG", quality)) return false;
  return f.commit();
}
}  // namespace

ImError ImChatService::prepareAttachments(const ImMessagePtr &m) {
  ImMessageBody b = m->firstBody();
  if (!b.hasAttachment()) return ImError();
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return ImError::make(ImError::NotLoggedIn);
  const QDir dir(s->attachmentDirectory());
  const QString id = m->msgId();
  if (b.bodyKind == ImBodyType::Image && !b.pendingImage.isNull()) {
    const QString file = dir.filePath(id + QStringLiteral(".jpg"));
    const QString thumb = dir.filePath(id + QStringLiteral("-thumb.jpg"));
    const QImage small = b.pendingImage.width() > kImThumbnailSide || b.pendingImage.height() > kImThumbnailSide
                             ? b.pendingImage.scaled(kImThumbnailSide, kImThumbnailSide, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation)
                             : b.pendingImage;
    if (!imAttachmentWriteJpeg(b.pendingImage, file, int(qBound(0.0, b.jpegQuality, 1.0) * 100)) ||
        !imAttachmentWriteJpeg(small, thumb, 80))
      return ImError::make(ImError::StoreFailed);
    b.localFile = file;
    b.thumbnailFile = thumb;
    b.size = QSizeF(b.pendingImage.size());
    b.thumbnailSize = QSizeF(small.size());
    b.pendingImage = QImage();
  }
  const QFileInfo info(b.localFile);
  if (!info.isFile() || !info.isReadable()) return ImError::make(ImError::InvalidArgument);
  b.fileBytes = info.size();
  if (b.fileBytes > kMaxAttachmentBytes) return ImError::make(ImError::TooLarge);
  if (b.bodyKind == ImBodyType::Video && b.thumbnailFile.isEmpty()) {
    // A video's thumbnail is its first frame; without a decoder it goes without one.
    const QImage frame = ImVideoThumbnail::firstFrame(b.localFile);
    if (!frame.isNull()) {
      const QImage small = frame.scaled(kImThumbnailSide, kImThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      const QString thumb = dir.filePath(id + QStringLiteral("-thumb.jpg"));
      if (imAttachmentWriteJpeg(small, thumb, 80)) {
        b.thumbnailFile = thumb;
        b.thumbnailSize = QSizeF(small.size());
        b.size = QSizeF(frame.size());
      }
    }
  }
  m->setBody(0, b);
  return ImError();
}

void ImChatService::uploadFile(const QString &path, std::function<void(const QString &, const ImError &)> done) {
  auto file = std::make_shared<QFile>(path);
  if (!file->open(QIODevice::ReadOnly)) return done({}, ImError::make(ImError::TransferFailed));
  const qint64 bytes = file->size();
  transport_->request({{"op", "upload"}, {"bytes", bytes}}, [this, file, done](const QJsonObject &reply, const ImError &e) {
    if (e.isError()) return done({}, e);
    const QString target = reply.value(QStringLiteral("uploadUrl")).toString();
    if (!imAttachmentWebUrl(target)) return done({}, ImError::make(ImError::BadReply));
    if (!net_) net_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(target)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setTransferTimeout(60000);
    QNetworkReply *r = net_->post(request, file.get());
    connect(r, &QNetworkReply::finished, this, [r, file, done]() {
      r->deleteLater();
      const QString url = QJsonDocument::fromJson(r->readAll()).object().value(QStringLiteral("url")).toString();
      if (r->error() != QNetworkReply::NoError || !imAttachmentWebUrl(url)) {
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return done({}, ImError::make(status == 413 ? ImError::TooLarge : ImError::TransferFailed));
      }
      done(url, ImError());
    });
  });
}

void ImChatService::uploadAttachments(const ImMessagePtr &m, std::function<void(const ImError &)> done) {
  const ImMessageBody b = m->firstBody();
  if (!b.hasAttachment()) return done(ImError());
  if (!b.thumbnailFile.isEmpty() && b.thumbnailRemoteUrl.isEmpty()) {
    return uploadFile(b.thumbnailFile, [this, m, done](const QString &url, const ImError &e) {
      if (e.isError()) return done(e);
      ImMessageBody nb = m->firstBody();
      nb.thumbnailRemoteUrl = url;
      m->setBody(0, nb);
      uploadAttachments(m, done);
    });
  }
  if (b.remoteUrl.isEmpty()) {
    return uploadFile(b.localFile, [this, m, done](const QString &url, const ImError &e) {
      if (e.isError()) return done(e);
      ImMessageBody nb = m->firstBody();
      nb.remoteUrl = url;
      m->setBody(0, nb);
      if (auto s = store()) s->update(m);  // a resend does not upload again
      done(ImError());
    });
  }
  done(ImError());
}

void ImChatService::downloadThumbnailAsync(const ImMessagePtr &m, ProgressCallback progress, AttachmentCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { download(m, true, progress, completion); }, Qt::QueuedConnection);
    return;
  }
  download(m, true, progress, completion);
}

void ImChatService::downloadAttachmentAsync(const ImMessagePtr &m, ProgressCallback progress, AttachmentCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { download(m, false, progress, completion); }, Qt::QueuedConnection);
    return;
  }
  download(m, false, progress, completion);
}

void ImChatService::download(const ImMessagePtr &m, bool thumbnail, ProgressCallback progress, AttachmentCompletion completion) {
  auto finish = [this, m, thumbnail, completion](const QString &file, const ImError &e) {
    ImMessageBody b = m->firstBody();
    const ImAttachmentState state = e.isError() ? ImAttachmentState::Failed : ImAttachmentState::Done;
    if (thumbnail) {
      b.thumbnailState = state;
      if (!file.isEmpty()) b.thumbnailFile = file;
    } else {
      b.downloadState = state;
      if (!file.isEmpty()) b.localFile = file;
    }
    m->setBody(0, b);
    if (auto s = store()) s->update(m);
    if (completion) completion(m, e);
    notify([m, e](ImChatListener *l) { l->onAttachmentStateChanged(m, e); });
  };
  std::shared_ptr<ImChatStore> s = store();
  const ImMessageBody b = m ? m->firstBody() : ImMessageBody();
  const QString url = thumbnail ? b.thumbnailRemoteUrl : b.remoteUrl;
  if (!m || !s || !b.hasAttachment() || !imAttachmentWebUrl(url)) {
    const ImError e = ImError::make(!s ? ImError::NotLoggedIn : ImError::InvalidArgument);
    Dispatch::mainAsync(this, [m, e, completion]() { if (completion) completion(m, e); });
    return;
  }
  ImMessageBody busy = b;
  (thumbnail ? busy.thumbnailState : busy.downloadState) = ImAttachmentState::Downloading;
  m->setBody(0, busy);
  s->update(m);
  const QString target = QDir(s->attachmentDirectory())
                             .filePath(m->msgId() + (thumbnail ? QStringLiteral("-thumb.jpg") : imAttachmentSuffix(b.bodyKind)));
  if (!net_) net_ = new QNetworkAccessManager(this);
  QNetworkRequest request{QUrl(url)};
  request.setTransferTimeout(60000);
  QNetworkReply *r = net_->get(request);
  connect(r, &QNetworkReply::downloadProgress, this, [this, r, m, progress](qint64 got, qint64 total) {
    if (got > kMaxAttachmentBytes) return r->abort();
    if (total <= 0) return;
    const double p = double(got) / double(total);
    if (progress) progress(p);
    notify([m, p](ImChatListener *l) { l->onAttachmentProgress(m, p); });
  });
  connect(r, &QNetworkReply::finished, this, [r, target, finish]() {
    r->deleteLater();
    if (r->error() != QNetworkReply::NoError) return finish({}, ImError::make(ImError::TransferFailed));
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly) || f.write(r->readAll()) < 0 || !f.commit())
      return finish({}, ImError::make(ImError::StoreFailed));
    finish(target, ImError());
  });
}
