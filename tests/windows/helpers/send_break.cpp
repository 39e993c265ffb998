// send_break NAME.exe: presses Ctrl+Break in the console of the running
// program NAME.exe, as a VK_CANCEL key event with Ctrl held, written into
// that console's input. For the end-to-end tests under wine, which cannot
// raise a real CTRL_BREAK_EVENT. Exit status 0 once the event is written.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

namespace {

DWORD processNamed(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: send_break NAME.exe\n", stderr);
    return 2;
  }
  const DWORD pid = processNamed(argv[1]);
  if (pid == 0) {
    std::fputs("send_break: no such process\n", stderr);
    return 1;
  }
  FreeConsole();
  if (!AttachConsole(pid)) return 1;
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return 1;
  INPUT_RECORD events[2]{};
  for (int i = 0; i < 2; ++i) {
    events[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = events[i].Event.KeyEvent;
    k.bKeyDown = i == 0 ? TRUE : FALSE;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = VK_CANCEL;
    k.wVirtualScanCode = 0x46;
    k.dwControlKeyState = LEFT_CTRL_PRESSED | ENHANCED_KEY;
  }
  DWORD written = 0;
  const BOOL ok = WriteConsoleInputW(in, events, 2, &written);
  CloseHandle(in);
  return ok && written == 2 ? 0 : 1;
}
