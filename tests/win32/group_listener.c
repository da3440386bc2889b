/* Group "listener": a progress listener implemented in C (its own table,
 * thiscall) set through client slot 8 and song slot 12, answering 0 at each
 * stage in turn; then slot 8 with null, which brings back the DLL's own
 * listener. Prints the result, the stages asked and the error text per case.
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
