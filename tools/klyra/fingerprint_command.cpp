/*
 * Computes fingerprints in the tool itself, without a session, and prints them as hex rows,
 * base64, raw bytes or JSON. Run expands the inputs and sends a lone file (without --jsonl)
 * straight through FingerprintOne, while other runs go through workers into a BatchReport.
 * FingerprintOne picks one of three readers, SdkExcerpt, DecodedExcerpt or Whole, and fills the
 * JSON document from the Print it gets before Text renders it. The readers refuse a file by
 * throwing, which FingerprintOne turns into a failed outcome.
 */
#include "fingerprint_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "audio/excerpt.h"
#include "audio/wav_reader.h"
#include "batch_report.h"
#include "fingerprint/fingerprint_extractor.h"
#include "fingerprint/sample_scaling.h"
#include "option_values.h"
#include "output_streams.h"
#include "protocol/base64.h"
#include "sound_excerpt.h"
#include "sound_file.h"
#include "worker_pool.h"

namespace klyra::cli {

namespace {

using Json = nlohmann::ordered_json;

// Frames read per block with --whole: memory stays bounded whatever the
// file's length.
constexpr uint32_t kFramesPerBlock = 1 << 15;

// Works in whole rows and drops a trailing part row. Each byte becomes two digits, high half first
// (0x3f gives "3f"), and each row ends in a newline.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const size_t row = FingerprintExtractor::kBytesPerRow;
  std::string text;
  text.reserve(size / row * (2 * row + 1));
  for (size_t at = 0; at + row <= size; at += row) {
    for (size_t b = 0; b < row; ++b) {
      text += kDigits[bytes[at + b] >> 4];
      text += kDigits[bytes[at + b] & 0x0F];
    }
    text += '\n';
  }
  return text;
}

// Copies the fingerprint out, because the callers' extractor is a local that ends before the bytes
// are used.
std::vector<uint8_t> Bytes(FingerprintExtractor& extractor) {
  int32_t size = 0;
  const uint8_t* bytes = extractor.GetFingerprint(size);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// scaled: room the caller keeps from block to block.
void AddMono(FingerprintExtractor& extractor, const std::vector<int16_t>& samples,
             std::vector<float>& scaled) {
  // Shrinking or refilling a vector keeps its capacity, so blocks no longer than an earlier one
  // allocate nothing.
  scaled.resize(samples.size());
  ScaleSamples(samples.data(), scaled.size(), scaled.data());
  extractor.AddSamples(scaled.data(), static_cast<int32_t>(scaled.size()));
}

// What one file gives: its format, the excerpt's placement and the
// fingerprint.
struct Print {
  uint64_t songSeconds = 0, offsetSeconds = 0, samples = 0;
  // Stays empty with --info, and when a RowStream has already written the rows.
  std::vector<uint8_t> bytes;
  uint32_t rate = 0, channels = 0;
  std::string format;
};

// Print's format fields from a file libsndfile opened.
Print Placed(const SoundFile& file, uint64_t songSeconds, uint64_t offsetSeconds,
             uint64_t samples) {
  // The values are positional and must follow the order of Print's fields; the empty braces are
  // bytes, filled later.
  return {songSeconds,       offsetSeconds,   samples,          {},
          file.SampleRate(), file.Channels(), file.FormatName()};
}

// The excerpt as IdentifyAudioFile reads it: the SDK's own WAV reader, which
// also takes layouts libsndfile refuses.
Print SdkExcerpt(const std::string& path, bool infoOnly) {
  WavFormatInfo info{};
  WavReader reader(path.c_str(), info);
  Excerpt excerpt;
  const ExcerptStatus status = ReadExcerpt(reader, info, excerpt);
  if (status != ExcerptStatus::kOk) {
    // Counts samples over all channels: 44100 Hz stereo gives 88200 per second, so 882000 samples
    // make 10 s. The product is taken in 64 bits, and a zero rate or channel count reports 0 s
    // instead of dividing by zero.
    const uint64_t perSecond = uint64_t{info.sampleRate} * static_cast<uint32_t>(info.channels);
    throw AudioFileError(
        path + ": " +
        ExcerptRefusal(status, perSecond == 0 ? 0 : reader.TotalSamples() / perSecond));
  }
  Print print{
      excerpt.songSeconds,
      excerpt.startSeconds,
      excerpt.samples.size(),
      {},
      info.sampleRate,
      static_cast<uint32_t>(info.channels),
      SdkWavFormatName(reader.FormatTag() == WavReader::kFormatMuLaw, reader.BytesPerSample())};
  // With --info the placement is all that is wanted, so the extraction is skipped.
  if (infoOnly) return print;
  FingerprintExtractor extractor(info.sampleRate);
  std::vector<float> scaled;
  AddMono(extractor, excerpt.samples, scaled);
  print.bytes = Bytes(extractor);
  return print;
}

// The excerpt as the tool sends it for every other file or choice.
Print DecodedExcerpt(SoundFile& file, const std::string& path, const AudioChoice& choice,
                     bool infoOnly) {
  Excerpt excerpt;
  const ExcerptStatus status = ReadSoundExcerpt(file, choice.channel, choice.span, excerpt);
  if (status != ExcerptStatus::kOk) {
    throw AudioFileError(path + ": " + ExcerptRefusal(status, file.Frames() / file.SampleRate()));
  }
  Print print = Placed(file, excerpt.songSeconds, excerpt.startSeconds, excerpt.samples.size());
  if (infoOnly) return print;
  FingerprintExtractor extractor(file.SampleRate());
  std::vector<float> scaled;
  AddMono(extractor, excerpt.samples, scaled);
  print.bytes = Bytes(extractor);
  return print;
}

}  // namespace

// Writes hex or raw rows to stdout as --whole makes them, so that memory
// stays bounded by the fingerprint whatever the file's length.
class FingerprintCommand::RowStream {
 public:
  explicit RowStream(bool hex) : hex_(hex) {}
  // Asks for the fingerprint so far and writes the part beyond printed_, which counts on rows
  // already written not changing as samples are added. The pointer is fetched on each call and not
  // kept, since the fingerprint grows in between.
  void PrintNew(FingerprintExtractor& extractor) {
    int32_t size = 0;
    const uint8_t* bytes = extractor.GetFingerprint(size);
    const size_t end = static_cast<size_t>(size);
    if (hex_) {
      const std::string text = Hex(bytes + printed_, end - printed_);
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
      std::fwrite(bytes + printed_, 1, end - printed_, stdout);
    }
    // Moves to the end even if Hex dropped a part row, so hex output relies on the size being a
    // multiple of kBytesPerRow.
    printed_ = end;
  }

