#include "net/deadline_listener.h"

#include "platform/clock.h"

namespace klyra {

DeadlineListener::DeadlineListener(int32_t spanMs)
    : deadlineMs_(platform::MonotonicMilliseconds() + spanMs) {}

void DeadlineListener::OnProgress(int32_t, int32_t* proceed) {
  *proceed = platform::MonotonicMilliseconds() < deadlineMs_ ? 1 : 0;
}

}  // namespace klyra
