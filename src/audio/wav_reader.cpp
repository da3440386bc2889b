#include "audio/wav_reader.h"

#include <cstring>

namespace klyra {

namespace {

// Messages of the reader. The first eight are the ones hosts know; the last
// three refuse format records that would make bytes per sample 0 or that lie
// partly beyond the end of the file.
constexpr const char* kCannotOpen = "Could not open wav-file!";
constexpr const char* kFormatMismatch = "WAV-file format mismatch!";
constexpr const char* kInvalidChunk = "Wav-file invalid chunk format";
constexpr const char* kNoFormatChunk = "Wav-file no format chunk found!";
constexpr const char* kNoDataChunk = "Wav-file no data chunk found!";
constexpr const char* kUnsupportedBytes = "Wav-file unsupported bytes per sample";
constexpr const char* kMuLawBytes = "Wav-file format mismatch (ulaw with bytes per sample != 1)";
constexpr const char* kUnsupportedCode = "Wav-file unsupported compression code";
constexpr const char* kFormatCutShort = "Wav-file format chunk cut short";
constexpr const char* kNoChannels = "Wav-file channel count is 0";
constexpr const char* kAlignmentTooSmall = "Wav-file block alignment below channel count";

// The part of the format chunk the reader uses: tag, channels, rate, byte
// rate, block alignment, bits per sample.
constexpr size_t kFormatRecordSize = 16;

struct ChunkHeader {
  char id[4];
  uint32_t size;
  uint64_t dataPosition;
};

// One-byte sample codes to 16-bit signed samples. Unsigned 8-bit PCM: 128 is
// silence, -32768..32512 out.
int16_t ExpandPcm8(uint8_t code) { return static_cast<int16_t>((code - 128) * 256); }

// ITU-T G.711 mu-law: -32124..32124 out.
int16_t ExpandMuLaw(uint8_t code) {
  // Offset of each segment: (33 << exponent) - 33, scaled by 4.
  static constexpr int kSegmentBase[8] = {0, 132, 396, 924, 1980, 4092, 8316, 16764};
  const unsigned inverted = static_cast<uint8_t>(~code);
  const unsigned exponent = (inverted >> 4) & 0x07;
  const unsigned mantissa = inverted & 0x0F;
  const int magnitude = static_cast<int>(mantissa << (exponent + 3)) + kSegmentBase[exponent];
  return static_cast<int16_t>((inverted & 0x80) != 0 ? -magnitude : magnitude);
}

uint16_t ReadLe16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t ReadLe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Reads the next chunk header, first stepping over a pad byte when the cursor
// is odd. False when fewer than 4 identifier bytes remain (the walk's end).
bool ReadChunkHeader(platform::ReadOnlyFile& file, ChunkHeader& header) {
  if (file.Position() % 2 != 0) file.Seek(file.Position() + 1);
  if (file.Read(header.id, sizeof(header.id)) < sizeof(header.id)) return false;
  uint8_t size[4];
  if (file.Read(size, sizeof(size)) < sizeof(size)) throw WavReaderException(kInvalidChunk);
  header.size = ReadLe32(size);
  header.dataPosition = file.Position();
  return true;
}

}  // namespace

WavReader::WavReader(const char* path, WavFormatInfo& info) {
  if (!file_.Open(path)) throw WavReaderException(kCannotOpen);

  ChunkHeader riff;
  char form[4];
  if (!ReadChunkHeader(file_, riff) || std::memcmp(riff.id, "RIFF", 4) != 0 ||
      file_.Read(form, sizeof(form)) < sizeof(form) || std::memcmp(form, "WAVE", 4) != 0) {
    throw WavReaderException(kFormatMismatch);
  }

  // Walk every chunk to the end of the file; the last format chunk and the
  // last data chunk win. Positions are 64-bit, so a size of 2^31 or more
  // moves the cursor forward (possibly past the end, which ends the walk) and
  // never wraps back.
  bool haveFormat = false;
  bool haveData = false;
  ChunkHeader format{};
  ChunkHeader data{};
  ChunkHeader chunk;
  while (ReadChunkHeader(file_, chunk)) {
    if (std::memcmp(chunk.id, "fmt", 3) == 0) {
      format = chunk;
      haveFormat = true;
    } else if (std::memcmp(chunk.id, "data", 4) == 0) {
      data = chunk;
      haveData = true;
    }
    file_.Seek(chunk.dataPosition + chunk.size);
  }
  if (!haveFormat) throw WavReaderException(kNoFormatChunk);

  uint8_t record[kFormatRecordSize];
  file_.Seek(format.dataPosition);
  if (file_.Read(record, sizeof(record)) < sizeof(record)) {
    throw WavReaderException(kFormatCutShort);
  }
  if (!haveData) throw WavReaderException(kNoDataChunk);

  formatTag_ = ReadLe16(record);
  const uint16_t channels = ReadLe16(record + 2);
  const uint32_t sampleRate = ReadLe32(record + 4);
  const uint16_t blockAlignment = ReadLe16(record + 12);
  const uint16_t bitsPerSample = ReadLe16(record + 14);
  if (channels == 0) throw WavReaderException(kNoChannels);
  if (blockAlignment < channels) throw WavReaderException(kAlignmentTooSmall);

  bytesPerSample_ = blockAlignment / channels;
  totalSamples_ = data.size / bytesPerSample_;
  file_.Seek(data.dataPosition);
  info.channels = channels;
  info.sampleRate = sampleRate;
  info.bitsPerSample = bitsPerSample;
}

void WavReader::SkipSamples(uint64_t count) {
  // Saturates instead of wrapping: any skip that large lands past the end.
  const uint64_t position = file_.Position();
  const uint64_t room = (UINT64_MAX - position) / bytesPerSample_;
  file_.Seek(count > room ? UINT64_MAX : position + count * bytesPerSample_);
}

uint32_t WavReader::ReadSamples(int16_t* buffer, uint32_t count) {
  const uint32_t bytesPerSample = bytesPerSample_;
  if (formatTag_ == kFormatPcm) {
    if (bytesPerSample == 2) {
      // Little-endian storage read as it stands (the SDK's hosts are
      // little-endian).
      return static_cast<uint32_t>(file_.Read(buffer, size_t{count} * 2) / 2);
    }
    if (bytesPerSample != 1) throw WavReaderException(kUnsupportedBytes);
  } else if (formatTag_ == kFormatMuLaw) {
    if (bytesPerSample != 1) throw WavReaderException(kMuLawBytes);
  } else {
    throw WavReaderException(kUnsupportedCode);
  }

  // One byte per sample: the bytes land in the upper half of the caller's
  // buffer and expand in place in ascending order; output i (bytes 2i, 2i+1)
  // never reaches input byte count + i before it has been read.
  uint8_t* codes = reinterpret_cast<uint8_t*>(buffer) + count;
  const uint32_t got = static_cast<uint32_t>(file_.Read(codes, count));
  if (formatTag_ == kFormatPcm) {
    for (uint32_t i = 0; i < got; ++i) buffer[i] = ExpandPcm8(codes[i]);
  } else {
    for (uint32_t i = 0; i < got; ++i) buffer[i] = ExpandMuLaw(codes[i]);
  }
  return got;
}

}  // namespace klyra
