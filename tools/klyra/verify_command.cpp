/*
 * Identifies a file, picks one of the matches the session's client then holds, and has that match
 * verify an excerpt of the same file. The order matters: ChooseSong reads the results that
 * IdentifyFile leaves in the client, and a step that fails ends the command with the outcome so
 * far.
 */
#include "verify_command.h"

#include <CLI/CLI.hpp>

#include "file_identification.h"
#include "option_values.h"
#include "record_json.h"

namespace klyra::cli {
namespace {

constexpr int32_t kIdentifyAction = 1;

}  // namespace

VerifyCommand::VerifyCommand(CLI::App& parent, const GlobalOptions& globals)
    : HostCommand(parent, globals, "verify",
                  "Identify an audio file, then verify it against one match"),
      audio_(Command(), true) {
  CLI::App& command = Command();
  command.add_option("FILE", file_, "audio file to verify")->required();
  command
      .add_option("--song", songId_,
                  "song id of the match to verify against, as identify (11) or upload (11-1) "
                  "prints it (default: the first match)")
      ->transform(SongIdValue())
      ->type_name("SONGID");
  command.footer(kAudioFormatsHelp);
}

Song* VerifyCommand::ChooseSong(IdentificationClient& client, Outcome& outcome) const {
  for (int32_t i = 0; i < client.GetResultCount(); ++i) {
    Song* song = client.GetResult(i);
    // A negative songId_ accepts the first match that is not null; otherwise the first one with
    // that number is taken.
    if (song != nullptr && (songId_ < 0 || song->GetSongNumber() == songId_)) return song;
  }
  outcome.code = KLYRA_FAILURE;
  outcome.error = songId_ < 0 ? "no match to verify against"
                              : "no match with song id " + std::to_string(songId_);
  return nullptr;
}

Outcome VerifyCommand::Body(HostSession& session) {
  Outcome outcome = session.StartOutcome();
  outcome.document["file"] = file_;
  const AudioChoice choice = audio_.Choice();
  if (!IdentifyFile(session, file_, kIdentifyAction, choice, outcome)) return outcome;
  Song* song = ChooseSong(session.Client(), outcome);
  if (song == nullptr) return outcome;
  // Stored before decoding and verifying, so the document names the song even if either fails.
  outcome.document["song"] = SongJson(*song);

  Excerpt excerpt;
  if (!DecodeExcerpt(file_, choice, excerpt, outcome)) return outcome;
  int32_t matched = 0;
  int32_t position = -1;
  int32_t code;
  {
    // The bound lasts until the end of this block, so it covers the Verify call and not the
    // handling of its result.
    const auto bound = session.BoundWait("the verification");
    code = song->Verify(excerpt.samples.data(), static_cast<int32_t>(excerpt.samples.size()),
                        static_cast<int32_t>(excerpt.sampleRate), excerpt.offsetMs(),
                        excerpt.durationMs(), &matched, &position);
  }
  if (code != KLYRA_OK) return session.Failure(std::move(outcome), code, song->GetErrorMessage());
  // Written only after Verify succeeded, because AppendVerdict takes this key as the sign of a
  // verdict. A file that does not match is a result here, not an error.
  outcome.document["matched"] = matched != 0;
  outcome.document["position"] = position;
  return outcome;
}

}  // namespace klyra::cli
