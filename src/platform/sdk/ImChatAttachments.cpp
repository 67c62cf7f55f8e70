// Attachments of ImChatService: the sender writes the picture's thumbnail
// at once and the picture itself on the thread pool, into the store's folder,
// and uploads both before the message (over HTTP, with a ticket asked on the
// socket); a receiver fetches them only when asked. Files are named by message id, never by a name from outside.
#include "Dispatch.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "UnderWay.h"
#include "ImChatStore.h"
#include "ImTransport.h"
#include "ImVideoThumbnail.h"
#include "Log.h"
#include "PrivateFiles.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <utility>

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

// Attachments are written whole beside their name and renamed into place
// (0600): a kill mid-way leaves no half picture under the name, and the
// temporary is swept when the store next opens.
bool imAttachmentWriteJpeg(const QImage &image, const QString &path, int quality, bool sync = true) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG", quality) &&
         PrivateFiles::writeAtomically(path, bytes, sync);
}

Dispatch::SerialQueue &imAttachmentQueue() {
  static Dispatch::SerialQueue queue(QStringLiteral("im.attachments"));
  return queue;
}

// The row's thumbnail of a picture, made in a millisecond even from a
// camera-sized one: every n-th pixel to about twice the size (QImage's own
// fast scaling passes over the whole picture), then a smooth halving.
QImage imAttachmentQuickThumbnail(const QImage &image) {
  if (image.width() <= kImThumbnailSide && image.height() <= kImThumbnailSide) return image;
  const int step = std::max(image.width(), image.height()) / (2 * kImThumbnailSide);
  QImage sample;
  if (step >= 2) {
    const QImage::Format f = image.format();
    const bool raw = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    sample = QImage(std::max(1, image.width() / step), std::max(1, image.height() / step),
                    raw ? f : QImage::Format_ARGB32);
    for (int y = 0; y < sample.height(); ++y) {
      auto *out = reinterpret_cast<QRgb *>(sample.scanLine(y));
      if (raw) {
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y * step));
        for (int x = 0; x < sample.width(); ++x) out[x] = in[x * step];
      } else {
        for (int x = 0; x < sample.width(); ++x) out[x] = image.pixel(x * step, y * step);
      }
    }
  } else {
    sample = image;
  }
  // At least a pixel each way: a long strip of a picture still gets a thumbnail.
  const QSize side = sample.size().scaled(kImThumbnailSide, kImThumbnailSide, Qt::KeepAspectRatio).expandedTo({1, 1});
  return sample.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// An upload the host refused: beyond the member's bounds (429 with the
// host's code) and larger than he may send (413) are refusals he is told;
// anything else (an ended ticket, room taken meanwhile, a cut connection) is
// a transfer that failed, which a resend asks again.
ImError imAttachmentUploadRefusal(int status, const QString &code) {
  if (status == 413) return ImError::make(ImError::TooLarge);
  if (status == 429 && code == QLatin1String("overQuota")) return ImError::fromServerCode(code);
  return ImError::make(ImError::TransferFailed);
}

// The thumbnail is written while the row waits: no flush to the disk (a lost
// one is made again by a resend).
bool imAttachmentWriteQuickJpeg(const QImage &image, const QString &path) {
  return imAttachmentWriteJpeg(image, path, 80, false);
}
}  // namespace

