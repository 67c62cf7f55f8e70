/*
 * Encodes a made-up clip straight into a file through libavcodec and libavformat. write() sets up
 * streams and encoders, opens the file and writes the header, then alternates one picture with
 * enough sound to reach the same moment. Frames go through detail::drain, which moves finished
 * packets into the container, and a last drain with a null frame empties each encoder before the
 * trailer. A refusal once the container is allocated leaves the one-pass loop for the shared
 * cleanup, which removes the file.
 */
#pragma once
// Short videos written with the system's encoders, shaped like what a camera
// leaves behind: a moving picture and, on request, a tone. Header only; the
// programs that use it link the device layer, which brings libav.
#include <QFile>
#include <QString>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace TestVideos {

struct Recipe {
  double seconds = 2;
  int fps = 30;
  int width = 320;
  int height = 240;
  bool withAudio = true;
  bool withVideo = true;
  const char *videoCodec = "mpeg4";  // an encoder name of libavcodec
  int bitRate = 400000;
  bool grain = false;  // sensor noise, so the file is as large as a camera's
  const char *audioCodec = "aac";  // or "pcm_s16le", as some cameras write
};

namespace detail {
// Sends one frame, or null to begin the flush, then takes packets until the encoder wants more
// input (EAGAIN) or has finished (EOF); another code means failure. One frame may yield no packet
// or several.
inline bool drain(AVCodecContext *enc, AVStream *st, AVFormatContext *fmt, AVFrame *frame) {
  if (avcodec_send_frame(enc, frame) < 0) return false;
  AVPacket *pkt = av_packet_alloc();
  int rc;
  while ((rc = avcodec_receive_packet(enc, pkt)) >= 0) {
    // The muxer may have changed the stream's time base while writing the header, so encoder ticks
    // are converted: from 1/30 to 1/15360, pts 3 becomes 1536.
    av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
    pkt->stream_index = st->index;
    if (av_interleaved_write_frame(fmt, pkt) < 0) {
      av_packet_free(&pkt);
      return false;
    }
  }
  av_packet_free(&pkt);
  return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}
// One frame: a bar that moves, so every frame differs, and grain on request.
inline bool picture(AVFrame *vf, const Recipe &recipe, int i, quint32 &noise) {
  // The encoder may still hold a reference to the last picture's buffer; drawing over it could
  // alter a frame not yet encoded.
  if (av_frame_make_writable(vf) < 0) return false;
  for (int y = 0; y < recipe.height; ++y)
    for (int x = 0; x < recipe.width; ++x) {
      // The bar is 40 pixels wide and moves 4 to the left each frame, wrapping round: at width 320
      // it covers x 0 to 39 in frame 0, then 316 to 319 and 0 to 35 in frame 1.
      int v = ((x + i * 4) % recipe.width) < 40 ? 200 : 16 + (y % 64);
      // The top five bits add 0 to 31, so brightness peaks at 231 and still fits a byte.
      if (recipe.grain) v += int((noise = noise * 1664525u + 1013904223u) >> 27);
      vf->data[0][y * vf->linesize[0] + x] = uint8_t(v);
    }
  for (int y = 0; y < recipe.height / 2; ++y)
    for (int x = 0; x < recipe.width / 2; ++x) {
      vf->data[1][y * vf->linesize[1] + x] = 128;
      vf->data[2][y * vf->linesize[2] + x] = uint8_t(96 + i % 64);
    }
  vf->pts = i;
  return true;
}
}  // namespace detail

