/* Test helper, run under Wine: a Windows program that holds a file open
   for reading and writing without sharing its deletion, as an editor does,
   from the moment it makes the file HELD until the file RELEASE stands;
   then it writes TEXT at the end of the file and lets go.
     holder.exe FILE HELD RELEASE TEXT */
#include <windows.h>

int main(int argc, char **argv) {
  if (argc != 5) return 2;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(CreateFileA(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  /* At most five minutes, as long as a run under Wine may take. */
  for (int tenths = 0; tenths < 3000; ++tenths) {
    if (GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  DWORD written = 0;
  SetFilePointer(file, 0, NULL, FILE_END);
  const BOOL wrote = WriteFile(file, argv[4], (DWORD)lstrlenA(argv[4]), &written, NULL);
  CloseHandle(file);
  return wrote ? 0 : 1;
}
