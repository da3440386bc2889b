/*
 * Identifies audio inputs, with one identification per file or, with --scan, window by window. The
 * constructor binds the command line to members, and Run then picks a path: ScanAsText for a
 * single scan printed as text, one guarded session for another single input without --jsonl, or
 * workers feeding a BatchReport. The work on an input is done in IdentifyOne, which the
 * single-input paths reach through Guarded and Body. The inputs, scan settings and segment sink
 * are kept in members and must be set before a session starts work.
 */
#include "identify_command.h"

#include <CLI/CLI.hpp>

#include "batch_report.h"
#include "file_identification.h"
#include "option_values.h"
#include "scan_interrupt.h"
#include "text_report.h"
#include "worker_pool.h"

namespace klyra::cli {

// The base class is constructed first, so the subcommand already exists when audio_ adds its
// options to it.
IdentifyCommand::IdentifyCommand(CLI::App& parent, const GlobalOptions& globals)
    : HostCommand(parent, globals, "identify", "Identify audio files and print their matches"),
      audio_(Command(), true) {
  CLI::App& command = Command();
  command
      .add_option("FILE", files_,
                  "audio files, folders (searched recursively) or - for standard input")
      ->required();
  command.add_option("--action", action_, "action code sent with the request")
      ->type_name("N")
      ->default_val(1);
  command.add_flag("--albums", detail_.albums, "also fetch each match's albums");
  command.add_flag("--tracks", detail_.tracks, "also fetch each album's tracks (implies --albums)");
  CLI::Option* scan = command.add_flag(
      "--scan", scan_,
      "identify a long recording window by window and print every song found with its start "
      "and end, each as soon as it ends; - reads a live stream as it arrives and Ctrl-C ends "
      "the scan with what was found");
  command.add_option("--window", scanSettings_.windowSeconds, "--scan: window length in seconds")
      ->transform(SecondsValue(4, 60))
      ->type_name("SECONDS")
      ->capture_default_str()
      ->needs(scan);
  command.add_option("--step", scanSettings_.stepSeconds, "--scan: seconds between windows")
      ->transform(SecondsValue(1, 3600))
      ->type_name("SECONDS")
      ->capture_default_str()
      ->needs(scan);
  CLI::Option* format =
      command
          .add_option("--format", rawFormat_,
                      "the input is headerless samples (standard input or raw files): s16le, "
                      "signed 16-bit little-endian with the channels interleaved; needs --rate "
                      "and --channels")
          ->check(CLI::IsMember({"s16le"}))
          ->type_name("FORMAT")
          ->excludes(scan);
  CLI::Option* rate = command.add_option("--rate", rawRate_, "--format: samples per second")
                          ->transform(WholeNumberValue(1, 384000))
                          ->type_name("HZ")
                          ->needs(format);
  CLI::Option* channels = command.add_option("--channels", rawChannels_, "--format: channels")
                              ->transform(WholeNumberValue(1, 8))
                              ->type_name("N")
                              ->needs(format);
  // Together with the needs() calls above this ties the three options both ways: --format, --rate
  // and --channels are given together or not at all.
  format->needs(rate)->needs(channels);
  command
      .add_option("--jobs", jobs_,
                  "files (or, with --scan of one file, windows) identified at once, each with "
                  "its own client")
      ->transform(WholeNumberValue(1, 64))
      ->type_name("N")
      ->capture_default_str();
  command.add_flag("--jsonl", jsonLines_,
                   "print one compact JSON object per file, as each finishes (with --scan of one "
                   "input, also one per segment, as each is found)");
  command.footer(std::string(kAudioFormatsHelp) +
                 "\n\nExit status: 0 when every file was identified (a file without match "
                 "included), else the code of the first failing file in the order given: 1 "
                 "failure (audio, file), 2 usage error, 5 answer not parsed, 6 HTTP failure, 7 "
                 "service error, 8 network failure, 9 wrong use of the SDK, 10 time-out, 11 "
                 "cancelled.");
}

// Standard exceptions become a failed outcome for this input, so in a batch one unreadable file
// does not stop the others. The document keeps whatever was filled in before the failure.
Outcome IdentifyCommand::IdentifyOne(HostSession& session, const InputFile& input) {
  Outcome outcome = session.StartOutcome();
  outcome.document["file"] = input.name;
  try {
    if (scan_) {
      ScanRecording(session, input, audio_.Choice().channel, scanSettings_, sink_, outcome);
    } else if (IdentifyFile(session, input.path, action_, Choice(), outcome)) {
      CollectMatches(session, detail_, outcome);
    }
  } catch (const std::exception& e) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = FileMessage(input.path, e.what());
  }
  outcome.error = ShownAsInput(input, std::move(outcome.error));
  return outcome;
}

