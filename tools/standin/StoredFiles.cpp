#include "StoredFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "PictureValidators.h"
#include "StandinHttp.h"
#include "StandinReplySource.h"

namespace {

// The file as it was when its reply began. Each piece opens it again, so a
// reply waiting on its peer holds no descriptor; one found changed (another
// file at its name, or this one written since) gives no more.
class StoredFileSource final : public StandinReplySource {
 public:
  StoredFileSource(QByteArray path, const struct stat &st) : path_(std::move(path)), st_(st) {}

  bool read(uint64_t offset, size_t length, std::string &out) const override {
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now {};
    const bool ok = ::fstat(fd, &now) == 0 && same(now) && readAt(fd, offset, length, out);
    ::close(fd);
    return ok;
  }

  // Reads `length` bytes from `offset` of an open file; false at its end or an error.
  static bool readAt(int fd, uint64_t offset, size_t length, std::string &out) {
    const size_t start = out.size();
    out.resize(start + length);
    size_t got = 0;
    while (got < length) {
      const ssize_t n = ::pread(fd, out.data() + start + got, length - got, off_t(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        out.resize(start);
        return false;
      }
      got += size_t(n);
    }
    return true;
  }

 private:
  bool same(const struct stat &now) const {
    return now.st_dev == st_.st_dev && now.st_ino == st_.st_ino && now.st_size == st_.st_size &&
           now.st_mtim.tv_sec == st_.st_mtim.tv_sec && now.st_mtim.tv_nsec == st_.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == st_.st_ctim.tv_sec && now.st_ctim.tv_nsec == st_.st_ctim.tv_nsec;
  }

  const QByteArray path_;
  const struct stat st_;
};

// The validator of an open file's bytes, read a piece at a time; empty on an error.
std::string storedFileValidator(int fd, uint64_t size) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  std::string piece;
  for (uint64_t at = 0; at < size; at += piece.size()) {
    piece.clear();
    if (!StoredFileSource::readAt(fd, at, size_t(std::min<uint64_t>(size - at, StandinReplySource::kPieceBytes)), piece))
      return {};
    hash.addData(QByteArrayView(piece.data(), qsizetype(piece.size())));
  }
  return picturevalidators::validatorOf(hash.result());
}

}  // namespace

bool storedfiles::serve(const httplib::Request &req, httplib::Response &res, const QString &path,
                        const std::string &contentType) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  // A picture's validator only for a whole one (a range is answered 206),
  // as for a picture drawn in memory.
  const bool validated = size > 0 && req.ranges.empty() && picturevalidators::applies(req, contentType);
  const std::string etag = validated ? storedFileValidator(fd, size) : std::string();
  ::close(fd);
  if (validated) {
    if (etag.empty()) return false;
    if (picturevalidators::answer(req, res, etag)) return true;
  }
  if (size == 0) {
    res.set_content(std::string(), contentType);
    return true;
  }
  auto source = std::make_shared<const StoredFileSource>(name, st);
  res.set_content_provider(size_t(size), contentType,
                           [source](size_t offset, size_t length, httplib::DataSink &sink) {
                             // The host reads and sends the rest as the peer takes it.
                             if (StandinHttp::sendLater(source, offset, length)) return sink.write(nullptr, length);
                             std::string piece;
                             return source->read(offset, std::min(length, StandinReplySource::kPieceBytes), piece) &&
                                    sink.write(piece.data(), piece.size());
                           });
  return true;
}
