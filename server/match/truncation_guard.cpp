#include "server/match/truncation_guard.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace klyra::server {
namespace {

// Read by the signal handler: lock-free atomics only. A slot is free while
// its size is 0; base is written before size and cleared after it.
struct Slot {
  std::atomic<uintptr_t> base{0};
  std::atomic<size_t> size{0};
  std::atomic<bool> damaged{false};
};
Slot slots[TruncationGuard::kMaxGuarded];
std::mutex slotsMutex;  // taking and freeing slots (never in the handler)
struct sigaction previous {};

void OnBus(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    const size_t size = slot.size.load();
    const uintptr_t base = slot.base.load();
    if (size == 0 || address < base || address - base >= size) continue;
    // mmap is a plain system call, safe here. Zero pages over the whole
    // range: the faulting read and every later one find nothing.
    mmap(reinterpret_cast<void*>(base), size, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS,
         -1, 0);
    slot.damaged.store(true);
    return;
  }
  // Not ours: the handler before, or the default action when the faulting
  // read runs again.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
      previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGBUS, &fallback, nullptr);
}

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBus;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous);
  });
}

}  // namespace

TruncationGuard::TruncationGuard(const void* base, size_t size) {
  if (size == 0) return;
  Install();
  std::lock_guard<std::mutex> lock(slotsMutex);
  for (size_t i = 0; i < kMaxGuarded; ++i) {
    if (slots[i].size.load() != 0) continue;
    slots[i].damaged.store(false);
    slots[i].base.store(reinterpret_cast<uintptr_t>(base));
    slots[i].size.store(size);
    slot_ = static_cast<int>(i);
    return;
  }
}

TruncationGuard::~TruncationGuard() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(slotsMutex);
  slots[slot_].size.store(0);
  slots[slot_].base.store(0);
}

bool TruncationGuard::Damaged() const { return slot_ >= 0 && slots[slot_].damaged.load(); }

}  // namespace klyra::server
