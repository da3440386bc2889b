// BSTRs from OLE Automation and the conversions of the thread's ANSI code
// page through the system's code-page functions.
// windows.h first: oleauto.h relies on its types.
#include <windows.h>
// clang-format off
#include <oleauto.h>
// clang-format on

#include <atomic>
#include <cstdlib>

#include "platform/com_string.h"

namespace klyra::platform {
namespace {

// CP_THREAD_ACP exists from Windows 2000 on; older systems name the code page
// through the thread's locale, with the process's ANSI code page as fallback.
UINT ChooseCodePage() {
  const DWORD version = GetVersion();
  const bool nt = (version & 0x80000000u) == 0;
  if (nt && LOBYTE(LOWORD(version)) >= 5) return CP_THREAD_ACP;
  char number[16];
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, number, sizeof(number)) > 0) {
    const int page = std::atoi(number);
    if (page > 0) return static_cast<UINT>(page);
  }
  return GetACP();
}

// Chosen once per process, at the first conversion. Concurrent first calls
// compute the same value, so no lock is needed.
UINT CodePage() {
  static std::atomic<UINT> chosen{0};
  UINT page = chosen.load(std::memory_order_relaxed);
  if (page == 0) {
    page = ChooseCodePage();
    chosen.store(page, std::memory_order_relaxed);
  }
  return page;
}

}  // namespace

KlyraBstr AllocateBstr(const KlyraOleChar* chars, uint32_t length) {
  return SysAllocStringLen(chars, length);
}

void FreeBstr(KlyraBstr text) { SysFreeString(text); }

uint32_t BstrByteLength(KlyraBstr text) { return SysStringByteLen(text); }

int32_t WideToAnsi(const KlyraOleChar* chars, int32_t length, char* out, int32_t size) {
  if (length <= 0) return 0;
  return WideCharToMultiByte(CodePage(), 0, chars, length, out, out == nullptr ? 0 : size, nullptr,
                             nullptr);
}

int32_t AnsiToWide(const char* text, int32_t length, KlyraOleChar* out, int32_t size) {
  if (length <= 0) return 0;
  return MultiByteToWideChar(CodePage(), 0, text, length, out, out == nullptr ? 0 : size);
}

}  // namespace klyra::platform
