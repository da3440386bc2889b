/* Group "interface": what a host can check without a server. The export table
 * by name and by ordinal, the factory, every slot of a fresh client that needs
 * no server, reference counts, the settings function's checks, and
 * unloading and loading the DLL again.
 * Args: "with-com" when the DLL must also export the COM entry points. */
#include <stdio.h>
#include <string.h>

#include "host_groups.h"
#include "host_report.h"
#include "raw_calls.h"

typedef struct ExportCase {
  const char* name;
  int ordinal;
  int is_com;
} ExportCase;

static const ExportCase kExports[] = {
    {"DllFactory2", 1, 0},
    {"DllCanUnloadNow", 2, 1},
    {"DllGetClassObject", 3, 1},
    {"DllRegisterServer", 4, 1},
    {"DllUnregisterServer", 5, 1},
    {"KlyraSetServiceSettings", 6, 0},
    /* The flat C interface of klyra.h: its first and last ordinals (every
     * one is checked by the driver's reading of the export table). */
    {"klyra_free", 7, 0},
    {"klyra_client_set_max_wait", 70, 0},
};

/* The first ordinal after the last export. */
#define FIRST_FREE_ORDINAL 71

static void check_exports(const KlyraApi* api, int with_com) {
  char name[96];
  for (size_t i = 0; i < sizeof(kExports) / sizeof(kExports[0]); ++i) {
    const ExportCase* c = &kExports[i];
    FARPROC by_name = GetProcAddress(api->module, c->name);
    FARPROC by_ordinal = GetProcAddress(api->module, MAKEINTRESOURCEA(c->ordinal));
    snprintf(name, sizeof(name), "export.%s@%d", c->name, c->ordinal);
    if (!c->is_com || with_com) {
      report_check(name, by_name != NULL && by_name == by_ordinal, "by name %p, by ordinal %p",
                   (void*)by_name, (void*)by_ordinal);
    } else {
      report_check(name, by_name == by_ordinal, "by name %p, by ordinal %p", (void*)by_name,
                   (void*)by_ordinal);
    }
  }
  report_check("export.no-ordinal-after-the-last",
               GetProcAddress(api->module, MAKEINTRESOURCEA(FIRST_FREE_ORDINAL)) == NULL,
               "ordinal %d is exported", FIRST_FREE_ORDINAL);
}

typedef struct TextSlotCase {
  const char* name;
  int slot;
  const char* expected;
} TextSlotCase;

typedef struct IntSlotCase {
  const char* name;
  int slot;
  int32_t expected;
} IntSlotCase;

typedef struct IndexCase {
  const char* name;
  int32_t index;
} IndexCase;

static const TextSlotCase kFreshTexts[] = {
    {"GetVersion", KLYRA_CLIENT_GET_VERSION, KLYRA_VERSION},
    {"GetErrorMessage", KLYRA_CLIENT_GET_ERROR_MESSAGE, ""},
};

static const IntSlotCase kFreshInts[] = {
    {"GetResultCount", KLYRA_CLIENT_GET_RESULT_COUNT, 0},
};

/* Outside the empty result list: the robust answer is null. */
static const IndexCase kResultIndexes[] = {{"GetResult(0)", 0},
                                           {"GetResult(1)", 1},
                                           {"GetResult(-1)", -1},
                                           {"GetResult(MAX)", 0x7fffffff}};

/* Every read-only slot of a client that has no results yet. */
static void check_fresh_slots(void* client, const char* stage) {
  char name[96];
  for (size_t i = 0; i < sizeof(kFreshTexts) / sizeof(kFreshTexts[0]); ++i) {
    snprintf(name, sizeof(name), "client.%s.%s", stage, kFreshTexts[i].name);
    report_text(name, raw_text(client, kFreshTexts[i].slot), kFreshTexts[i].expected);
  }
  for (size_t i = 0; i < sizeof(kFreshInts) / sizeof(kFreshInts[0]); ++i) {
    snprintf(name, sizeof(name), "client.%s.%s", stage, kFreshInts[i].name);
    report_int(name, raw_int(client, kFreshInts[i].slot), kFreshInts[i].expected);
  }
  for (size_t i = 0; i < sizeof(kResultIndexes) / sizeof(kResultIndexes[0]); ++i) {
    snprintf(name, sizeof(name), "client.%s.%s", stage, kResultIndexes[i].name);
    void* record = raw_object_at(client, KLYRA_CLIENT_GET_RESULT, kResultIndexes[i].index);
    report_check(name, record == NULL, "got %p for an empty list", record);
  }
}

