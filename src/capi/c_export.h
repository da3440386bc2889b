// The mark that exports a function of include/klyra.h from libSDKKlyra.so and
// SDKKlyra.dll (the DLL also lists it in SDKKlyra.def, with its ordinal).
#pragma once

#include "klyra.h"

#if defined(_WIN32)
#define KLYRA_C_EXPORT extern "C" __declspec(dllexport)
#else
#define KLYRA_C_EXPORT extern "C" __attribute__((visibility("default")))
#endif