// Writes the video to path; the container follows the extension. False when
// an encoder or the writer refuses.
inline bool write(const QString &path, const Recipe &recipe = {}) {
  const QByteArray file = QFile::encodeName(path);
  AVFormatContext *fmt = nullptr;
  if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, file.constData()) < 0 || !fmt) return false;
  bool ok = false;
  AVCodecContext *venc = nullptr, *aenc = nullptr;
  AVFrame *vf = av_frame_alloc(), *af = av_frame_alloc();
  AVStream *vs = nullptr, *as = nullptr;
  do {
    const AVCodec *vcodec = avcodec_find_encoder_by_name(recipe.videoCodec);
    if (!vcodec) break;
    if (!recipe.withVideo) vcodec = nullptr;
    if (vcodec) vs = avformat_new_stream(fmt, nullptr);
    if (vcodec) {
      venc = avcodec_alloc_context3(vcodec);
      venc->width = recipe.width;
      venc->height = recipe.height;
      venc->time_base = AVRational{1, recipe.fps};
      venc->framerate = AVRational{recipe.fps, 1};
      venc->gop_size = recipe.fps;
      venc->pix_fmt = vcodec->pix_fmts ? vcodec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
      venc->bit_rate = recipe.bitRate;
      // Such containers keep codec settings in their own header; the flag works only if set before
      // avcodec_open2.
      if (fmt->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (QByteArray(recipe.videoCodec) == "libx264") av_opt_set(venc->priv_data, "preset", "ultrafast", 0);
      if (avcodec_open2(venc, vcodec, nullptr) < 0) break;
      avcodec_parameters_from_context(vs->codecpar, venc);
      vs->time_base = venc->time_base;
    }
    if (recipe.withAudio) {
      const AVCodec *acodec = avcodec_find_encoder_by_name(recipe.audioCodec);
      if (!acodec) break;
      as = avformat_new_stream(fmt, nullptr);
      aenc = avcodec_alloc_context3(acodec);
      aenc->sample_fmt = acodec->sample_fmts ? acodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
      aenc->sample_rate = 44100;
      av_channel_layout_default(&aenc->ch_layout, 1);
      aenc->bit_rate = 64000;
      aenc->time_base = AVRational{1, 44100};
      if (fmt->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (avcodec_open2(aenc, acodec, nullptr) < 0) break;
      avcodec_parameters_from_context(as->codecpar, aenc);
      as->time_base = aenc->time_base;
    }
    if (avio_open(&fmt->pb, file.constData(), AVIO_FLAG_WRITE) < 0) break;
    if (avformat_write_header(fmt, nullptr) < 0) break;

    if (venc) {
      vf->format = venc->pix_fmt;
      vf->width = recipe.width;
      vf->height = recipe.height;
      if (av_frame_get_buffer(vf, 0) < 0) break;
    }
    if (aenc) {
      af->format = aenc->sample_fmt;
      // AAC takes a fixed number of samples per frame; PCM reports 0 and accepts any length.
      af->nb_samples = aenc->frame_size > 0 ? aenc->frame_size : 1024;
      av_channel_layout_copy(&af->ch_layout, &aenc->ch_layout);
      af->sample_rate = aenc->sample_rate;
      if (av_frame_get_buffer(af, 0) < 0) break;
    }
    // 2 s at 30 fps gives 60 pictures and 88200 samples. Audio frames go out whole, so 1024-sample
    // frames end at 89088.
    const int frames = int(std::lround(recipe.seconds * recipe.fps));
    const qint64 samples = qint64(std::lround(recipe.seconds * 44100));
    // Samples sent so far, and the next audio pts. At 30 fps a picture lasts 1470 samples, so
    // 1024-sample frames go out twice with the first picture and once with the second.
    qint64 samplePos = 0;
    bool failed = false;
    quint32 noise = 12345;
    for (int i = 0; i < frames && !failed; ++i) {
      if (venc) failed |= !detail::picture(vf, recipe, i, noise) || !detail::drain(venc, vs, fmt, vf);
      // Audio up to the same moment.
      while (aenc && !failed && samplePos * recipe.fps < qint64(i + 1) * 44100 && samplePos < samples) {
        if (av_frame_make_writable(af) < 0) failed = true;
        for (int s = 0; s < af->nb_samples; ++s) {
          // Counting from samplePos keeps the wave unbroken across frames.
          const double v = 0.2 * std::sin(2 * M_PI * 440 * double(samplePos + s) / 44100);
          if (aenc->sample_fmt == AV_SAMPLE_FMT_S16) reinterpret_cast<int16_t *>(af->data[0])[s] = int16_t(v * 32767);
          else reinterpret_cast<float *>(af->data[0])[s] = float(v);
        }
        af->pts = samplePos;
        samplePos += af->nb_samples;
        failed |= !detail::drain(aenc, as, fmt, af);
      }
    }
    if (failed) break;
    if (venc && !detail::drain(venc, vs, fmt, nullptr)) break;
    if (aenc && !detail::drain(aenc, as, fmt, nullptr)) break;
    ok = av_write_trailer(fmt) >= 0;
  } while (false);
  av_frame_free(&vf);
  av_frame_free(&af);
  avcodec_free_context(&venc);
  avcodec_free_context(&aenc);
  // pb is null if the file was never opened; freeing the context would not close it.
  if (fmt->pb) avio_closep(&fmt->pb);
  avformat_free_context(fmt);
  if (!ok) QFile::remove(path);
  return ok;
}

}  // namespace TestVideos
