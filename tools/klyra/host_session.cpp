#include "host_session.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "text_report.h"

namespace klyra::cli {
namespace {

constexpr int kTimeoutExit = KLYRA_TIMEOUT;

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

HostSession::HostSession(const char* command, const GlobalOptions& options)
    : command_(command), options_(options) {}

HostSession::~HostSession() {
  if (client_ != nullptr) client_->Release();
}

int HostSession::Run(const Body& body) {
  if (const std::optional<std::string> problem = UsageProblem(options_)) {
    std::fprintf(stderr, "klyra %s: %s\n", command_, problem->c_str());
    return kUsageExit;
  }
  streams_ = std::make_unique<OutputStreams>(options_.quiet);
  progress_ = std::make_unique<ProgressLine>(options_.quiet ? nullptr : streams_->Terminal(),
                                             options_.MaxWait());
  Outcome outcome = Prepare();
  if (outcome.code == 0) {
    try {
      outcome = body(*this);
    } catch (const std::exception& e) {
      outcome = StartOutcome();
      outcome.code = KLYRA_FAILURE;
      outcome.error = e.what();
    }
  }
  progress_->Clear();
  Report(outcome);
  return outcome.code;
}

Outcome HostSession::StartOutcome() const {
  Outcome outcome;
  outcome.document["command"] = command_;
  return outcome;
}

std::unique_ptr<Watchdog> HostSession::BoundWait(const std::string& what) {
  return std::make_unique<Watchdog>(options_.MaxWait(), [this, what] {
    Outcome outcome = StartOutcome();
    outcome.code = kTimeoutExit;
    outcome.error = "no answer to " + what + " within " + SecondsText(options_.maxWaitSeconds) +
                    " s (--max-wait)";
    Report(outcome);
    std::_Exit(outcome.code);
  });
}

Outcome HostSession::Failure(Outcome outcome, int32_t code, const char* errorText) const {
  outcome.code = code;
  outcome.error = errorText != nullptr ? errorText : "";
  return outcome;
}

Outcome HostSession::Prepare() {
  const ServiceChoice choice(options_);
  const int32_t code = KlyraSetServiceSettings(&choice.Settings());
  if (code != KLYRA_OK)
    return Failure(StartOutcome(), code, "the SDK refused the service settings");
  client_ = DllFactory2();
  if (client_ == nullptr)
    return Failure(StartOutcome(), KLYRA_FAILURE, "DllFactory2 gave no client");
  client_->Register(options_.clientId.c_str());
  if (options_.userIdOverride) client_->SetUserIdOverride(options_.userIdOverride->c_str());
  client_->SetListener(progress_.get());
  return StartOutcome();
}

void HostSession::Report(const Outcome& outcome) {
  streams_->Result(options_.json ? JsonReport(outcome) : RenderText(outcome.document));
  streams_->Error(ErrorLine(outcome));
}

}  // namespace klyra::cli
