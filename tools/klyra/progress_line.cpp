/*
 * Answers the SDK's stage calls, drawing the stage on a terminal and refusing to go on when a wait
 * exceeds its bound. Begin sets the start of the wait, OnProgress measures from it, and Clear
 * resets both wait and line for the next call.
 */
#include "progress_line.h"

#include <string>

namespace klyra::cli {
namespace {

constexpr int32_t kStageCount = 5;

const char* StageText(int32_t stage) {
  switch (stage) {
    case KLYRA_STAGE_BEGIN:
      return "starting";
    case KLYRA_STAGE_FINGERPRINTED:
      return "fingerprint computed";
    case KLYRA_STAGE_CONNECTED:
      return "connected, sending the request";
    case KLYRA_STAGE_WAITING:
      return "waiting for the answer";
    case KLYRA_STAGE_ANSWERED:
      return "answer received";
    default:
      return "working";
  }
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* terminal, std::chrono::milliseconds maxWait, Clock clock)
    : terminal_(terminal), maxWait_(maxWait), clock_(std::move(clock)) {}

void ProgressLine::OnProgress(int32_t stage, int32_t* proceed) {
  *proceed = 1;
  // Without Begin the wait starts here, so waitStart_ is set before it is read below; a start set
  // by Begin is kept.
  if ((stage == KLYRA_STAGE_CONNECTED || stage == KLYRA_STAGE_WAITING) && !waitStart_) {
    waitStart_ = clock_();
  }
  if (stage == KLYRA_STAGE_WAITING) {
    const auto waited = clock_() - *waitStart_;
    if (maxWait_.count() > 0 && waited >= maxWait_) *proceed = 0;
    // Stage 4 comes at every short receive time-out; redraw once a second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
    // Clear sets drawnStage_ to 0, so a new wait is drawn even when its seconds equal the old
    // ones.
    if (drawnStage_ == stage && drawnSeconds_ == seconds) return;
    drawnSeconds_ = seconds;
    const std::string text = std::string(StageText(stage)) + " (" + std::to_string(seconds) + " s)";
    Draw(stage, text.c_str());
    return;
  }
  Draw(stage, StageText(stage));
}

void ProgressLine::Begin() { waitStart_ = clock_(); }

void ProgressLine::Clear() {
  waitStart_.reset();
  // Draw sets drawnStage_ only after writing, so a null terminal never gets past this line.
  if (drawnStage_ == 0) return;
  std::fputs("\r\x1b[K", terminal_);
  std::fflush(terminal_);
  drawnStage_ = 0;
}

void ProgressLine::Draw(int32_t stage, const char* text) {
  if (terminal_ == nullptr) return;
  std::fprintf(terminal_, "\r\x1b[Kklyra: [%d/%d] %s", static_cast<int>(stage), kStageCount, text);
  std::fflush(terminal_);
  drawnStage_ = stage;
}

}  // namespace klyra::cli