 private:
  bool hex_;
  size_t printed_ = 0;
};

namespace {

// Every sample, block by block; the rows go to stream when there is one.
Print Whole(SoundFile& file, const std::string& path, Channel channel, bool infoOnly,
            FingerprintCommand::RowStream* stream) {
  // Checked before the --info return as well, so an unsupported rate is an error there too.
  if (!FingerprintExtractor::SupportsRate(file.SampleRate())) {
    throw AudioFileError(path + ": " + ExcerptMessage(ExcerptStatus::kUnsupportedRate));
  }
  // With --info the file's stated frame count stands as samples; otherwise the count really read
  // replaces it after the loop.
  Print print = Placed(file, file.Frames() / file.SampleRate(), 0, file.Frames());
  if (infoOnly) return print;
  FingerprintExtractor extractor(file.SampleRate());
  std::vector<int16_t> block;
  std::vector<float> scaled;
  uint64_t read = 0;
  for (;;) {
    block.clear();
    const uint64_t got = file.Read(kFramesPerBlock, channel, block);
    // Zero frames mean the end; a short last block has been added by then.
    if (got == 0) break;
    AddMono(extractor, block, scaled);
    if (stream != nullptr) stream->PrintNew(extractor);
    read += got;
  }
  print.samples = read;
  // With a stream the rows are already on stdout, so no copy is made.
  if (stream == nullptr) print.bytes = Bytes(extractor);
  return print;
}

}  // namespace

// audio_ adds its options to *command_, so command_ must be declared before it: members are
// initialised in declaration order. The options write into this object, which must therefore stay
// in place until parsing is done.
FingerprintCommand::FingerprintCommand(CLI::App& parent, const GlobalOptions& globals)
    : command_(parent.add_subcommand(
          "fingerprint", "Print the fingerprint of an audio file's identification excerpt")),
      globals_(globals),
      audio_(*command_, true) {
  command_
      ->add_option("FILE", files_,
                   "audio files, folders (searched recursively) or - for standard input")
      ->required();
  command_->add_flag("--whole", whole_, "fingerprint every sample, not the excerpt");
  command_
      ->add_option("--format", format_,
                   "text output: hex (one line per frame), base64 or raw (one file only)")
      ->check(CLI::IsMember({"hex", "base64", "raw"}))
      ->capture_default_str();
  command_->add_flag("--info", info_, "print the format, the song length and the excerpt instead");
  command_->add_flag("--jsonl", jsonLines_,
                     "print one compact JSON object per file, as each finishes");
  command_->add_option("--jobs", jobs_, "files fingerprinted at once")
      ->transform(WholeNumberValue(1, 64))
      ->type_name("N")
      ->capture_default_str();
  command_->footer(kAudioFormatsHelp);
}

bool FingerprintCommand::Chosen() const { return command_->parsed(); }

// Several workers call this at once, so it changes nothing in the command: results go to the local
// outcome and, for a lone file, to the stream.
Outcome FingerprintCommand::FingerprintOne(const InputFile& input, RowStream* stream) const {
  Outcome outcome;
  Json& document = outcome.document;
  document["command"] = "fingerprint";
  document["file"] = input.name;
  try {
    const AudioChoice choice = audio_.Choice();
    // As identify does: the SDK's reader first, libsndfile for the rest.
    const bool sdkReads =
        choice.channel == Channel::kLeft && !choice.span && !whole_ && SdkReadsFile(input.path);
    // Stays empty when the SDK's reader takes the file. Opening inside the try turns a failure to
    // open into this file's outcome.
    std::optional<SoundFile> file;
    if (!sdkReads) file.emplace(input.path);
    const Print print = sdkReads ? SdkExcerpt(input.path, info_)
                        : whole_ ? Whole(*file, input.path, choice.channel, info_, stream)
                                 : DecodedExcerpt(*file, input.path, choice, info_);
    document["rate"] = print.rate;
    document["channels"] = print.channels;
    document["format"] = print.format;
    document["channel"] = ChannelName(choice.channel);
    document["songSeconds"] = print.songSeconds;
    document["offsetSeconds"] = print.offsetSeconds;
    document["samples"] = print.samples;
    if (!info_ && stream == nullptr) {
      document["frames"] = print.bytes.size() / FingerprintExtractor::kBytesPerRow;
      document["fingerprint"] = Base64Encode(print.bytes.data(), print.bytes.size());
    }
    // Comes after the document is filled, because Text reads its fields, the base64 string among
    // them. A streamed run leaves the text empty, so Run adds nothing after the rows.
    if (stream == nullptr) outcome.text = Text(document, print.bytes);
  } catch (const std::exception& e) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = ShownAsInput(input, FileMessage(input.path, e.what()));
  }
  return outcome;
}

