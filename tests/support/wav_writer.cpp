/*
 * Assembles RIFF files in memory and writes them to disk. WavBuilder appends chunks to one byte
 * vector, with format records and sample data encoded by the free functions, and Bytes fills in
 * the RIFF size at the end. Chunk order and declared sizes are taken as given, so a test can build
 * unusual layouts. WriteWav is the short path for an ordinary file.
 */
#include "wav_writer.h"

#include <fstream>
#include <stdexcept>

namespace klyra::test {

namespace {

// Shifting byte by byte gives little-endian output on hosts of either byte order.
void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

uint16_t WavFormat::BlockAlignment() const {
  if (blockAlignment != 0) return blockAlignment;
  // Bits are rounded up to whole bytes: 2 channels of 12 bits give 2 * 2 = 4.
  return static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
}

std::vector<uint8_t> FormatRecord(const WavFormat& format, size_t extra) {
  std::vector<uint8_t> out;
  PutLe16(out, format.formatTag);
  PutLe16(out, format.channels);
  PutLe32(out, format.sampleRate);
  PutLe32(out, format.sampleRate * format.BlockAlignment());
  PutLe16(out, format.BlockAlignment());
  PutLe16(out, format.bitsPerSample);
  out.resize(out.size() + extra, 0);
  return out;
}

// Adds a bias, takes the top set bit as the exponent and the next four bits as the mantissa, then
// inverts the byte. 1000 becomes 1132, whose top bit 10 gives exponent 3 and mantissa 1, so 0x31
// is stored as 0xCE.
uint8_t EncodeMuLaw(int16_t sample) {
  constexpr int kBias = 132;
  constexpr int kClip = 32635;
  // Negating as int keeps -32768 from overflowing.
  int magnitude = sample < 0 ? -static_cast<int>(sample) : sample;
  const uint8_t sign = sample < 0 ? 0x80 : 0x00;
  // 32635 plus the bias is 32767, so bit 14 stays the highest possible bit.
  if (magnitude > kClip) magnitude = kClip;
  magnitude += kBias;
  int exponent = 7;
  for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::vector<uint8_t> EncodeSamples(const WavFormat& format, const std::vector<int16_t>& samples) {
  // Follows the block alignment rather than the bit depth, so an explicit alignment widens the
  // stored samples. channels must not be 0.
  const unsigned bytesPerSample = format.BlockAlignment() / format.channels;
  std::vector<uint8_t> out;
  for (int16_t sample : samples) {
    if (format.formatTag == 7) {
      out.push_back(EncodeMuLaw(sample));
    } else if (bytesPerSample == 1) {
      // 8-bit WAV samples are unsigned: -32768 gives 0, 0 gives 128 and 32767 gives 255.
      out.push_back(static_cast<uint8_t>((sample >> 8) + 128));
    } else {
      // Wider samples: the 16-bit value in the top bytes, zeros below.
      out.resize(out.size() + bytesPerSample - 2, 0);
      PutLe16(out, static_cast<uint16_t>(sample));
    }
  }
  return out;
}

WavBuilder::WavBuilder() {
  const char header[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  bytes_.assign(header, header + sizeof(header));
}

WavBuilder& WavBuilder::Chunk(const std::string& id, const std::vector<uint8_t>& data) {
  return ChunkDeclaring(id, static_cast<uint32_t>(data.size()), data);
}

WavBuilder& WavBuilder::ChunkDeclaring(const std::string& id, uint32_t declaredSize,
                                       const std::vector<uint8_t>& data) {
  if (id.size() != 4) throw std::invalid_argument("chunk id must have 4 bytes");
  bytes_.insert(bytes_.end(), id.begin(), id.end());
  PutLe32(bytes_, declaredSize);
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  // The padding follows the real data length, whatever size was declared: 3 data bytes make a
  // chunk of 12.
  if (data.size() % 2 != 0) bytes_.push_back(0);
  return *this;
}

WavBuilder& WavBuilder::Raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Patches a copy, so the builder can still take chunks afterwards. The size leaves out the first 8
// bytes: a 144-byte file stores 136.
std::vector<uint8_t> WavBuilder::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  const uint32_t body = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(body >> (8 * i));
  return out;
}

void WavBuilder::Save(const std::string& path) const { WriteBytes(path, Bytes()); }

void WriteWav(const std::string& path, const WavFormat& format,
              const std::vector<int16_t>& samples) {
  WavBuilder().Format(format).Data(format, samples).Save(path);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check covers both.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace klyra::test
