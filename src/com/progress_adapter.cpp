#include "com/progress_adapter.h"

#include <atomic>

#include "base/progress.h"

namespace klyra::com {
namespace {

// Adapters live in a push-only list, so that they stay reachable for the
// life of the process without a lock; two threads adding the same callback at
// once may both push an adapter, which is harmless.
struct AdapterNode {
  ComProgressAdapter adapter;
  AdapterNode* next;
};

std::atomic<AdapterNode*> adapters{nullptr};

}  // namespace

ProgressListener* ListenerFor(IProgressCallback* callback) {
  if (callback == nullptr) return DefaultListener();
  AdapterNode* head = adapters.load(std::memory_order_acquire);
  for (AdapterNode* node = head; node != nullptr; node = node->next) {
    if (node->adapter.Callback() == callback) return &node->adapter;
  }
  auto* node = new AdapterNode{ComProgressAdapter(callback), head};
  while (!adapters.compare_exchange_weak(node->next, node, std::memory_order_acq_rel)) {
  }
  return &node->adapter;
}

}  // namespace klyra::com
