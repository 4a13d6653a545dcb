/* Opens the installer's new copy in LIB as a virus scanner does: waits (a
   minute at most) for LIB\~kalvo-*.tmp in the current folder, opens it for
   reading, sharing reading and writing but not its deletion, holds it for
   the milliseconds given and prints "held".      holder.exe MS */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char **argv) {
  char path[MAX_PATH] = "LIB\\";
  WIN32_FIND_DATAA found;
  HANDLE file = INVALID_HANDLE_VALUE, search;
  for (int tries = 0; file == INVALID_HANDLE_VALUE && tries < 60000; ++tries, Sleep(1)) {
    if ((search = FindFirstFileA("LIB\\~kalvo-*.tmp", &found)) == INVALID_HANDLE_VALUE) continue;
    FindClose(search);
    lstrcpynA(path + 4, found.cFileName, MAX_PATH - 4);
    file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       0, NULL);
  }
  if (argc < 2 || file == INVALID_HANDLE_VALUE) return 1;
  Sleep(strtoul(argv[1], NULL, 10));
  puts("held");
  return !CloseHandle(file);
}
