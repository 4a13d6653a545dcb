/* What a flush costs a unit's move under Wine, and through which way:
   flush_ways.exe N MODE moves N files u<i>.dcu of the current folder into
   LIB by a copy, a rename and a delete, as the installer does, and prints
   the milliseconds. MODE 0: as the last build that did not flush; 1: the
   copy opened and closed too; 2: opened, flushed and closed (the
   installer's way); 3: the copy made through a handle of its own (read,
   written, its times set, flushed). bench/flush_ways.sh runs it. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
static char buf[65536];
int main(int argc, char **argv) {
  int n = atoi(argv[1]), mode = atoi(argv[2]);
  char src[64], dst[64];
  LARGE_INTEGER f, a, b;
  CreateDirectoryA("LIB", NULL);
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  for (int i = 1; i <= n; ++i) {
    snprintf(src, sizeof src, "u%d.dcu", i);
    snprintf(dst, sizeof dst, "LIB\\u%d.dcu", i);
    if (mode < 3) {
      CopyFileA(src, "LIB\\~k.tmp", TRUE);
      if (mode >= 1) {
        HANDLE h = CreateFileA("LIB\\~k.tmp", GENERIC_WRITE, 7, NULL, OPEN_EXISTING, 0, NULL);
        if (mode == 2) FlushFileBuffers(h);
        CloseHandle(h);
      }
    } else {
      HANDLE in = CreateFileA(src, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
      HANDLE out = CreateFileA("LIB\\~k.tmp", GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
      DWORD got, put;
      FILETIME c, la, lw;
      while (ReadFile(in, buf, sizeof buf, &got, NULL) && got > 0) WriteFile(out, buf, got, &put, NULL);
      GetFileTime(in, &c, &la, &lw);
      SetFileTime(out, &c, &la, &lw);
      FlushFileBuffers(out);
      CloseHandle(out);
      CloseHandle(in);
    }
    MoveFileExA("LIB\\~k.tmp", dst, MOVEFILE_REPLACE_EXISTING);
    DeleteFileA(src);
  }
  QueryPerformanceCounter(&b);
  printf("%.1f\n", (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart);
  return 0;
}
