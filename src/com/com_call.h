// Runs the body of one interface operation so that no exception leaves it.
// In: a body returning the operation's HRESULT; out: that value, or the
// HRESULT of what stopped it: a null out address E_POINTER, memory
// E_OUTOFMEMORY, anything else E_UNEXPECTED.
#pragma once

#include <new>

#include "SDKKlyraCom.h"
#include "base/exceptions.h"

namespace klyra::com {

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

}  // namespace klyra::com
