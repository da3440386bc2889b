#include "host_process.h"

#include <cstdio>

#include "text_report.h"

namespace klyra::cli {

HostProcess::HostProcess(const char* command, const GlobalOptions& options)
    : command_(command), options_(options) {}

int HostProcess::Start() {
  if (const std::optional<std::string> problem = UsageProblem(options_)) {
    std::fprintf(stderr, "klyra %s: %s\n", command_, problem->c_str());
    return kUsageExit;
  }
  // --server alone makes the SDK write its "redirect failed" lines for the
  // empty redirector places: expected, so not shown.
  streams_ = std::make_unique<OutputStreams>(options_.quiet || options_.ServerOnly());
  const ServiceChoice choice(options_);
  Outcome outcome = StartOutcome();
  outcome.code = KlyraSetServiceSettings(&choice.Settings());
  if (outcome.code != KLYRA_OK) {
    outcome.error = "the SDK refused the service settings";
    Report(outcome);
    return outcome.code;
  }
  // The client id and the override are process-wide: set once through a
  // client of their own, before any other client works.
  IdentificationClient* client = DllFactory2();
  if (client == nullptr) {
    outcome.code = KLYRA_FAILURE;
    outcome.error = "DllFactory2 gave no client";
    Report(outcome);
    return outcome.code;
  }
  client->Register(options_.clientId.c_str());
  if (options_.userIdOverride) client->SetUserIdOverride(options_.userIdOverride->c_str());
  client->Release();
  return 0;
}

Outcome HostProcess::StartOutcome() const {
  Outcome outcome;
  outcome.document["command"] = command_;
  return outcome;
}

void HostProcess::Report(const Outcome& outcome) {
  const std::lock_guard<std::mutex> lock(mutex_);
  streams_->Result(options_.json ? JsonReport(outcome) : RenderText(outcome.document));
  streams_->Error(ErrorLine(outcome));
}

BatchOutput HostProcess::Batch() {
  BatchOutput output;
  output.print = [this](const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    streams_->Result(text);
  };
  output.error = [this](const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    streams_->Error(text);
  };
  output.text = [](const Outcome& outcome) { return RenderText(outcome.document); };
  output.terminal = options_.quiet ? nullptr : streams_->Terminal();
  return output;
}

}  // namespace klyra::cli