static void check_factory(const KlyraApi* api) {
  void* first = api->factory();
  void* second = api->factory();
  report_check("factory.returns-client", first != NULL && second != NULL, "null client");
  if (first == NULL || second == NULL) return;
  report_check("factory.distinct-objects", first != second, "same object twice");
  report_check("factory.shared-table", *(void**)first == *(void**)second,
               "two clients with different tables");
  const char* text = raw_text(first, KLYRA_CLIENT_GET_ERROR_MESSAGE);
  report_check("client.error-text-stable", text == raw_text(first, KLYRA_CLIENT_GET_ERROR_MESSAGE),
               "error text moved between calls");
  report_check("client.error-text-own", text != raw_text(second, KLYRA_CLIENT_GET_ERROR_MESSAGE),
               "two clients share one error text");
  raw_void(first, KLYRA_CLIENT_RELEASE);
  raw_void(second, KLYRA_CLIENT_RELEASE);
}

/* The setters take texts, numbers and objects; after them the read-only
 * slots must still answer as before (a slot off by one would not). */
static void check_setters(const KlyraApi* api) {
  void* client = api->factory();
  if (client == NULL) return;
  check_fresh_slots(client, "fresh");
  raw_void_text(client, KLYRA_CLIENT_REGISTER, "host-client-id");
  raw_void_text(client, KLYRA_CLIENT_REGISTER, NULL);
  raw_void_text(client, KLYRA_CLIENT_SET_USER_ID_OVERRIDE, "OVERRIDE12");
  raw_void_text(client, KLYRA_CLIENT_SET_USER_ID_OVERRIDE, NULL);
  raw_void_object(client, KLYRA_CLIENT_SET_LISTENER, NULL);
  check_fresh_slots(client, "after-setters");
  raw_void(client, KLYRA_CLIENT_RELEASE);
}

/* AddRef and Release balance; the table pointer of a freed object would be
 * overwritten by the heap, so an early destruction shows. */
static void check_reference_counts(const KlyraApi* api) {
  void* client = api->factory();
  if (client == NULL) return;
  void* table = *(void**)client;
  for (int i = 0; i < 3; ++i) raw_void(client, KLYRA_CLIENT_ADD_REF);
  for (int i = 0; i < 3; ++i) raw_void(client, KLYRA_CLIENT_RELEASE);
  report_check("refcount.balanced-keeps-client", *(void**)client == table,
               "table pointer changed after AddRef/Release pairs");
  report_text("refcount.client-still-answers", raw_text(client, KLYRA_CLIENT_GET_VERSION),
              KLYRA_VERSION);
  raw_void(client, KLYRA_CLIENT_RELEASE);

  /* Many create/release cycles: the count starts at 1 and the last Release
   * frees the client, so this neither crashes nor exhausts the heap. */
  int made = 0;
  for (int i = 0; i < 20000; ++i) {
    void* c = api->factory();
    if (c == NULL) break;
    raw_void(c, KLYRA_CLIENT_ADD_REF);
    raw_void(c, KLYRA_CLIENT_RELEASE);
    raw_void(c, KLYRA_CLIENT_RELEASE);
    ++made;
  }
  report_int("refcount.create-release-cycles", made, 20000);
}

static void check_settings(const KlyraApi* api) {
  char long_host[129];
  memset(long_host, 'h', 128);
  long_host[128] = '\0';
  KlyraServiceSettings settings;
  memset(&settings, 0, sizeof(settings));

  report_int("settings.null", api->set_settings(NULL), KLYRA_USAGE_ERROR);
  report_int("settings.all-kept", api->set_settings(&settings), KLYRA_OK);
  settings.serverHost = long_host;
  report_int("settings.host-128-refused", api->set_settings(&settings), KLYRA_USAGE_ERROR);
  settings.serverHost = NULL;
  settings.redirectorHost2 = long_host;
  report_int("settings.redirector-128-refused", api->set_settings(&settings), KLYRA_USAGE_ERROR);
  long_host[127] = '\0';
  report_int("settings.host-127-accepted", api->set_settings(&settings), KLYRA_OK);
}

/* A host may unload the DLL and load it again; the new instance starts from
 * its load-time state. Runs last: the group's module handle is released. */
static void check_reload(const KlyraApi* api) {
  HMODULE again = LoadLibraryA("SDKKlyra.dll");
  report_check("module.loaded-once", again == api->module, "a second instance was loaded");
  FreeLibrary(again);
  FreeLibrary(api->module);
  report_check("module.unloaded", GetModuleHandleA("SDKKlyra.dll") == NULL,
               "still loaded after the last FreeLibrary");
  KlyraApi reloaded;
  if (!load_klyra(&reloaded)) return;
  void* client = reloaded.factory();
  report_check("module.reloaded-client", client != NULL, "no client after reloading");
  if (client == NULL) return;
  report_text("module.reloaded-version", raw_text(client, KLYRA_CLIENT_GET_VERSION), KLYRA_VERSION);
  raw_void(client, KLYRA_CLIENT_RELEASE);
}

void group_interface(const KlyraApi* api, int argc, char** argv) {
  const int with_com = argc > 0 && strcmp(argv[0], "with-com") == 0;
  check_exports(api, with_com);
  check_factory(api);
  check_setters(api);
  check_reference_counts(api);
  check_settings(api);
  check_reload(api);
}
