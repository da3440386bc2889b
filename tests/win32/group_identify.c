/* Group "identify": a WAV file identified end to end through slot 4, the
 * result records read through their slots, then a file that cannot be
 * opened, which must leave the records in place.
 * Args: session arguments, WAV_PATH (Windows path), ACTION. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "record_dump.h"

static void identify_file(void* client, const char* key, const char* path, int32_t action) {
  char name[64];
  snprintf(name, sizeof(name), "%s.result", key);
  report_value_int(name, raw_identify_file(client, KLYRA_CLIENT_IDENTIFY_AUDIO_FILE, path, action));
  snprintf(name, sizeof(name), "%s.error", key);
  report_value(name, raw_text(client, KLYRA_CLIENT_GET_ERROR_MESSAGE));
}

void group_identify(const KlyraApi* api, int argc, char** argv) {
  void* client = open_session(api, argc, argv);
  if (client == NULL) return;
  if (argc < SESSION_ARGUMENTS + 2) {
    report_check("identify.arguments", 0, "WAV_PATH and ACTION missing");
  } else {
    const char* path = argv[SESSION_ARGUMENTS];
    const int32_t action = (int32_t)strtol(argv[SESSION_ARGUMENTS + 1], NULL, 10);
    identify_file(client, "identify", path, action);
    dump_results("result", client);

    char missing[512];
    snprintf(missing, sizeof(missing), "%s.missing", path);
    identify_file(client, "missing", missing, action);
    dump_results("kept", client);
  }
  raw_void(client, KLYRA_CLIENT_RELEASE);
}
