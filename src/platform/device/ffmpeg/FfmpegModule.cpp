// The FFmpeg part of the app, built as a module and loaded when a video is
// first exported or a sample clip first checked (FfmpegModule.h): FFmpeg and
// the ninety-odd libraries it needs cost every start a share of its time
// before main(), and most runs never touch a video.
#include <QFile>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "FfmpegModule.h"
#include "VideoExportTranscoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace {

void ffmpegQuiet() {
  // The library's own chatter stays off the console; callers log failures.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
}

QString videoExportErrorText(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return QString::fromLocal8Bit(buf);
}

struct VideoExportInput {
  AVFormatContext *ctx = nullptr;
  ~VideoExportInput() { avformat_close_input(&ctx); }
};

struct VideoExportOutput {
  AVFormatContext *ctx = nullptr;
  ~VideoExportOutput() {
    if (!ctx) return;
    if (ctx->pb) avio_closep(&ctx->pb);
    avformat_free_context(ctx);
  }
};

struct VideoExportPacket {
  AVPacket *pkt = av_packet_alloc();
  ~VideoExportPacket() { av_packet_free(&pkt); }
};

// Copies the video and audio streams of `source` into an MPEG-4 file at
// `target`; false with a reason when that cannot be done.
bool videoExportRemux(const QString &source, const QString &target, QString *why) {
  // Plain files only: a source that names a playlist or another protocol
  // must not make the export read anything else.
  AVDictionary *inOpts = nullptr;
  av_dict_set(&inOpts, "protocol_whitelist", "file", 0);
  VideoExportInput in;
  const QByteArray inUrl = "file:" + QFile::encodeName(source);
  int rc = avformat_open_input(&in.ctx, inUrl.constData(), nullptr, &inOpts);
  av_dict_free(&inOpts);
  if (rc < 0) return *why = QStringLiteral("cannot open: ") + videoExportErrorText(rc), false;
  if ((rc = avformat_find_stream_info(in.ctx, nullptr)) < 0)
    return *why = QStringLiteral("cannot read streams: ") + videoExportErrorText(rc), false;

  const AVOutputFormat *mp4 = av_guess_format("mp4", nullptr, nullptr);
  VideoExportOutput out;
  const QByteArray outUrl = "file:" + QFile::encodeName(target);
  if (!mp4 || avformat_alloc_output_context2(&out.ctx, mp4, nullptr, outUrl.constData()) < 0 || !out.ctx)
    return *why = QStringLiteral("no MPEG-4 writer"), false;

  // Each stream is copied as it is where MPEG-4 carries it, else converted.
  std::vector<int> streamMap(in.ctx->nb_streams, -1);
  std::vector<std::unique_ptr<VideoExportTranscoder>> converters(in.ctx->nb_streams);
  bool hasVideo = false;
  for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
    AVStream *s = in.ctx->streams[i];
    const AVMediaType type = s->codecpar->codec_type;
    // Cover pictures and data tracks are left behind.
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
    if (avformat_query_codec(mp4, s->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
      QString reason;
      converters[i] = VideoExportTranscoder::create(in.ctx, s, out.ctx, &reason);
      if (!converters[i])
        return *why = QStringLiteral("stream %1 (%2) does not fit MPEG-4 and cannot be converted: %3")
                          .arg(i)
                          .arg(QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id)), reason),
               false;
    } else {
      AVStream *o = avformat_new_stream(out.ctx, nullptr);
      if (!o || avcodec_parameters_copy(o->codecpar, s->codecpar) < 0)
        return *why = QStringLiteral("cannot add stream"), false;
      o->codecpar->codec_tag = 0;
      o->time_base = s->time_base;
      streamMap[i] = o->index;
    }
    hasVideo |= type == AVMEDIA_TYPE_VIDEO;
  }
  if (!hasVideo) return *why = QStringLiteral("no video stream"), false;

  if ((rc = avio_open(&out.ctx->pb, outUrl.constData(), AVIO_FLAG_WRITE)) < 0)
    return *why = QStringLiteral("cannot write: ") + videoExportErrorText(rc), false;
  AVDictionary *outOpts = nullptr;
  av_dict_set(&outOpts, "movflags", "+faststart", 0);
  rc = avformat_write_header(out.ctx, &outOpts);
  av_dict_free(&outOpts);
  if (rc < 0) return *why = QStringLiteral("cannot start: ") + videoExportErrorText(rc), false;

  VideoExportPacket packet;
  qint64 written = 0;
  while ((rc = av_read_frame(in.ctx, packet.pkt)) >= 0) {
    const int index = packet.pkt->stream_index;
    if (index >= 0 && index < int(converters.size()) && converters[index]) {
      const bool fed = converters[index]->feed(packet.pkt, why);
      av_packet_unref(packet.pkt);
      if (!fed) return false;
      continue;
    }
    if (index < 0 || index >= int(streamMap.size()) || streamMap[index] < 0) {
      av_packet_unref(packet.pkt);
      continue;
    }
    AVStream *o = out.ctx->streams[streamMap[index]];
    av_packet_rescale_ts(packet.pkt, in.ctx->streams[index]->time_base, o->time_base);
    packet.pkt->stream_index = o->index;
    packet.pkt->pos = -1;
    rc = av_interleaved_write_frame(out.ctx, packet.pkt);  // takes the packet's data
    if (rc < 0) return *why = QStringLiteral("cannot write a packet: ") + videoExportErrorText(rc), false;
    ++written;
  }
  if (rc != AVERROR_EOF) return *why = QStringLiteral("cannot read: ") + videoExportErrorText(rc), false;
  for (const auto &converter : converters) {
    if (!converter) continue;
    if (!converter->feed(nullptr, why)) return false;
    written += converter->written();
  }
  if (written == 0) return *why = QStringLiteral("nothing to export"), false;
  if ((rc = av_write_trailer(out.ctx)) < 0) return *why = QStringLiteral("cannot finish: ") + videoExportErrorText(rc), false;
  return true;
}

bool ffmpegRemux(const QString &source, const QString &target, QString *why) {
  ffmpegQuiet();
  return videoExportRemux(source, target, why);
}

bool ffmpegHasPictures(const QString &path) {
  ffmpegQuiet();
  AVFormatContext *format = nullptr;
  if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return false;
  const bool pictures = avformat_find_stream_info(format, nullptr) >= 0 &&
                        av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
  avformat_close_input(&format);
  return pictures;
}

const FfmpegModule::Functions kFfmpegFunctions{&ffmpegRemux, &ffmpegHasPictures};

}  // namespace

extern "C" Q_DECL_EXPORT const FfmpegModule::Functions *creditcircle_ffmpeg_functions() { return &kFfmpegFunctions; }
