// The ProgressListener behind klyra_progress_fn: forwards each stage to the
// C callback with its user pointer and turns the answer into the proceed
// flag. Owned by its handle; called on the operation's thread.
#pragma once

#include "klyra.h"

namespace klyra::capi {

class CallbackListener final : public ProgressListener {
 public:
  void Set(klyra_progress_fn callback, void* user) {
    callback_ = callback;
    user_ = user;
  }
  // The listener to hand a table: this one, or null (the SDK's default) when
  // no callback is set.
  ProgressListener* ForTable() { return callback_ != nullptr ? this : nullptr; }
  void OnProgress(int32_t stage, int32_t* proceed) override {
    *proceed = callback_(user_, stage) != 0 ? 1 : 0;
  }

 private:
  klyra_progress_fn callback_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace klyra::capi
