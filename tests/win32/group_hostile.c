/* Group "hostile": answers that attack their host, identified through the raw
 * tables. In the order the driver scripts its server's connections: a deeply
 * nested answer on the main thread, the same on a thread of 64 KiB of stack,
 * the deepest answer the bounds admit on such a thread, an answer of 200000
 * attributes, and a server that trickles its answer to a C listener that
 * stops at stage 4. Prints each case's result and error text.
 * Args: session arguments. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "c_listener.h"
#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "wine_signal.h"

/* The smallest stack a Windows host commonly gives its worker threads. */
#define SMALL_STACK_BYTES (64 * 1024)

typedef struct IdentifyCall {
  void* client;
  const int16_t* samples;
  int32_t count;
  int32_t result;
} IdentifyCall;

static void identify(IdentifyCall* call) {
  call->result = raw_identify_audio(call->client, KLYRA_CLIENT_IDENTIFY_AUDIO, call->samples,
                                    call->count, KLYRA_TEST_RATE, 0, 0, 1);
}

static DWORD WINAPI identify_on_thread(LPVOID argument) {
  identify((IdentifyCall*)argument);
  return 0;
}

/* A stack overflow on the thread ends the whole program. */
static void identify_on_small_stack(IdentifyCall* call) {
  HANDLE thread = CreateThread(NULL, SMALL_STACK_BYTES, identify_on_thread, call,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
  report_check("small-stack.thread", thread != NULL, "CreateThread failed: %lu",
               (unsigned long)GetLastError());
  if (thread == NULL) return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

static void report_case(void* client, const char* name, const IdentifyCall* call) {
  char key[64];
  snprintf(key, sizeof(key), "%s.result", name);
  report_value_int(key, call->result);
  snprintf(key, sizeof(key), "%s.error", name);
  report_value(key, raw_text(client, KLYRA_CLIENT_GET_ERROR_MESSAGE));
}

void group_hostile(const KlyraApi* api, int argc, char** argv) {
  void* client = open_session(api, argc, argv);
  if (client == NULL) return;
  const int32_t count = KLYRA_TEST_RATE;
  int16_t* samples = make_test_samples(0, count);
  IdentifyCall call = {client, samples, count, -1};

  identify(&call);
  report_case(client, "deep", &call);

  call.result = -1;
  identify_on_small_stack(&call);
  report_case(client, "deep-small-stack", &call);

  call.result = -1;
  identify_on_small_stack(&call);
  report_case(client, "deepest-small-stack", &call);
  void* song = raw_object_at(client, KLYRA_CLIENT_GET_RESULT, 0);
  report_value("deepest-small-stack.title",
               song != NULL ? raw_text(song, KLYRA_SONG_GET_TITLE) : "(no song)");

  identify(&call);
  report_case(client, "attributes", &call);

  CListener listener;
  c_listener_init(&listener, KLYRA_STAGE_WAITING);
  raw_void_object(client, KLYRA_CLIENT_SET_LISTENER, &listener);
  identify(&call);
  report_case(client, "trickle", &call);
  raw_void_object(client, KLYRA_CLIENT_SET_LISTENER, NULL);

  free(samples);
  raw_void(client, KLYRA_CLIENT_RELEASE);
}
