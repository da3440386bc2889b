/* Group "identity": one identification, whose request carries the user
 * identity that the DLL reads from the registry of the wine prefix (the
 * driver writes the values beforehand with wine reg). Args: session
 * arguments, then an optional user-id override for client slot 1. */
#include <stdlib.h>

#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "wine_signal.h"

void group_identity(const KlyraApi* api, int argc, char** argv) {
  void* client = open_session(api, argc, argv);
  if (client == NULL) return;
  if (argc > SESSION_ARGUMENTS) {
    raw_void_text(client, KLYRA_CLIENT_SET_USER_ID_OVERRIDE, argv[SESSION_ARGUMENTS]);
  }
  const int32_t count = KLYRA_TEST_RATE;
  int16_t* samples = make_test_samples(0, count);
  report_value_int("identity.result", raw_identify_audio(client, KLYRA_CLIENT_IDENTIFY_AUDIO,
                                                         samples, count, KLYRA_TEST_RATE, 0, 0, 1));
  free(samples);
  raw_void(client, KLYRA_CLIENT_RELEASE);
}
