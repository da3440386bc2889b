/* example_host.c - identifies a WAV file with SDKKlyra.dll from plain C.
 * Build: i686-w64-mingw32-gcc -I include example_host.c -o example_host.exe
 * Run:   example_host.exe CLIENT_ID FILE.wav [HOST PORT]
 * With HOST and PORT the SDK asks that service (redirector and server)
 * instead of its built-in one. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "SDKKlyra.h"

/* The tables' operations are C++ virtual functions: slot N of an object is
 * entry N of the table its first word points to, called with thiscall. */
#define SLOT(object, index) ((*(void***)(object))[index])
typedef void(__thiscall* TextSetter)(void* self, const char* text);
typedef const char*(__thiscall* TextGetter)(void* self);
typedef int32_t(__thiscall* NumberGetter)(void* self);
typedef void*(__thiscall* ItemGetter)(void* self, int32_t index);
typedef int32_t(__thiscall* FileIdentifier)(void* self, const char* path, int32_t action);
typedef void(__thiscall* Action)(void* self);

typedef IdentificationClient*(__cdecl* Factory)(void);
typedef int32_t(__cdecl* SettingsSetter)(const KlyraServiceSettings* settings);

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    fprintf(stderr, "usage: %s CLIENT_ID FILE.wav [HOST PORT]\n", argv[0]);
    return 2;
  }
  HMODULE sdk = LoadLibraryA("SDKKlyra.dll");
  if (sdk == NULL) return 1;
  Factory factory = (Factory)(void*)GetProcAddress(sdk, "DllFactory2");
  if (argc == 5) {
    SettingsSetter setSettings =
        (SettingsSetter)(void*)GetProcAddress(sdk, "KlyraSetServiceSettings");
    const int32_t port = atoi(argv[4]);
    KlyraServiceSettings settings = {argv[3], port, argv[3], port, argv[3], port, 0};
    if (setSettings == NULL || setSettings(&settings) != KLYRA_OK) return 1;
  }
  void* client = factory();
  if (client == NULL) return 1;

  ((TextSetter)SLOT(client, KLYRA_CLIENT_REGISTER))(client, argv[1]);
  printf("SDK %s\n", ((TextGetter)SLOT(client, KLYRA_CLIENT_GET_VERSION))(client));
  const int32_t code =
      ((FileIdentifier)SLOT(client, KLYRA_CLIENT_IDENTIFY_AUDIO_FILE))(client, argv[2], 1);
  if (code != KLYRA_OK) {
    printf("failed (%d): %s\n", (int)code,
           ((TextGetter)SLOT(client, KLYRA_CLIENT_GET_ERROR_MESSAGE))(client));
  } else {
    const int32_t count = ((NumberGetter)SLOT(client, KLYRA_CLIENT_GET_RESULT_COUNT))(client);
    for (int32_t i = 0; i < count; ++i) {
      void* song = ((ItemGetter)SLOT(client, KLYRA_CLIENT_GET_RESULT))(client, i);
      const char* title = ((TextGetter)SLOT(song, KLYRA_SONG_GET_TITLE))(song);
      const char* artist = ((TextGetter)SLOT(song, KLYRA_SONG_GET_ARTIST))(song);
      printf("%d. %s - %s (confidence %d)\n", (int)i + 1, artist ? artist : "?",
             title ? title : "?", (int)((NumberGetter)SLOT(song, KLYRA_SONG_GET_CONFIDENCE))(song));
    }
  }
  ((Action)SLOT(client, KLYRA_CLIENT_RELEASE))(client); /* never free() the client */
  return code == KLYRA_OK ? 0 : 1;
}