std::string FingerprintCommand::Text(const Json& d, const std::vector<uint8_t>& bytes) const {
  // Tested first, since with --info the document has no fingerprint field for the base64 branch to
  // read.
  if (info_) {
    return "rate: " + d["rate"].dump() + " Hz\nchannels: " + d["channels"].dump() +
           "\nformat: " + d["format"].get<std::string>() +
           "\nchannel: " + d["channel"].get<std::string>() +
           "\nsong length: " + d["songSeconds"].dump() +
           " s\nexcerpt offset: " + d["offsetSeconds"].dump() +
           " s\nexcerpt samples: " + d["samples"].dump() + "\n";
  }
  if (format_ == "base64") return d["fingerprint"].get<std::string>() + "\n";
  // The string may hold zero bytes, so it has to be written by size, as Run's print function does,
  // and not as a C string.
  if (format_ == "raw") return std::string(bytes.begin(), bytes.end());
  return Hex(bytes.data(), bytes.size());
}

int FingerprintCommand::Run() {
  BatchOutput output;
  output.print = [](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  output.error = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  output.text = [](const Outcome& outcome) { return outcome.text; };
  output.terminal = globals_.quiet ? nullptr : OutputStreams::Terminal();
  try {
    const InputFiles inputs(files_);
    const std::vector<InputFile>& items = inputs.Items();
    if (items.empty()) throw AudioFileError("no audio file in the folders given");
    // A folder that yields a single file comes here too. With --json this prints one object, where
    // the batch below prints an array.
    if (items.size() == 1 && !jsonLines_) {
      // --whole in hex or raw streams its rows.
      std::optional<RowStream> stream;
      // Hex and raw rows can go out as they are made, while base64 and JSON are built from the
      // finished fingerprint. If reading fails midway, the rows already written stay on stdout.
      if (whole_ && !info_ && !globals_.json && format_ != "base64")
        stream.emplace(format_ == "hex");
      const Outcome outcome = FingerprintOne(items.front(), stream ? &*stream : nullptr);
      if (globals_.json) {
        output.print(JsonReport(outcome));
      } else if (outcome.code == 0) {
        output.print(outcome.text);
      }
      output.error(ErrorLine(outcome));
      return outcome.code;
    }
    // Text blocks put a name before each file and indent its lines, which would corrupt raw bytes.
    // With --json or --jsonl the reports carry the fingerprint as base64 whatever the format, so
    // those runs go on.
    if (format_ == "raw" && !globals_.json && !jsonLines_) {
      std::fputs("klyra fingerprint: --format raw takes one file\n", stderr);
      return kUsageExit;
    }
    BatchReport report(output, ChooseBatchFormat(jsonLines_, globals_.json), items.size());
    // Files may finish in any order, so each is added under its input index: if file 2 fails
    // before file 0 does, Finish still returns the code of file 0.
    RunOnWorkers(items.size(), jobs_, [&]() -> Work {
      return [&](size_t index) {
        report.Add(index, items[index].name, FingerprintOne(items[index], nullptr));
      };
    });
    return report.Finish();
  } catch (const std::exception& e) {
    // Reached by failures that belong to no single file, such as folders without audio; a file's
    // own failure is already in its outcome.
    std::fprintf(stderr, "klyra: %s\n", e.what());
    return KLYRA_FAILURE;
  }
}

}  // namespace klyra::cli
