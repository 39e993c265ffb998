// console_probe: looks into, or types into, the console of a running
// program, from outside it. For the end-to-end tests under wine.
//
//   console_probe break NAME.exe [TEXT]
//                                   presses Ctrl+Break there: a VK_CANCEL key
//                                   event with Ctrl held, written into that
//                                   console's input (wine cannot raise a real
//                                   CTRL_BREAK_EVENT); with TEXT, its
//                                   characters typed just before it, in the
//                                   same write
//   console_probe cursor NAME.exe   prints where that console's cursor stands,
//                                   from the window's top-left (1-based), and
//                                   whether it is shown: "18 1 visible"; the
//                                   pane shows the place only while it is
//
// Exit status 0 when done, 1 when the program or its console is not there.
#include <windows.h>

#include <tlhelp32.h>  // after <windows.h>, which it needs

#include <cstdio>
#include <cwchar>
#include <vector>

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

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

KEY_EVENT_RECORD keyEvent(bool down, WORD virtualKey, WORD scanCode, wchar_t c, DWORD control) {
  KEY_EVENT_RECORD k{};
  k.bKeyDown = down ? TRUE : FALSE;
  k.wRepeatCount = 1;
  k.wVirtualKeyCode = virtualKey;
  k.wVirtualScanCode = scanCode;
  k.uChar.UnicodeChar = c;
  k.dwControlKeyState = control;
  return k;
}

int pressBreak(const wchar_t* typedBefore) {
  HANDLE in = openConsole(L"CONIN$");
  if (in == INVALID_HANDLE_VALUE) return 1;
  std::vector<INPUT_RECORD> events;
  auto add = [&](const KEY_EVENT_RECORD& k) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent = k;
    events.push_back(r);
  };
  for (const wchar_t* c = typedBefore; *c != 0; ++c) {
    const SHORT key = VkKeyScanW(*c);
    const auto virtualKey = static_cast<WORD>(key & 0xFF);
    const auto scanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    add(keyEvent(true, virtualKey, scanCode, *c, 0));
    add(keyEvent(false, virtualKey, scanCode, *c, 0));
  }
  add(keyEvent(true, VK_CANCEL, 0x46, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY));
  add(keyEvent(false, VK_CANCEL, 0x46, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY));
  DWORD written = 0;
  const BOOL ok = WriteConsoleInputW(in, events.data(), static_cast<DWORD>(events.size()), &written);
  CloseHandle(in);
  return ok && written == events.size() ? 0 : 1;
}

int reportCursor() {
  HANDLE out = openConsole(L"CONOUT$");
  if (out == INVALID_HANDLE_VALUE) return 1;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  const bool ok = GetConsoleScreenBufferInfo(out, &info) && GetConsoleCursorInfo(out, &cursor);
  CloseHandle(out);
  if (!ok) return 1;
  const int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  const int col = info.dwCursorPosition.X - info.srWindow.Left + 1;
  // To the caller's standard output, a pipe: the console is the program's.
  std::printf("%d %d %s\n", row, col, cursor.bVisible ? "visible" : "hidden");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool breakKey = argc >= 3 && argc <= 4 && std::wcscmp(argv[1], L"break") == 0;
  const bool cursor = argc == 3 && std::wcscmp(argv[1], L"cursor") == 0;
  if (!breakKey && !cursor) {
    std::fputs("usage: console_probe break NAME.exe [TEXT] | console_probe cursor NAME.exe\n", stderr);
    return 2;
  }
  const DWORD pid = processNamed(argv[2]);
  if (pid == 0) return 1;
  FreeConsole();
  if (!AttachConsole(pid)) return 1;
  return breakKey ? pressBreak(argc == 4 ? argv[3] : L"") : reportCursor();
}
