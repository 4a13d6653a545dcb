#include "install/medium.h"

namespace {

enum VolumeState { kVolumeNotAsked, kVolumeWritable, kVolumeReadOnly };

VolumeState Volume;

// The current folder is the kit's, on whose volume LIB is. A volume that
// cannot say is taken for one that can be written: the refusal is then
// told as a folder's.
bool VolumeReadOnly() {
  if (Volume == kVolumeNotAsked) {
    DWORD flags = 0;
    const bool known =
        GetVolumeInformationA(nullptr, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != FALSE;
    Volume = known && (flags & FILE_READ_ONLY_VOLUME) != 0 ? kVolumeReadOnly : kVolumeWritable;
  }
  return Volume == kVolumeReadOnly;
}

}  // namespace

void BeginMedium() { Volume = kVolumeNotAsked; }

WriteRefusal RefusalOf(DWORD error) {
  if (error == ERROR_WRITE_PROTECT) return kMediumReadOnly;
  if (error != ERROR_ACCESS_DENIED) return kNoRefusal;
  return VolumeReadOnly() ? kMediumReadOnly : kFolderRefuses;
}
