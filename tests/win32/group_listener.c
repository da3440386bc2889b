/* Group "listener": a progress listener implemented in C (its own table,
 * thiscall) set through client slot 8 and song slot 12, answering 0 at each
 * stage in turn; then slot 8 with null, which brings back the DLL's own
 * listener. Prints the result, the stages asked and the error text per case,
 * and checks that the DLL works at every stack alignment a host may give it.
 * Args: session arguments. */
#include <stdio.h>
#include <stdlib.h>

#include "c_listener.h"
#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "wine_signal.h"

typedef struct ListenerCase {
  const char* name;
  int32_t stop_at;
} ListenerCase;

/* In the order the driver scripts its server's connections. */
static const ListenerCase kCases[] = {
    {"goes-on", 0},   {"stop-at-1", 1}, {"stop-at-2", 2},
    {"stop-at-3", 3}, {"stop-at-5", 5}, {"stop-at-4", 4},
};

static void report_case(const char* name, int32_t result, const CListener* listener,
                        const char* error) {
  char key[64];
  char stages[256];
  snprintf(key, sizeof(key), "%s.result", name);
  report_value_int(key, result);
  c_listener_stages(listener, stages, sizeof(stages));
  snprintf(key, sizeof(key), "%s.stages", name);
  report_value(key, stages);
  snprintf(key, sizeof(key), "%s.error", name);
  report_value(key, error);
}

static int32_t identify(void* client, const int16_t* samples, int32_t count) {
  return raw_identify_audio(client, KLYRA_CLIENT_IDENTIFY_AUDIO, samples, count, KLYRA_TEST_RATE, 0,
                            0, 1);
}

typedef struct IdentifyCall {
  void* client;
  const int16_t* samples;
  int32_t count;
  int32_t result;
} IdentifyCall;

static void __attribute__((noinline)) call_identify(IdentifyCall* call) {
  call->result = identify(call->client, call->samples, call->count);
}

/* This program keeps only the 4-byte stack alignment that Windows promises
 * (see hosts.cmake), as hosts of other compilers do: moving the stack down
 * by 0 to 3 words calls the DLL at each alignment modulo 16. */
static void __attribute__((noinline)) call_at_stack_offset(int words, IdentifyCall* call) {
  volatile char* pad = __builtin_alloca((size_t)(4 * words + 4));
  pad[0] = 0;
  call_identify(call);
}

/* The fingerprint (SSE code) is computed before stage 2, where the listener
 * stops the identification, so no server is needed. */
static void check_stack_alignments(void* client, const int16_t* samples, int32_t count) {
  char name[64];
  CListener listener;
  for (int words = 0; words < 4; ++words) {
    c_listener_init(&listener, KLYRA_STAGE_FINGERPRINTED);
    raw_void_object(client, KLYRA_CLIENT_SET_LISTENER, &listener);
    IdentifyCall call = {client, samples, count, -1};
    call_at_stack_offset(words, &call);
    snprintf(name, sizeof(name), "stack-offset-%d", 4 * words);
    report_int(name, call.result, KLYRA_CANCELLED);
  }
}

void group_listener(const KlyraApi* api, int argc, char** argv) {
  void* client = open_session(api, argc, argv);
  if (client == NULL) return;
  const int32_t count = 2 * KLYRA_TEST_RATE;
  int16_t* samples = make_test_samples(0, count);

  CListener listener;
  for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
    c_listener_init(&listener, kCases[i].stop_at);
    raw_void_object(client, KLYRA_CLIENT_SET_LISTENER, &listener);
    const int32_t result = identify(client, samples, count);
    report_case(kCases[i].name, result, &listener,
                raw_text(client, KLYRA_CLIENT_GET_ERROR_MESSAGE));
  }

  check_stack_alignments(client, samples, count);

  /* Null restores the default listener: the last one is not asked again. */
  c_listener_init(&listener, 1);
  raw_void_object(client, KLYRA_CLIENT_SET_LISTENER, &listener);
  raw_void_object(client, KLYRA_CLIENT_SET_LISTENER, NULL);
  report_case("default", identify(client, samples, count), &listener,
              raw_text(client, KLYRA_CLIENT_GET_ERROR_MESSAGE));

  /* A song's own listener stops its album query before it connects. */
  void* song = raw_object_at(client, KLYRA_CLIENT_GET_RESULT, 0);
  report_check("song.present", song != NULL, "the last identification gave no song");
  if (song != NULL) {
    c_listener_init(&listener, 1);
    raw_void_object(song, KLYRA_SONG_SET_LISTENER, &listener);
    report_case("song-stop-at-1", raw_int(song, KLYRA_SONG_QUERY_ALBUMS), &listener,
                raw_text(song, KLYRA_SONG_GET_ERROR_MESSAGE));
  }
  free(samples);
  raw_void(client, KLYRA_CLIENT_RELEASE);
}
