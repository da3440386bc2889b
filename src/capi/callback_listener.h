// The ProgressListener behind klyra_progress_fn and klyra_client_set_max_wait:
// forwards each stage to the C callback with its user pointer and turns the
// answer into the proceed flag, and stops the wait (stage 4) once the
// operation's bound has passed. Owned by its handle; called on the
// operation's thread.
#pragma once

#include <cstdint>

#include "klyra.h"

namespace klyra::capi {

class CallbackListener final : public ProgressListener {
 public:
  void Set(klyra_progress_fn callback, void* user) {
    callback_ = callback;
    user_ = user;
  }
  // Starts one operation whose waits end maxWaitMs from now (0: no bound);
  // returns the listener to hand the table for it.
  ProgressListener* Begin(int32_t maxWaitMs);
  void OnProgress(int32_t stage, int32_t* proceed) override;

 private:
  klyra_progress_fn callback_ = nullptr;
  void* user_ = nullptr;
  // Monotonic milliseconds at which a wait is given up; 0: never.
  int64_t deadlineMs_ = 0;
};

}  // namespace klyra::capi
