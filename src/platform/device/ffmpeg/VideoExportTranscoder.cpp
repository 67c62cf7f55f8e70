/*
 * Converts one stream for the export: packets are decoded, brought into the form the encoder
 * takes, encoded and written to the shared output file. create() adds the output stream, so it has
 * to run before the file's header is written; feed() then takes the packets in order and finally a
 * null one that flushes everything. Pictures are scaled and go straight to encode(), while sound
 * passes a resampler and a sample FIFO, because the encoder wants frames of a fixed size. Failures
 * leave a reason in *why, which must not be null.
 */
#include "VideoExportTranscoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
// Used when the source names no rate; three times this is the ceiling when it does.
constexpr int kTranscodeVideoBitRate = 4000000;
constexpr int kTranscodeAudioBitRate = 128000;

QString transcodeErrorText(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return QString::fromLocal8Bit(buf);
}

// The encoder's nearest supported sample rate to `rate`.
int transcodeSampleRate(const AVCodec *encoder, int rate) {
  // No list means the encoder does not restrict the rate; a list ends with 0. With 48000 and 44100
  // on offer, 47000 gives 48000.
  if (!encoder->supported_samplerates) return rate;
  int best = encoder->supported_samplerates[0];
  for (const int *r = encoder->supported_samplerates; *r; ++r)
    if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
  return best;
}
}  // namespace

VideoExportTranscoder::~VideoExportTranscoder() {
  // create() may drop a half-built object, so members can still be unset here. The output context
  // is borrowed and stays with the caller.
  avcodec_free_context(&dec_);
  avcodec_free_context(&enc_);
  av_frame_free(&frame_);
  av_frame_free(&scaled_);
  av_packet_free(&packet_);
  sws_freeContext(sws_);
  swr_free(&swr_);
  if (fifo_) av_audio_fifo_free(fifo_);
}

std::unique_ptr<VideoExportTranscoder> VideoExportTranscoder::create(AVFormatContext *input, AVStream *in,
                                                                     AVFormatContext *output, QString *why) {
  std::unique_ptr<VideoExportTranscoder> t(new VideoExportTranscoder);
  const AVCodecParameters *par = in->codecpar;
  t->video_ = par->codec_type == AVMEDIA_TYPE_VIDEO;
  t->inTimeBaseNum_ = in->time_base.num;
  t->inTimeBaseDen_ = in->time_base.den;
  const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder) return *why = QStringLiteral("no decoder"), nullptr;
  t->dec_ = avcodec_alloc_context3(decoder);
  if (!t->dec_ || avcodec_parameters_to_context(t->dec_, par) < 0) return *why = QStringLiteral("no decoder"), nullptr;
  // Gives the decoder the unit of the packet times, which it needs where it adjusts times itself.
  t->dec_->pkt_timebase = in->time_base;
  int rc = avcodec_open2(t->dec_, decoder, nullptr);
  if (rc < 0) return *why = QStringLiteral("cannot decode: ") + transcodeErrorText(rc), nullptr;

  const AVCodec *encoder = nullptr;
  if (t->video_) {
    // Not every FFmpeg build contains libx264; the fallback is FFmpeg's own MPEG-4 encoder.
    encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  } else {
    encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  }
  if (!encoder) return *why = QStringLiteral("no encoder"), nullptr;
  AVCodecContext *enc = t->enc_ = avcodec_alloc_context3(encoder);
  if (!enc) return *why = QStringLiteral("no encoder"), nullptr;
  if (t->video_) {
    if (t->dec_->width <= 0 || t->dec_->height <= 0) return *why = QStringLiteral("no picture size"), nullptr;
    // Even sizes, as 4:2:0 pictures need.
    enc->width = t->dec_->width & ~1;
    enc->height = t->dec_->height & ~1;
    enc->sample_aspect_ratio = t->dec_->sample_aspect_ratio;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // Times count milliseconds, so uneven frame spacing survives; at 25 frames a second they run
    // 0, 40, 80.
    enc->time_base = AVRational{1, 1000};
    enc->framerate = av_guess_frame_rate(input, in, nullptr);
    // A source at 20 Mbit/s is held to 12, one at 1.5 keeps its rate, and an unknown rate becomes
    // 4.
    enc->bit_rate = par->bit_rate > 0 ? std::min<int64_t>(par->bit_rate, 3 * kTranscodeVideoBitRate) : kTranscodeVideoBitRate;
    if (QByteArray(encoder->name) == "libx264") av_opt_set(enc->priv_data, "preset", "veryfast", 0);
  } else {
    if (t->dec_->sample_rate <= 0 || t->dec_->ch_layout.nb_channels <= 0)
      return *why = QStringLiteral("no sound format"), nullptr;
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = transcodeSampleRate(encoder, t->dec_->sample_rate);
    // At most stereo: the resampler mixes further channels down.
    av_channel_layout_default(&enc->ch_layout, std::min(t->dec_->ch_layout.nb_channels, 2));
    enc->bit_rate = kTranscodeAudioBitRate;
    // One tick is one sample, which lets drainSound() number frames by counting samples.
    enc->time_base = AVRational{1, enc->sample_rate};
  }
  // MPEG-4 files keep the codec's setup data in the file header, not in the packets; the flag
  // works only if set before the encoder is opened.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(enc, encoder, nullptr)) < 0)
    return *why = QStringLiteral("cannot encode: ") + transcodeErrorText(rc), nullptr;

  if (!t->video_) {
    // The decoder's layout may be unspecified; take the default for its count.
    AVChannelLayout inLayout;
    if (t->dec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&inLayout, t->dec_->ch_layout.nb_channels);
    else
      av_channel_layout_copy(&inLayout, &t->dec_->ch_layout);
    rc = swr_alloc_set_opts2(&t->swr_, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &inLayout,
                             t->dec_->sample_fmt, t->dec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (rc < 0 || swr_init(t->swr_) < 0) return *why = QStringLiteral("cannot convert sound"), nullptr;
    // frame_size is known only once the encoder is open. At 1024 samples a frame this starts with
    // room for 4096, and the FIFO grows when a write needs more.
    t->fifo_ = av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, std::max(enc->frame_size, 1024) * 4);
    if (!t->fifo_) return *why = QStringLiteral("out of memory"), nullptr;
  }

  AVStream *o = avformat_new_stream(output, nullptr);
  if (!o || avcodec_parameters_from_context(o->codecpar, enc) < 0) return *why = QStringLiteral("cannot add stream"), nullptr;
  // Only a wish: writing the header may choose another time base, so encode() converts to whatever
  // the stream has by then.
  o->time_base = enc->time_base;
  t->out_ = output;
  t->outIndex_ = o->index;
  t->frame_ = av_frame_alloc();
  t->packet_ = av_packet_alloc();
  if (!t->frame_ || !t->packet_) return *why = QStringLiteral("out of memory"), nullptr;
  return t;
}

