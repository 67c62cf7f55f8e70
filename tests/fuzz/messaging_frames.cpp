// The messaging client's frame reader: any text from the host is either
// ignored, an event, or the reply of a waiting request, which then gets
// exactly one answer.
#include "FuzzInput.h"
#include "ImTransport.h"

#include <QJsonObject>

struct ImTransportFrameProbe {
  static void read(ImTransport &transport, const QString &text) { transport.handleText(text); }
  static void wait(ImTransport &transport, qint64 seq, int *answers) {
    ImTransport::Pending p;
    p.callback = [answers](const QJsonObject &, const ImError &) { ++*answers; };
    transport.pending_.insert(seq, std::move(p));
  }
  static qsizetype waiting(const ImTransport &transport) { return transport.pending_.size(); }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Declared before the transport: its end answers what still waits.
  int events = 0;
  int answers[3] = {0, 0, 0};
  ImTransport transport;
  transport.onEvent = [&events](const QJsonObject &frame) {
    FUZZ_CHECK(!frame.value(QStringLiteral("op")).toString().isEmpty());
    ++events;
  };
  for (int seq = 0; seq < 3; ++seq) ImTransportFrameProbe::wait(transport, seq, &answers[seq]);
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  // Each line is one frame, as each WebSocket text message would be.
  for (const QByteArray &frame : bytes.split('\n')) ImTransportFrameProbe::read(transport, QString::fromUtf8(frame));
  int answered = 0;
  for (int a : answers) {
    FUZZ_CHECK(a <= 1);
    answered += a;
  }
  FUZZ_CHECK(ImTransportFrameProbe::waiting(transport) == 3 - answered);
  return 0;
}
