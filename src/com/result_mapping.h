// The check of action codes and the mapping of result codes onto the HRESULTs
// of the COM operations. In and out: 32-bit values; nothing is kept.
#pragma once

#include <cstdint>

#include "SDKKlyraCom.h"

namespace klyra::com {

// True for the actions -1, 1, 2, 3, 17, 18 and 4097; the COM operations
// answer any other with E_INVALIDARG.
bool IsKnownAction(int32_t action);

// The HRESULT of IdentifyAudio, IdentifyAudioFile, QueryAlbums, QueryTracks
// and Upload: the code itself, except that 9 (wrong use) becomes 8.
KlyraHResult MapResultCode(int32_t code);

}  // namespace klyra::com
