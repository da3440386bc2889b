// The QueryInterface rule shared by every object: identifiers compare byte for
// byte; a match stores the table the object chose and adds a reference.
// In: found is that table or null when the object does not answer riid.
#pragma once

#include "SDKKlyraCom.h"

namespace klyra::com {

bool SameGuid(const KlyraGuid& a, const KlyraGuid& b);

// S_OK with found in *ppv and one reference more; E_NOINTERFACE with null in
// *ppv when found is null; E_POINTER when ppv itself is null.
KlyraHResult AnswerQuery(KlyraUnknown* found, void** ppv);

}  // namespace klyra::com