bool VideoExportTranscoder::feed(const AVPacket *packet, QString *why) {
  // A null packet tells the decoder to hand out what it still holds. As each call reads frames
  // until none is left, the decoder has room for the next packet.
  int rc = avcodec_send_packet(dec_, packet);
  // A damaged packet costs its pictures or sound, not the whole export.
  if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
    return *why = QStringLiteral("cannot decode: ") + transcodeErrorText(rc), false;
  while ((rc = avcodec_receive_frame(dec_, frame_)) >= 0) {
    const bool ok = video_ ? takeVideoFrame(why) : takeAudioFrame(why);
    av_frame_unref(frame_);
    if (!ok) return false;
  }
  // EAGAIN is the normal end: the decoder wants another packet.
  if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
    return *why = QStringLiteral("cannot decode: ") + transcodeErrorText(rc), false;
  if (packet) return true;
  // The end: what the converters and the encoder still hold.
  if (!video_ && !drainSound(true, why)) return false;
  // Must follow the remaining sound, since an encoder takes no more frames once it has been
  // flushed.
  return encode(nullptr, why);
}

bool VideoExportTranscoder::takeVideoFrame(QString *why) {
  // The context is kept while size and format stay the same and rebuilt when they change, so a
  // source that switches resolution still fits the encoder's fixed size.
  sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height, AVPixelFormat(frame_->format), enc_->width,
                              enc_->height, enc_->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return *why = QStringLiteral("cannot convert pictures"), false;
  if (!scaled_) {
    scaled_ = av_frame_alloc();
    if (!scaled_) return *why = QStringLiteral("out of memory"), false;
    scaled_->format = enc_->pix_fmt;
    scaled_->width = enc_->width;
    scaled_->height = enc_->height;
    if (av_frame_get_buffer(scaled_, 0) < 0) return *why = QStringLiteral("out of memory"), false;
  }
  // The encoder may still refer to the previous picture; this moves to a fresh buffer then, rather
  // than painting over it.
  if (av_frame_make_writable(scaled_) < 0) return *why = QStringLiteral("out of memory"), false;
  sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, scaled_->data, scaled_->linesize);
  long long pts = frame_->best_effort_timestamp;
  // In a 1/90000 time base 3600 becomes 40. If the next frame repeats that time it gets 41, as the
  // encoder needs rising times.
  pts = pts == AV_NOPTS_VALUE ? lastPts_ + 1
                              : av_rescale_q(pts, AVRational{inTimeBaseNum_, inTimeBaseDen_}, enc_->time_base);
  // Times only go forward, whatever the source says.
  if (pts <= lastPts_) pts = lastPts_ + 1;
  lastPts_ = pts;
  scaled_->pts = pts;
  return encode(scaled_, why);
}

