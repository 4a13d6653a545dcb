/* Another program that opens the installer's new copy in LIB as a virus
   scanner does: it waits for LIB\~kalvo-*.tmp to appear in the current
   folder, opens it for reading, sharing reading and writing but not its
   deletion, holds it for the milliseconds given and prints "held".
     holder.exe MS */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char **argv) {
  char path[MAX_PATH];
  WIN32_FIND_DATAA found;
  HANDLE file = INVALID_HANDLE_VALUE;
  const DWORD start = GetTickCount();
  while (file == INVALID_HANDLE_VALUE && GetTickCount() - start < 60000) {
    HANDLE search = FindFirstFileA("LIB\\~kalvo-*.tmp", &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      snprintf(path, sizeof path, "LIB\\%s", found.cFileName);
      file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                         OPEN_EXISTING, 0, NULL);
    }
    if (file == INVALID_HANDLE_VALUE) Sleep(1);
  }
  if (file == INVALID_HANDLE_VALUE) return 1;
  Sleep(argc > 1 ? strtoul(argv[1], NULL, 10) : 1500);
  CloseHandle(file);
  puts("held");
  return 0;
}