AudioChoice IdentifyCommand::Choice() const {
  AudioChoice choice = audio_.Choice();
  // The option rules guarantee that rate and channels were given whenever the format is not empty.
  if (!rawFormat_.empty()) choice.raw = RawPcm{rawRate_, rawChannels_};
  return choice;
}

Outcome IdentifyCommand::Body(HostSession& session) {
  // Run sets inputs_ and rejects an empty list before it gets here, so front() is valid.
  return IdentifyOne(session, inputs_->Items().front());
}

int IdentifyCommand::Run() {
  HostProcess process(Name(), Globals());
  if (const int status = process.Start()) return status;
  Outcome failed = process.StartOutcome();
  try {
    // A scan reads standard input as it arrives; Ctrl-C ends it.
    std::optional<ScanInterrupt> interrupt;
    // Created only for a scan, so that Ctrl-C keeps its usual effect on other runs.
    if (scan_) interrupt.emplace();
    const InputFiles inputs(files_, scan_);
    // Points to a local of this block: inputs_ must not be used after Run returns.
    inputs_ = &inputs;
    const std::vector<InputFile>& items = inputs.Items();
    // Thrown to the handler below, which reports it as code 1; without it front() would be called
    // on an empty list.
    if (items.empty()) throw AudioFileError("no audio file in the folders given");
    scanSettings_.action = action_;
    scanSettings_.fromSeconds = audio_.Offset().value_or(0);
    scanSettings_.spanSeconds = audio_.Length();
    scanSettings_.interrupt = interrupt ? &*interrupt : nullptr;
    // One recording's windows take the jobs; several files take one each.
    scanSettings_.jobs = items.size() == 1 ? jobs_ : 1;
    // A single scan goes one of three ways: --jsonl sets the sink and continues to the batch code
    // with one item, plain text leaves through ScanAsText, and --json alone continues to the
    // single-session branch.
    if (items.size() == 1 && scan_) {
      scanSettings_.terminal = Globals().quiet ? nullptr : process.Streams().Terminal();
      if (jsonLines_) {
        // One line per segment as it is found, then the input's line.
        const std::string name = items.front().name;
        // The name is copied because sink_ is a member and outlives this block. Batch's print
        // holds the process's mutex, so lines written from several threads do not mix.
        sink_ = [&process, name](const nlohmann::ordered_json& segment) {
          Outcome line = process.StartOutcome();
          line.document["file"] = name;
          line.document["segment"] = segment;
          process.Batch().print(JsonReport(line, -1));
        };
      } else if (!Globals().json) {
        return ScanAsText(process);
      }
    }
    if (items.size() == 1 && !jsonLines_) {
      HostSession session(process, true);
      const Outcome outcome = Guarded(session);
      session.Progress().Clear();
      process.Report(outcome);
      return outcome.code;
    }
    BatchReport report(process.Batch(), ChooseBatchFormat(jsonLines_, Globals().json),
                       items.size());
    RunOnWorkers(items.size(), jobs_, [&]() -> Work {
      // Each call of this factory makes a session of its own, since a client may serve only one
      // thread at a time. The shared_ptr keeps that session alive as long as the returned callable
      // and lets the callable be copied. Progress drawing is off because only one session at a
      // time may draw.
      auto session = std::make_shared<HostSession>(process, false);
      return [this, session, &items, &report](size_t index) {
        // The index is passed along because files can finish in a different order from the one
        // given.
        report.Add(index, items[index].name, IdentifyOne(*session, items[index]));
      };
    });
    return report.Finish();
  } catch (const std::exception& e) {
    failed.code = KLYRA_FAILURE;
    failed.error = e.what();
  }
  process.Report(failed);
  return failed.code;
}

int IdentifyCommand::ScanAsText(HostProcess& process) {
  // Each segment's line as soon as the segment ends; at the end only what
  // is left to say.
  sink_ = [&process](const nlohmann::ordered_json& segment) {
    process.Batch().print(SegmentLine(segment));
  };
  // The session draws no progress line here; the terminal was put in scanSettings_ for the scan
  // instead.
  HostSession session(process, false);
  Outcome outcome = Guarded(session);
  const auto segments = outcome.document.find("segments");
  // The message needs a successful scan whose segments list exists and is empty, so a failed scan
  // is not presented as one that found nothing.
  if (outcome.code == 0 && segments != outcome.document.end() && segments->empty()) {
    process.Batch().print("no song found\n");
  }
  // Only the error line is written: the segments were already printed through the sink, and
  // reporting the whole outcome would repeat them.
  process.Batch().error(ErrorLine(outcome));
  return outcome.code;
}

}  // namespace klyra::cli