bool VideoExportTranscoder::takeAudioFrame(QString *why) {
  // Only the first frame's time is read; from there the clock advances by samples sent. A start at
  // 0.5 s and 48000 Hz is 24000.
  if (!ptsStarted_) {
    ptsStarted_ = true;
    const long long first = frame_->best_effort_timestamp;
    nextPts_ = first == AV_NOPTS_VALUE
                   ? 0
                   : av_rescale_q(first, AVRational{inTimeBaseNum_, inTimeBaseDen_}, enc_->time_base);
  }
  // An upper bound that includes samples the resampler holds back; the number really produced is
  // n. The allocation asks for at least 1 because a size of 0 is refused.
  const int room = swr_get_out_samples(swr_, frame_->nb_samples);
  if (room < 0) return *why = QStringLiteral("cannot convert sound"), false;
  uint8_t **buffer = nullptr;
  if (av_samples_alloc_array_and_samples(&buffer, nullptr, enc_->ch_layout.nb_channels, std::max(room, 1),
                                         enc_->sample_fmt, 0) < 0)
    return *why = QStringLiteral("out of memory"), false;
  const int n = swr_convert(swr_, buffer, room, const_cast<const uint8_t **>(frame_->extended_data), frame_->nb_samples);
  const bool stored = n < 0 ? false : av_audio_fifo_write(fifo_, reinterpret_cast<void **>(buffer), n) == n;
  // One block holds the samples of all channels, with its address in buffer[0], so it goes before
  // the pointer array.
  av_freep(&buffer[0]);
  av_freep(&buffer);
  if (!stored) return *why = QStringLiteral("cannot convert sound"), false;
  return drainSound(false, why);
}

bool VideoExportTranscoder::drainSound(bool final, QString *why) {
  if (final && swr_) {
    // The resampler's tail.
    const int room = swr_get_out_samples(swr_, 0);
    if (room > 0) {
      uint8_t **buffer = nullptr;
      if (av_samples_alloc_array_and_samples(&buffer, nullptr, enc_->ch_layout.nb_channels, room, enc_->sample_fmt, 0) >= 0) {
        // Null input makes the resampler give up its remaining samples.
        const int n = swr_convert(swr_, buffer, room, nullptr, 0);
        if (n > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void **>(buffer), n);
        av_freep(&buffer[0]);
        av_freep(&buffer);
      }
    }
  }
  const int frameSize = enc_->frame_size > 0 ? enc_->frame_size : 1024;
  // Whole frames only until the end: of 2500 samples at 1024 a frame two frames go out and 452
  // wait, to be sent as a short last frame when final is set.
  while (av_audio_fifo_size(fifo_) >= frameSize || (final && av_audio_fifo_size(fifo_) > 0)) {
    const int n = std::min(av_audio_fifo_size(fifo_), frameSize);
    AVFrame *f = av_frame_alloc();
    if (!f) return *why = QStringLiteral("out of memory"), false;
    f->nb_samples = n;
    f->format = enc_->sample_fmt;
    f->sample_rate = enc_->sample_rate;
    av_channel_layout_copy(&f->ch_layout, &enc_->ch_layout);
    bool ok = av_frame_get_buffer(f, 0) >= 0 && av_audio_fifo_read(fifo_, reinterpret_cast<void **>(f->data), n) == n;
    if (ok) {
      f->pts = nextPts_;
      // Advances by samples, so full frames start at 0, 1024, 2048 when the sound starts at 0.
      nextPts_ += n;
      ok = encode(f, why);
    } else {
      *why = QStringLiteral("cannot convert sound");
    }
    av_frame_free(&f);
    if (!ok) return false;
  }
  return true;
}

bool VideoExportTranscoder::encode(AVFrame *frame, QString *why) {
  // A null frame starts the flush; EOF in reply means it was flushed before and is no failure.
  int rc = avcodec_send_frame(enc_, frame);
  if (rc < 0 && !(frame == nullptr && rc == AVERROR_EOF))
    return *why = QStringLiteral("cannot encode: ") + transcodeErrorText(rc), false;
  // An encoder may hold frames back, so one frame in can bring no packet or several.
  while ((rc = avcodec_receive_packet(enc_, packet_)) >= 0) {
    av_packet_rescale_ts(packet_, enc_->time_base, out_->streams[outIndex_]->time_base);
    packet_->stream_index = outIndex_;
    // Takes over the packet's data and leaves packet_ blank for the next round.
    rc = av_interleaved_write_frame(out_, packet_);
    if (rc < 0) return *why = QStringLiteral("cannot write a packet: ") + transcodeErrorText(rc), false;
    // The export adds this up over its converters and fails when nothing was written.
    ++written_;
  }
  if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
    return *why = QStringLiteral("cannot encode: ") + transcodeErrorText(rc), false;
  return true;
}
