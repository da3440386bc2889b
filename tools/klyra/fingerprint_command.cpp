#include "fingerprint_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/excerpt.h"
#include "audio/wav_reader.h"
#include "fingerprint/fingerprint_extractor.h"
#include "fingerprint/sample_scaling.h"
#include "protocol/base64.h"

namespace klyra::cli {

namespace {

// Frames read per block with --whole: memory stays bounded whatever the
// file's length.
constexpr uint32_t kFramesPerBlock = 1 << 15;

// Writes fingerprint rows as they are produced: hex and raw as soon as they
// exist, base64 at the end (it encodes the whole fingerprint in one text).
class RowPrinter {
 public:
  explicit RowPrinter(const std::string& format) : format_(format) {}

  // Prints the rows added since the last call.
  void PrintNew(FingerprintExtractor& extractor) {
    int32_t size = 0;
    const uint8_t* bytes = extractor.GetFingerprint(size);
    if (format_ == "raw") {
      std::fwrite(bytes + printed_, 1, static_cast<size_t>(size) - printed_, stdout);
    } else if (format_ == "hex") {
      static const char kDigits[] = "0123456789abcdef";
      const size_t row = FingerprintExtractor::kBytesPerRow;
      std::string text;
      text.reserve((static_cast<size_t>(size) - printed_) / row * (2 * row + 1));
      for (size_t at = printed_; at + row <= static_cast<size_t>(size); at += row) {
        for (size_t b = 0; b < row; ++b) {
          text += kDigits[bytes[at + b] >> 4];
          text += kDigits[bytes[at + b] & 0x0F];
        }
        text += '\n';
      }
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
      return;
    }
    printed_ = static_cast<size_t>(size);
  }

  void Finish(FingerprintExtractor& extractor) {
    PrintNew(extractor);
    if (format_ != "base64") return;
    int32_t size = 0;
    const uint8_t* bytes = extractor.GetFingerprint(size);
    std::printf("%s\n", Base64Encode(bytes, static_cast<size_t>(size)).c_str());
  }

 private:
  const std::string& format_;
  size_t printed_ = 0;
};

const char* FormatName(uint16_t tag) {
  switch (tag) {
    case WavReader::kFormatPcm:
      return "PCM";
    case WavReader::kFormatMuLaw:
      return "mu-law";
    default:
      return "unsupported";
  }
}

void PrintFormat(const WavReader& reader, const WavFormatInfo& info) {
  std::printf("rate: %u Hz\nchannels: %d\nbits per sample: %d\nformat: %s (tag %u)\n",
              info.sampleRate, info.channels, info.bitsPerSample, FormatName(reader.FormatTag()),
              reader.FormatTag());
}

void PrintExcerpt(uint64_t songSeconds, uint64_t offsetSeconds, uint64_t samples) {
  std::printf("song length: %llu s\nexcerpt offset: %llu s\nexcerpt samples: %llu\n",
              static_cast<unsigned long long>(songSeconds),
              static_cast<unsigned long long>(offsetSeconds),
              static_cast<unsigned long long>(samples));
}

int Fail(const char* message) {
  std::fprintf(stderr, "klyra: %s\n", message);
  return 1;
}

// The excerpt that IdentifyAudioFile sends.
int FingerprintExcerpt(WavReader& reader, const WavFormatInfo& info, bool infoOnly,
                       RowPrinter& printer) {
  Excerpt excerpt;
  const ExcerptStatus status = ReadExcerpt(reader, info, excerpt);
  if (status != ExcerptStatus::kOk) return Fail(ExcerptMessage(status));
  if (infoOnly) {
    PrintExcerpt(excerpt.songSeconds, excerpt.startSeconds, excerpt.samples.size());
    return 0;
  }
  std::vector<float> scaled(excerpt.samples.size());
  ScaleSamples(excerpt.samples.data(), scaled.size(), scaled.data());
  FingerprintExtractor extractor(info.sampleRate);
  extractor.AddSamples(scaled.data(), static_cast<int32_t>(scaled.size()));
  printer.Finish(extractor);
  return 0;
}

// Every sample of the first channel, in blocks, up to the data chunk's end
// (or the file's, when the chunk claims more than the file holds).
int FingerprintWhole(WavReader& reader, const WavFormatInfo& info, bool infoOnly,
                     RowPrinter& printer) {
  if (!FingerprintExtractor::SupportsRate(info.sampleRate)) {
    return Fail(ExcerptMessage(ExcerptStatus::kUnsupportedRate));
  }
  const uint32_t channels = static_cast<uint32_t>(info.channels);
  const uint64_t frames = reader.TotalSamples() / channels;
  if (infoOnly) {
    PrintExcerpt(frames / info.sampleRate, 0, frames);
    return 0;
  }
  FingerprintExtractor extractor(info.sampleRate);
  std::vector<int16_t> block(size_t{kFramesPerBlock} * channels);
  std::vector<float> scaled(kFramesPerBlock);
  for (uint64_t left = frames; left > 0;) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(left, kFramesPerBlock));
    const uint32_t got = reader.ReadSamples(block.data(), want * channels) / channels;
    ScaleFirstChannel(block.data(), got, channels, scaled.data());
    extractor.AddSamples(scaled.data(), static_cast<int32_t>(got));
    printer.PrintNew(extractor);
    if (got < want) break;
    left -= got;
  }
  printer.Finish(extractor);
  return 0;
}

}  // namespace

FingerprintCommand::FingerprintCommand(CLI::App& parent)
    : command_(parent.add_subcommand(
          "fingerprint", "Print the fingerprint of a WAV file's identification excerpt")) {
  command_->add_option("FILE", file_, "WAV file (PCM 8/16-bit or mu-law)")->required();
  command_->add_flag("--whole", whole_, "Fingerprint every sample of the first channel");
  command_->add_option("--format", format_, "Output: hex (one line per frame), base64 or raw")
      ->check(CLI::IsMember({"hex", "base64", "raw"}))
      ->capture_default_str();
  command_->add_flag("--info", info_,
                     "Print rate, channels, bits, format, song length and the excerpt instead");
}

bool FingerprintCommand::Chosen() const { return command_->parsed(); }

int FingerprintCommand::Run() {
  try {
    WavFormatInfo info{};
    WavReader reader(file_.c_str(), info);
    if (info_) PrintFormat(reader, info);
    RowPrinter printer(format_);
    const int status = whole_ ? FingerprintWhole(reader, info, info_, printer)
                              : FingerprintExcerpt(reader, info, info_, printer);
    std::fflush(stdout);
    return status;
  } catch (const WavReaderException& e) {
    return Fail(e.what());
  }
}

}  // namespace klyra::cli
