/*
 * Supplies the listener that lets every stage go on, and turns a listener's integer flag into a
 * bool.
 */
#include "base/progress.h"

namespace klyra {
namespace {

class DefaultProgressListener final : public ProgressListener {
 public:
  void OnProgress(int32_t, int32_t* proceed) override { *proceed = 1; }
};

}  // namespace

ProgressListener* DefaultListener() {
  // Allocated and not deleted, so it stays usable while static objects are destroyed at exit.
  static DefaultProgressListener* listener = new DefaultProgressListener;
  return listener;
}

bool AskToProceed(ProgressListener* listener, int32_t stage) {
  int32_t proceed = 1;
  listener->OnProgress(stage, &proceed);
  return proceed != 0;
}

}  // namespace klyra
