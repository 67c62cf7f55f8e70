#pragma once
// Part of the MPEG-4 export: re-encodes one stream the MPEG-4 container
// cannot carry as it is, pictures as H.264 (MPEG-4 part 2 where no H.264
// encoder is installed) and sound as AAC, and writes what comes out into its
// own stream of the output file.
#include <QString>
#include <memory>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

class VideoExportTranscoder {
 public:
  ~VideoExportTranscoder();
  VideoExportTranscoder(const VideoExportTranscoder &) = delete;
  VideoExportTranscoder &operator=(const VideoExportTranscoder &) = delete;

  // A decoder for stream `in` of `input` and an encoder for a new stream of
  // `output` (before its header is written); null with a reason when either
  // cannot be had.
  static std::unique_ptr<VideoExportTranscoder> create(AVFormatContext *input, AVStream *in, AVFormatContext *output,
                                                      QString *why);

  // Feeds one packet of the input stream, or null at its end (which flushes
  // everything). False with a reason when writing fails.
  bool feed(const AVPacket *packet, QString *why);
  // Packets written so far.
  long long written() const { return written_; }

 private:
  VideoExportTranscoder() = default;
  bool takeVideoFrame(QString *why);
  bool takeAudioFrame(QString *why);
  bool drainSound(bool final, QString *why);
  bool encode(AVFrame *frame, QString *why);

  AVCodecContext *dec_ = nullptr;
  AVCodecContext *enc_ = nullptr;
  AVFormatContext *out_ = nullptr;
  int outIndex_ = -1;
  bool video_ = false;
  int inTimeBaseNum_ = 0, inTimeBaseDen_ = 1;
  AVFrame *frame_ = nullptr;   // decoded
  AVFrame *scaled_ = nullptr;  // converted pictures
  AVPacket *packet_ = nullptr;
  SwsContext *sws_ = nullptr;
  SwrContext *swr_ = nullptr;
  AVAudioFifo *fifo_ = nullptr;
  long long nextPts_ = 0;
  bool ptsStarted_ = false;
  long long lastPts_ = -1;
  long long written_ = 0;
};
