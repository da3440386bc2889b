/* host.exe: loads SDKKlyra.dll like a Windows host and runs one group of
 * cases through the raw tables; exit code 0 when every check passed. */
#include <stdio.h>
#include <string.h>

#include "host_groups.h"
#include "host_report.h"

typedef struct GroupEntry {
  const char* name;
  HostGroup run;
} GroupEntry;

static const GroupEntry kGroups[] = {
    {"interface", group_interface},
    {"identify", group_identify},
    {"catalogue", group_catalogue},
    {"service", group_service},
    {"listener", group_listener},
    {"identity", group_identity},
    {"com", group_com},
    {"com-unregister", group_com_unregister},
    {"capi", group_capi},
};

int main(int argc, char** argv) {
  /* Unbuffered, so that the DLL's diagnostic lines and ours keep their order. */
  setvbuf(stdout, NULL, _IONBF, 0);
  if (argc < 2) {
    printf("usage: host.exe GROUP [ARGS...]\n");
    return 2;
  }
  KlyraApi api;
  if (!load_klyra(&api)) return 1;
  for (size_t i = 0; i < sizeof(kGroups) / sizeof(kGroups[0]); ++i) {
    if (strcmp(kGroups[i].name, argv[1]) == 0) {
      kGroups[i].run(&api, argc - 2, argv + 2);
      printf("done %s\n", argv[1]);
      return report_failures() == 0 ? 0 : 1;
    }
  }
  printf("FAIL usage: unknown group %s\n", argv[1]);
  return 2;
}
