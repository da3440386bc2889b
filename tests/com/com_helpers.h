// Helpers for driving COM objects as a COM client does: calls through raw
// table slots, BSTRs owned by the test (freed when the holder goes), BSTRs
// received read back by their recorded length, and a progress callback
// object that records the stages it is asked and answers by script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SDKKlyraCom.h"
#include "platform/com_string.h"

namespace klyra::test {

// Calls the function in slot of object's table with object as its first
// argument, the way a C client does.
template <typename Result, typename... Args>
Result CallSlot(void* object, int slot, Args... args) {
  using Function = Result(KLYRA_STDCALL*)(void*, Args...);
  auto function = reinterpret_cast<Function>(KLYRA_COM_SLOT(object, slot));
  return function(object, args...);
}

template <typename... Args>
KlyraHResult Call(void* object, int slot, Args... args) {
  return CallSlot<KlyraHResult>(object, slot, args...);
}

inline KlyraRefCount AddRefSlot(void* object) {
  return CallSlot<KlyraRefCount>(object, KLYRA_COM_ADD_REF);
}
inline KlyraRefCount ReleaseSlot(void* object) {
  return CallSlot<KlyraRefCount>(object, KLYRA_COM_RELEASE);
}

// A BSTR argument made by the test; a default one is the null BSTR.
class TestBstr {
 public:
  TestBstr() = default;
  explicit TestBstr(const std::u16string& text)
      : text_(platform::AllocateBstr(reinterpret_cast<const KlyraOleChar*>(text.data()),
                                     static_cast<uint32_t>(text.size()))) {}
  ~TestBstr() { platform::FreeBstr(text_); }
  TestBstr(const TestBstr&) = delete;
  TestBstr& operator=(const TestBstr&) = delete;

  KlyraBstr Get() const { return text_; }

 private:
  KlyraBstr text_ = nullptr;
};

// A BSTR received from the library: its characters by recorded length, and
// whether it was null. Frees the BSTR.
struct ReceivedText {
  bool null = true;
  std::u16string chars;
};

inline ReceivedText Take(KlyraBstr text) {
  ReceivedText received;
  if (text != nullptr) {
    received.null = false;
    const uint32_t length = platform::BstrByteLength(text) / sizeof(KlyraOleChar);
    received.chars.assign(reinterpret_cast<const char16_t*>(text), length);
  }
  platform::FreeBstr(text);
  return received;
}

// Calls a BSTR-out slot; *result receives the HRESULT.
inline ReceivedText TextFromSlot(void* object, int slot, KlyraHResult* result) {
  KlyraBstr text = nullptr;
  *result = Call(object, slot, &text);
  return Take(text);
}

inline int32_t NumberFromSlot(void* object, int slot, KlyraHResult* result) {
  int32_t value = -12345;
  *result = Call(object, slot, &value);
  return value;
}

// A COM client's callback: records each stage and answers proceed with 0 at
// stopAt (every other stage 1); with leaveProceed it never writes proceed.
class RecordingCallback final : public IProgressCallback {
 public:
  std::vector<int32_t> stages;
  int32_t stopAt = 0;
  bool leaveProceed = false;
  int unknownCalls = 0;  // the library must never call the IUnknown slots

  KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid&, void**) override {
    ++unknownCalls;
    return KLYRA_E_NOINTERFACE;
  }
  KlyraRefCount KLYRA_STDCALL AddRef() override {
    return static_cast<KlyraRefCount>(++unknownCalls);
  }
  KlyraRefCount KLYRA_STDCALL Release() override {
    return static_cast<KlyraRefCount>(++unknownCalls);
  }
  KlyraHResult KLYRA_STDCALL OnProgress(int32_t stage, int32_t* proceed) override {
    stages.push_back(stage);
    if (!leaveProceed) *proceed = stage == stopAt ? 0 : 1;
    return KLYRA_E_UNEXPECTED;  // not looked at
  }
};

}  // namespace klyra::test
