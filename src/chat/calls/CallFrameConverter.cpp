/*
 * Repacks camera frames into tightly packed planar 4:2:0 and turns them a quarter clockwise, plane
 * by plane. The plane offsets hold for even widths and heights.
 */
#include "CallFrameConverter.h"

#include <cstring>

namespace CallFrameConverter {

void nv12ToPlanar(const uchar *luma, int lumaStride, const uchar *chroma, int chromaStride, int width, int height,
                  uchar *out) {
  // Copied row by row because a source row may be longer than the picture is wide.
  for (int row = 0; row < height; ++row)
    std::memcpy(out + qsizetype(row) * width, luma + qsizetype(row) * lumaStride, size_t(width));
  uchar *first = out + qsizetype(width) * height;
  // For 4 x 4 the luma takes 16 bytes, so the chroma planes start at 16 and 20.
  uchar *second = out + qsizetype(width) * height * 5 / 4;
  const int w2 = width / 2;
  for (int row = 0; row < height / 2; ++row) {
    const uchar *pairs = chroma + qsizetype(row) * chromaStride;
    uchar *a = first + qsizetype(row) * w2;
    uchar *b = second + qsizetype(row) * w2;
    for (int k = 0; k < w2; ++k) {
      a[k] = pairs[2 * k];
      b[k] = pairs[2 * k + 1];
    }
  }
}

namespace {
// out[i * h + j] = in[(h - 1 - j) * w + i]
void callFrameTurnPlane(const uchar *in, int w, int h, uchar *out) {
  for (int i = 0; i < w; ++i) {
    uchar *o = out + qsizetype(i) * h;
    // Starts at the bottom pixel of the column and walks up: the rows "ab", "cd" become "ca",
    // "db". The output must not overlap the input.
    const uchar *column = in + qsizetype(h - 1) * w + i;
    for (int j = 0; j < h; ++j) o[j] = column[-qsizetype(j) * w];
  }
}
}  // namespace

void turnPlanarClockwise(const uchar *in, int width, int height, uchar *out) {
  const qsizetype lumaBytes = qsizetype(width) * height;
  callFrameTurnPlane(in, width, height, out);
  callFrameTurnPlane(in + lumaBytes, width / 2, height / 2, out + lumaBytes);
  callFrameTurnPlane(in + lumaBytes * 5 / 4, width / 2, height / 2, out + lumaBytes * 5 / 4);
}

}  // namespace CallFrameConverter
