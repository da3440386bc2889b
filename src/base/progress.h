// Progress stages asked of the host's listener, the process-wide default
// listener (always "go on"), and the WaitCallback through which a connection
// asks stage 4 at every receive time-out. Listeners are never owned.
#pragma once

#include <cstdint>

#include "SDKKlyra.h"

namespace klyra {

enum ProgressStage : int32_t {
  kStageBegin = 1,
  kStageFingerprinted = 2,
  kStageConnected = 3,
  kStageWaiting = 4,
  kStageAnswered = 5,
};

// Tied to the public header's values.
static_assert(kStageBegin == static_cast<int32_t>(KLYRA_STAGE_BEGIN));
static_assert(kStageFingerprinted == static_cast<int32_t>(KLYRA_STAGE_FINGERPRINTED));
static_assert(kStageConnected == static_cast<int32_t>(KLYRA_STAGE_CONNECTED));
static_assert(kStageWaiting == static_cast<int32_t>(KLYRA_STAGE_WAITING));
static_assert(kStageAnswered == static_cast<int32_t>(KLYRA_STAGE_ANSWERED));

// The listener every client and song starts with; created on first use and
// never destroyed.
ProgressListener* DefaultListener();

// Asks listener for stage; true means go on. The flag starts at 1 so that a
// listener which forgets to set it lets the operation continue.
bool AskToProceed(ProgressListener* listener, int32_t stage);

// Handed to a connection by operations that ask stage 4.
class WaitCallback {
 public:
  explicit WaitCallback(ProgressListener* listener) : listener_(listener) {}
  // True: wait for the answer once more; false: give up.
  bool KeepWaiting() { return AskToProceed(listener_, kStageWaiting); }

 private:
  ProgressListener* listener_;
};

}  // namespace klyra
