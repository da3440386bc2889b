/*
 * Turns the leading command arguments into a registered client and builds sample buffers for the
 * groups. The settings go to the DLL before the factory makes the client, and registration comes
 * last, once both steps have succeeded.
 */
#include "host_session.h"

#include <stdio.h>
#include <stdlib.h>

#include "host_report.h"
#include "raw_calls.h"
#include "wine_signal.h"

/* Long enough for wine under load, short enough that a silent redirector
 * cannot stall a group for long. */
#define REDIRECTOR_WAIT_MS 3000

void* open_session(const KlyraApi* api, int argc, char** argv) {
  /* argv[0] is already the first redirector port, not a program name, so four arguments fill
     argv[0] to argv[3]. */
  if (argc < SESSION_ARGUMENTS) {
    report_check("session.arguments", 0, "expected %d arguments, got %d", SESSION_ARGUMENTS, argc);
    return NULL;
  }
  KlyraServiceSettings settings;
  settings.redirectorHost1 = "127.0.0.1";
  settings.redirectorPort1 = atoi(argv[0]);
  settings.redirectorHost2 = "127.0.0.1";
  settings.redirectorPort2 = atoi(argv[1]);
  settings.serverHost = "127.0.0.1";
  settings.serverPort = atoi(argv[2]);
  settings.redirectorWaitMs = REDIRECTOR_WAIT_MS;
  const int32_t accepted = api->set_settings(&settings);
  report_int("session.settings", accepted, KLYRA_OK);
  void* client = api->factory();
  report_check("session.client", client != NULL, "DllFactory2 returned null");
  if (accepted != KLYRA_OK || client == NULL) return NULL;
  raw_void_text(client, KLYRA_CLIENT_REGISTER, argv[3]);
  return client;
}

int16_t* make_test_samples(int32_t first, int32_t count) {
  /* malloc(0) may return null, so a count of zero or less still asks for room for one sample; the
     loop then writes nothing. */
  int16_t* samples = (int16_t*)malloc(sizeof(int16_t) * (size_t)(count > 0 ? count : 1));
  for (int32_t i = 0; i < count; ++i) samples[i] = klyra_test_sample(first + i);
  return samples;
}
