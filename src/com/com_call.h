// One interface operation's HRESULT: its body run so that no exception leaves
// it, its out arguments and action codes checked, the core's result codes
// mapped. In: a body returning the operation's HRESULT, or 32-bit values;
// out: HRESULTs. Nothing is kept; any thread may call these.
#pragma once

#include <cstdint>
#include <new>

#include "SDKKlyraCom.h"
#include "base/exceptions.h"

namespace klyra::com {

// The body's value, or the HRESULT of what stopped it: a null out address
// E_POINTER, memory E_OUTOFMEMORY, anything else E_UNEXPECTED.
template <typename Body>
KlyraHResult ComCall(Body&& body) noexcept {
  try {
    return body();
  } catch (qelvo_klyra::UsageError&) {
    return KLYRA_E_POINTER;
  } catch (std::bad_alloc&) {
    return KLYRA_E_OUTOFMEMORY;
  } catch (...) {
    return KLYRA_E_UNEXPECTED;
  }
}

// The place an out argument names; raises the UsageError that ComCall turns
// into E_POINTER when the caller passed no place.
template <typename T>
T& OutValue(T* out) {
  if (out == nullptr) throw qelvo_klyra::UsageError("out address is null");
  return *out;
}

// Stores a number getter's value: S_OK, or E_POINTER for a null out address.
inline KlyraHResult StoreNumber(int32_t* out, int32_t value) {
  if (out == nullptr) return KLYRA_E_POINTER;
  *out = value;
  return KLYRA_S_OK;
}

// True for the actions -1, 1, 2, 3, 17, 18 and 4097; the COM operations
// answer any other with E_INVALIDARG.
bool IsKnownAction(int32_t action);

// The HRESULT of IdentifyAudio, IdentifyAudioFile, QueryAlbums, QueryTracks
// and Upload: the code itself, except that 9 (wrong use) becomes 8.
KlyraHResult MapResultCode(int32_t code);

}  // namespace klyra::com
