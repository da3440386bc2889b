/* A progress listener written in C: an object whose first word points at a
 * one-slot table, OnProgress(stage, proceed) with the thiscall convention, as
 * the DLL calls it. It records the stages asked, a run of stage 4 (asked at
 * every receive time-out) as one entry, and answers 0 from stage stop_at on
 * (0 never stops). The host owns it; the DLL only keeps its address. */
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
