/*
 * Chooses between handing a path to the SDK and decoding the file here, and brings both ways to
 * one result: true, or false with a code and message in the outcome. For decoded files
 * IdentifyFile goes through DecodeExcerpt and IdentifyExcerpt; both ways end in Finish once the
 * client has been called.
 */
#include "file_identification.h"

#include <memory>

namespace klyra::cli {
namespace {

// Returns false in every case, so that callers can fill the outcome and leave in one statement.
bool Fail(Outcome& outcome, int32_t code, const std::string& path, const std::string& why) {
  outcome.code = code;
  outcome.error = path + ": " + why;
  return false;
}

bool Finish(HostSession& session, const std::string& path, int32_t code, Outcome& outcome) {
  session.Progress().Clear();
  if (code == KLYRA_OK) return true;
  // Read straight after the failed call, before the client is used again; a null pointer becomes
  // an empty reason, since building a std::string from null is undefined.
  const char* text = session.Client().GetErrorMessage();
  return Fail(outcome, code, path, text != nullptr ? text : "");
}

}  // namespace

bool DecodeExcerpt(const std::string& path, const AudioChoice& choice, Excerpt& excerpt,
                   Outcome& outcome) {
  try {
    const std::unique_ptr<SoundFile> file = choice.raw
                                                ? std::make_unique<SoundFile>(path, *choice.raw)
                                                : std::make_unique<SoundFile>(path);
    const ExcerptStatus status = ReadSoundExcerpt(*file, choice.channel, choice.span, excerpt);
    if (status == ExcerptStatus::kOk) return true;
    // The length is in whole seconds by integer division: 100000 frames at 44100 Hz give 2.
    return Fail(outcome, KLYRA_FAILURE, path,
                ExcerptRefusal(status, file->Frames() / file->SampleRate()));
  } catch (const AudioFileError& e) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = FileMessage(path, e.what());
    return false;
  }
}

bool IdentifyExcerpt(HostSession& session, const std::string& path, const Excerpt& excerpt,
                     int32_t action, Outcome& outcome) {
  session.Progress().Begin();
  const int32_t code = session.Client().IdentifyAudio(
      excerpt.samples.data(), static_cast<int32_t>(excerpt.samples.size()),
      static_cast<int32_t>(excerpt.sampleRate), excerpt.offsetMs(), excerpt.durationMs(), action);
  return Finish(session, path, code, outcome);
}

bool IdentifyFile(HostSession& session, const std::string& path, int32_t action,
                  const AudioChoice& choice, Outcome& outcome) {
  outcome.document["channel"] = ChannelName(choice.channel);
  if (choice.channel == Channel::kLeft && !choice.span && !choice.raw && SdkReadsFile(path)) {
    session.Progress().Begin();
    // The client call is an argument of Finish, so it ends before Finish clears the progress
    // display.
    return Finish(session, path, session.Client().IdentifyAudioFile(path.c_str(), action), outcome);
  }
  Excerpt excerpt;
  if (!DecodeExcerpt(path, choice, excerpt, outcome)) return false;
  return IdentifyExcerpt(session, path, excerpt, action, outcome);
}

}  // namespace klyra::cli
