/* The groups of cases that one run of host.exe performs: host.exe GROUP ARGS.
 * Each group reports through host_report.h; args are the words after the
 * group's name (server ports, file paths), documented at each group. */
#ifndef KLYRA_TESTS_WIN32_HOST_GROUPS_H
#define KLYRA_TESTS_WIN32_HOST_GROUPS_H

#include "host_api.h"

typedef void (*HostGroup)(const KlyraApi* api, int argc, char** argv);

/* Exports, factory, fresh-client slots, reference counts, settings. No args. */
void group_interface(const KlyraApi* api, int argc, char** argv);

/* The groups below take the session arguments of host_session.h first. */
void group_identify(const KlyraApi* api, int argc, char** argv);
void group_catalogue(const KlyraApi* api, int argc, char** argv);
void group_service(const KlyraApi* api, int argc, char** argv);
void group_listener(const KlyraApi* api, int argc, char** argv);
void group_identity(const KlyraApi* api, int argc, char** argv);
/* The COM server through a C COM client (session arguments, WAV_PATH). */
void group_com(const KlyraApi* api, int argc, char** argv);

/* The flat C interface beside the tables (session arguments). */
void group_capi(const KlyraApi* api, int argc, char** argv);

/* DllUnregisterServer twice. No args. */
void group_com_unregister(const KlyraApi* api, int argc, char** argv);

#endif
