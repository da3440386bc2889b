/* The start of every group that talks to servers: the settings function
 * (ordinal 6) points the DLL at test servers on 127.0.0.1, then a client is
 * made and registered. Args: REDIRECTOR1_PORT REDIRECTOR2_PORT SERVER_PORT
 * CLIENT_ID, then the group's own. The caller releases the client. */
#ifndef KLYRA_TESTS_WIN32_HOST_SESSION_H
#define KLYRA_TESTS_WIN32_HOST_SESSION_H

#include "host_api.h"

#define SESSION_ARGUMENTS 4

/* The registered client, or null (with a FAIL line) when the args are
 * missing, the settings are refused or no client can be made. */
void* open_session(const KlyraApi* api, int argc, char** argv);

/* The samples of wine_signal.h from first to first + count - 1, in a buffer
 * the caller frees with free(). */
int16_t* make_test_samples(int32_t first, int32_t count);

#endif
