/* A progress listener in C: first word -> a one-slot thiscall table,
 * OnProgress(stage, proceed). Records the stages asked (a run of stage 4 as
 * one entry) and answers 0 from stage stop_at on (0: never). Owned by the
 * host; the DLL only keeps its address. */
#ifndef KLYRA_TESTS_WIN32_C_LISTENER_H
#define KLYRA_TESTS_WIN32_C_LISTENER_H

#include <stdint.h>

#define C_LISTENER_MAX_STAGES 64

typedef struct CListener CListener;

typedef struct CListenerTable {
  void(__attribute__((thiscall)) * on_progress)(CListener* self, int32_t stage, int32_t* proceed);
} CListenerTable;

struct CListener {
  const CListenerTable* table; /* must stay the first member */
  int32_t stop_at;
  int32_t count;                         /* entries in stages */
  int32_t waits;                         /* times stage 4 was asked */
  int32_t stages[C_LISTENER_MAX_STAGES]; /* the first ones, in order */
};

void c_listener_init(CListener* listener, int32_t stop_at);

/* The stages recorded so far as text, "1,2,3,4,5", into text (room bytes). */
void c_listener_stages(const CListener* listener, char* text, int room);

#endif
