// Texts across the COM boundary. In: BSTR arguments, converted to 8-bit texts
// that live as long as the BstrText; out: new BSTRs stored in the caller's out
// address, owned and freed by the caller. Both directions use the calling
// thread's ANSI code page (platform/com_string.h).
#pragma once

#include <memory>

#include "SDKKlyraCom.h"
#include "com/com_call.h"

namespace klyra::com {

// The 8-bit form of a BSTR argument's characters up to its first zero
// character. Null for a null BSTR and for a conversion that fails; raises
// std::bad_alloc when the text cannot be held.
class BstrText {
 public:
  explicit BstrText(KlyraBstr text);
  const char* Get() const { return text_.get(); }

 private:
  std::unique_ptr<char[]> text_;
};

// Converts text (not null) into a new BSTR of exactly the converted length
// (empty if the conversion fails) and stores it in *out; S_OK, E_POINTER for a
// null out, E_OUTOFMEMORY with null in *out when no BSTR can be made.
KlyraHResult StoreText(const char* text, KlyraBstr* out);

// A text getter: for a text not given an empty BSTR (not null) and S_FALSE,
// otherwise StoreText.
KlyraHResult StoreOptionalText(const char* text, KlyraBstr* out);

// Runs setter with the 8-bit form of text and answers S_OK (or what ComCall
// makes of a failure to hold the converted text).
template <typename Setter>
KlyraHResult PassText(KlyraBstr text, Setter&& setter) {
  return ComCall([&] {
    const BstrText converted(text);
    setter(converted.Get());
    return KLYRA_S_OK;
  });
}

}  // namespace klyra::com