ImError ImChatService::prepareAttachmentPreview(const ImMessagePtr &m) {
  ImMessageBody b = m->firstBody();
  if (!b.hasAttachment()) return ImError();
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return ImError::make(ImError::NotLoggedIn);
  const QDir dir(s->attachmentDirectory());
  const QString thumb = dir.filePath(m->msgId() + QStringLiteral("-thumb.jpg"));
  if (b.bodyKind == ImBodyType::Image && !b.pendingImage.isNull()) {
    if (!b.thumbnailFile.isEmpty() && QFileInfo::exists(b.thumbnailFile)) return ImError();  // a resend
    const QImage small = imAttachmentQuickThumbnail(b.pendingImage);
    if (!imAttachmentWriteQuickJpeg(small, thumb)) return ImError::make(ImError::StoreFailed);
    b.thumbnailFile = thumb;
    b.size = QSizeF(b.pendingImage.size());
    b.thumbnailSize = QSizeF(small.size());
    m->setBody(0, b);
  } else if (b.bodyKind == ImBodyType::Video && b.thumbnailFile.isEmpty()) {
    // A video's thumbnail is its first frame; without a decoder it goes without one.
    // The player needs this thread's event loop, so it stays here. Turning a
    // frame into a picture needs the GUI side of Qt: a command-line client
    // without it sends the video without a thumbnail instead of crashing.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    const QImage frame = gui ? ImVideoThumbnail::firstFrame(b.localFile) : QImage();
    if (!frame.isNull()) {
      const QImage small = frame.scaled(kImThumbnailSide, kImThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      if (imAttachmentWriteJpeg(small, thumb, 80)) {
        b.thumbnailFile = thumb;
        b.thumbnailSize = QSizeF(small.size());
        b.size = QSizeF(frame.size());
        m->setBody(0, b);
      }
    }
  }
  return ImError();
}

void ImChatService::prepareAttachmentsAsync(const ImMessagePtr &m, std::function<void(const ImError &)> done) {
  const ImMessageBody b = m->firstBody();
  if (!b.hasAttachment()) return done(ImError());
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return done(ImError::make(ImError::NotLoggedIn));
  auto checkFile = [m, done]() {
    ImMessageBody nb = m->firstBody();
    const QFileInfo info(nb.localFile);
    if (!info.isFile() || !info.isReadable()) return done(ImError::make(ImError::InvalidArgument));
    nb.fileBytes = info.size();
    if (nb.fileBytes > kMaxAttachmentBytes) return done(ImError::make(ImError::TooLarge));
    m->setBody(0, nb);
    done(ImError());
  };
  if (b.bodyKind != ImBodyType::Image || b.pendingImage.isNull()) return checkFile();
  // Coding a camera-sized picture takes a tenth of a second or more: off this
  // thread, so a batch of album pictures shows its rows at once. One picture
  // at a time: a batch coded on every core starves this thread of its share.
  // The job holds copies only; its answer is dropped when the service is gone.
  const QString file = QDir(s->attachmentDirectory()).filePath(m->msgId() + QStringLiteral(".jpg"));
  const int quality = int(qBound(0.0, b.jpegQuality, 1.0) * 100);
  QPointer<ImChatService> self(this);
  imAttachmentQueue().async([self, msg = m, done, checkFile, file, image = b.pendingImage, quality]() mutable {
    const bool written = imAttachmentWriteJpeg(image, file, quality);
    image = QImage();
    // Everything that belongs to the service's thread moves on with the answer,
    // so none of it is destroyed here.
    Dispatch::mainAsync([self, m = std::move(msg), done = std::move(done), checkFile = std::move(checkFile), file,
                         written]() {
      if (!self) return;
      if (!written) return done(ImError::make(ImError::StoreFailed));
      ImMessageBody nb = m->firstBody();
      nb.localFile = file;
      nb.pendingImage = QImage();
      m->setBody(0, nb);
      checkFile();
    });
  });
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
    // Under way until the reply goes with its connection (UnderWay).
    connect(r, &QNetworkReply::finished, this, [r, file, done, hold = UnderWay::Hold(UnderWay::Kind::Messaging)]() {
      r->deleteLater();
      const QJsonObject answer = QJsonDocument::fromJson(r->readAll()).object();
      const QString url = answer.value(QStringLiteral("url")).toString();
      if (r->error() != QNetworkReply::NoError || !imAttachmentWebUrl(url)) {
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return done({}, imAttachmentUploadRefusal(status, answer.value(QStringLiteral("error")).toString()));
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
  connect(r, &QNetworkReply::finished, this, [r, target, finish, hold = UnderWay::Hold(UnderWay::Kind::Messaging)]() {
    r->deleteLater();
    if (r->error() != QNetworkReply::NoError) return finish({}, ImError::make(ImError::TransferFailed));
    if (!PrivateFiles::writeAtomically(target, r->readAll())) return finish({}, ImError::make(ImError::StoreFailed));
    finish(target, ImError());
  });
}
