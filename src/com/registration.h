// The registry entries of the server's class under HKEY_CLASSES_ROOT:
// "CLSID\{<registered identifier>}" and its "InprocServer32" subkey, whose
// default value is the module file name. Out: 0, or the failing registry
// call's status as an HRESULT (facility Win32, severity set).
#pragma once

#include "SDKKlyraCom.h"

namespace klyra::com {

// Creates both keys and sets the value; stops at the first failing call,
// leaving what it made before.
KlyraHResult RegisterServer();
// Deletes InprocServer32, then the class key, below "CLSID" (which stays);
// stops at the first failing call.
KlyraHResult UnregisterServer();

}  // namespace klyra::com
