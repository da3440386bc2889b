/* An IProgressCallback written in C: an object whose first word points at a
 * four-slot table (IUnknown, then OnProgress), all __stdcall, as a COM client
 * implements it. It records the stages asked (a run of stage 4, asked at every
 * receive time-out, as one entry), answers 0 at stage stop_at (0 never stops)
 * and counts calls of its IUnknown slots, which the library must never make. */
#ifndef KLYRA_TESTS_WIN32_COM_CALLBACK_H
#define KLYRA_TESTS_WIN32_COM_CALLBACK_H

#include <stdint.h>

#include "SDKKlyraCom.h"

#define COM_CALLBACK_MAX_STAGES 32

typedef struct ComCallback ComCallback;

typedef struct ComCallbackTable {
  HRESULT(__stdcall* query_interface)(ComCallback* self, const GUID* iid, void** out);
  ULONG(__stdcall* add_ref)(ComCallback* self);
  ULONG(__stdcall* release)(ComCallback* self);
  HRESULT(__stdcall* on_progress)(ComCallback* self, int32_t stage, int32_t* proceed);
} ComCallbackTable;

struct ComCallback {
  const ComCallbackTable* table; /* must stay the first member */
  int32_t stop_at;
  int32_t unknown_calls;
  int32_t count;
  int32_t stages[COM_CALLBACK_MAX_STAGES];
};

/* Ready to be handed to SetListener, answering 0 at stop_at. */
void com_callback_init(ComCallback* callback, int32_t stop_at);

/* The stages recorded so far as text, "1,2,3,5", into text (room bytes). */
void com_callback_stages(const ComCallback* callback, char* text, int room);

#endif
