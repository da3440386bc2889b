/*
 * Turns a wait bound into a deadline on the monotonic clock, then answers each stage from that
 * deadline and the host's callback. Begin must run before each operation, or the previous deadline
 * still applies.
 */
#include "capi/callback_listener.h"

#include "platform/clock.h"

namespace klyra::capi {

ProgressListener* CallbackListener::Begin(int32_t maxWaitMs) {
  deadlineMs_ = maxWaitMs > 0 ? platform::MonotonicMilliseconds() + maxWaitMs : 0;
  return this;
}

void CallbackListener::OnProgress(int32_t stage, int32_t* proceed) {
  // Once the deadline has passed, the callback is not asked and cannot prolong the wait.
  if (stage == KLYRA_STAGE_WAITING && deadlineMs_ != 0 &&
      platform::MonotonicMilliseconds() >= deadlineMs_) {
    *proceed = 0;
    return;
  }
  *proceed = callback_ == nullptr || callback_(user_, stage) != 0 ? 1 : 0;
}

}  // namespace klyra::capi
