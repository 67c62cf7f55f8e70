// The call media reader: any binary frame from the host is either refused
// whole or read into a packet that codes back to the same bytes; an audio
// payload decodes to one 20 ms frame or to nothing.
#include "FuzzInput.h"
#include "ImCallMedia.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const std::optional<ImCallMedia::Packet> p = ImCallMedia::decode(bytes);
  if (!p) return 0;
  FUZZ_CHECK(ImCallMedia::encode(*p) == bytes);
  FUZZ_CHECK(ImCallMedia::callIdOf(bytes) == p->callId);
  if (p->kind == ImCallMedia::Kind::Audio) {
    static ImCallMedia::AmrDecoder decoder;
    const QVector<qint16> samples = decoder.decode(p->payload);
    FUZZ_CHECK(samples.isEmpty() || samples.size() == ImCallMedia::kSamplesPerFrame);
  }
  return 0;
}
