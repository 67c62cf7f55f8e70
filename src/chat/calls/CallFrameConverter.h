#pragma once
// Camera frames for the call: NV12 (luma, interleaved chroma pairs) to planar
// 4:2:0, and the quarter turn clockwise of a planar frame. Both write into
// buffers the caller keeps, so a frame costs no allocation.
#include <QtGlobal>

namespace CallFrameConverter {

// width x height x 3 / 2
inline qsizetype planarBytes(int width, int height) { return qsizetype(width) * height * 3 / 2; }

// Luma rows packed at the start of `out`, then the first chroma plane (the
// even bytes of each pair) at width x height, the second (the odd bytes) at
// width x height x 5 / 4.
void nv12ToPlanar(const uchar *luma, int lumaStride, const uchar *chroma, int chromaStride, int width, int height,
                  uchar *out);
// out is height wide and width tall; the planes keep their order and offsets.
void turnPlanarClockwise(const uchar *in, int width, int height, uchar *out);

}  // namespace CallFrameConverter
