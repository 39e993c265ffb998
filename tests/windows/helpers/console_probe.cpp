// console_probe: looks into, or types into, the console of a running
// program, from outside it. For the end-to-end tests under wine.
//
//   console_probe break NAME.exe    presses Ctrl+Break there: a VK_CANCEL key
//                                   event with Ctrl held, written into that
//                                   console's input (wine cannot raise a real
//                                   CTRL_BREAK_EVENT)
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

int pressBreak() {
  HANDLE in = openConsole(L"CONIN$");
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
  if (argc != 3 || (std::wcscmp(argv[1], L"break") != 0 && std::wcscmp(argv[1], L"cursor") != 0)) {
    std::fputs("usage: console_probe break|cursor NAME.exe\n", stderr);
    return 2;
  }
  const DWORD pid = processNamed(argv[2]);
  if (pid == 0) return 1;
  FreeConsole();
  if (!AttachConsole(pid)) return 1;
  return std::wcscmp(argv[1], L"break") == 0 ? pressBreak() : reportCursor();
}
