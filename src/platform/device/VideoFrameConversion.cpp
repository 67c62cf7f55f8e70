// NV12 to and from pictures, and packed NV12 frames; built into the program
// and into the multimedia module, whose cameras hand their frames on in NV12.
#include <QImage>
#include <algorithm>

#include "VideoCapture.h"

QByteArray videoCaptureNv12FromImage(const QImage &picture, int width, int height) {
  // An empty array is the answer to a null picture or to sides that are odd or below 2.
  if (picture.isNull() || width < 2 || height < 2 || width % 2 || height % 2) return {};
  // Fills the target and cuts the overhang evenly: 640 x 640 for 352 x 288 is scaled to 352 x 352
  // and loses 32 rows above and below.
  const QImage scaled = picture.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QImage img = scaled.copy((scaled.width() - width) / 2, (scaled.height() - height) / 2, width, height)
                         .convertToFormat(QImage::Format_RGB32);
  QByteArray out(qsizetype(width) * height * 3 / 2, Qt::Uninitialized);
  uchar *y = reinterpret_cast<uchar *>(out.data());
  uchar *uv = y + qsizetype(width) * height;
  for (int row = 0; row < height; ++row) {
    const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(row));
    for (int col = 0; col < width; ++col) {
      const int r = qRed(line[col]), g = qGreen(line[col]), b = qBlue(line[col]);
      // Fixed-point weights in 256ths, giving luma from 16 to 235: white is (220 * 255 + 128) >> 8
      // = 219, plus 16.
      y[qsizetype(row) * width + col] = uchar(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      // The top left pixel of each 2 x 2 block supplies the chroma for all four. As col is even,
      // it is also the pair's byte offset.
      if (row % 2 == 0 && col % 2 == 0) {
        uchar *pair = uv + qsizetype(row / 2) * width + col;
        pair[0] = uchar(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        pair[1] = uchar(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
      }
    }
  }
  return out;
}

QImage videoCaptureImageFromNv12(const uchar *luma, int lumaStride, const uchar *chroma, int chromaStride, int width,
                                 int height) {
  QImage out(width, height, QImage::Format_RGB32);
  for (int row = 0; row < height; ++row) {
    QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(row));
    const uchar *yRow = luma + qsizetype(row) * lumaStride;
    const uchar *uvRow = chroma + qsizetype(row / 2) * chromaStride;
    for (int col = 0; col < width; ++col) {
      // col & ~1 makes neighbours share a pair: columns 6 and 7 both read bytes 6 and 7. The
      // factor 298 / 256 stretches 16..235 back to 0..255.
      const int c = 298 * (yRow[col] - 16), u = uvRow[col & ~1] - 128, v = uvRow[(col & ~1) + 1] - 128;
      // Clamped because qRgb keeps just the low 8 bits, so 260 would turn into 4.
      line[col] = qRgb(std::clamp((c + 409 * v + 128) >> 8, 0, 255), std::clamp((c - 100 * u - 208 * v + 128) >> 8, 0, 255),
                       std::clamp((c + 516 * u + 128) >> 8, 0, 255));
    }
  }
  return out;
}

// Nothing is really locked; a frame without data reports failure, which the capture session counts
// as dropped.
bool PackedNv12::lock() { return data_ != nullptr; }
void PackedNv12::unlock() {}
int PackedNv12::width() const { return width_; }
int PackedNv12::height() const { return height_; }
const uchar *PackedNv12::baseAddressOfPlane(int plane) const {
  return plane == 0 ? data_ : data_ + qsizetype(width_) * height_;
}
// The same for both planes: a chroma row has width / 2 pairs of two bytes.
int PackedNv12::bytesPerRowOfPlane(int) const { return width_; }
