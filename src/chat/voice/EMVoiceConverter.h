#pragma once
// Voice files: recordings are WAV (8 kHz, mono, 16-bit), messages travel as
// AMR-NB at 12.2 kbit/s. Synchronous; runs on the caller's thread.
#include <cstdio>
#include <QString>

// Frames written; 0 when no frame was converted or a write failed, and then
// no AMR is left. Only 1 channel of 16-bit samples is taken.
int wavFileToAmrFile(const char *wavPath, const char *amrPath, int channels, int bitsPerSample);
// Frames written; 0 on failure, and then no WAV is left.
int amrFileToWavFile(const char *amrPath, const char *wavPath);
// The 48-byte header for `frames` frames of 160 samples, at the current
// position; false when it could not be written.
bool writeWavHeader(std::FILE *file, int frames);

class EMVoiceConverter {
 public:
  EMVoiceConverter() = delete;
  // 0 when at least one frame was converted, 1 otherwise.
  static int amrToWav(const QString &amrPath, const QString &wavSavePath);
  static int wavToAmr(const QString &wavPath, const QString &amrSavePath);
  // 1 when the file starts with "#!AMR\n" / "ID3", else 0.
  static int isAMRFile(const QString &path);
  static int isMP3File(const QString &path);
};
