// ComProgressAdapter: the ProgressListener that forwards each stage to a COM
// client's IProgressCallback (slot 3, same stage and proceed address). It
// adds no reference to the callback; adapters are never freed, because the
// core objects they are given to may outlive the wrapper that set them.
#pragma once

#include "SDKKlyra.h"
#include "SDKKlyraCom.h"

namespace klyra::com {

class ComProgressAdapter final : public ProgressListener {
 public:
  explicit ComProgressAdapter(IProgressCallback* callback) : callback_(callback) {}
  // The callback's HRESULT is not looked at; a callback that leaves proceed
  // alone lets the operation go on, as the core presets it to 1.
  void OnProgress(int32_t stage, int32_t* proceed) override {
    callback_->OnProgress(stage, proceed);
  }
  IProgressCallback* Callback() const { return callback_; }

 private:
  IProgressCallback* callback_;
};

// The listener to give the core for callback: the DefaultProgressListener for
// null, else the process's adapter for that callback address, made on first
// use (so that setting the same callback again allocates nothing). Raises
// std::bad_alloc when no adapter can be made.
ProgressListener* ListenerFor(IProgressCallback* callback);

}  // namespace klyra::com
