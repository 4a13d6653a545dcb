#pragma once
// Whether the kit's disk can be written at all. A CD or a DVD, or a stick
// whose write-protect switch is on, refuses every write: no unit can move
// there, and neither a pause nor closing a program helps; the kit must be
// copied to a disk first. Windows says so with ERROR_WRITE_PROTECT, or
// refuses with access denied and marks the volume read-only. A folder the
// user may not write in refuses with access denied alone, and so does a
// read-only mount under Wine, which marks no volume. The volume is asked
// only once a write was refused, and once a run.
#include "install/terms.h"

enum WriteRefusal {
  kNoRefusal,       // a failure of another kind
  kFolderRefuses,   // access denied: the user may not write here, or a
                    // program holds the name for a moment
  kMediumReadOnly,  // nothing can be written on this volume
};

// Starts a run in the kit's folder, nothing asked yet.
void BeginMedium();

// What a write refused with `error` says of the medium.
WriteRefusal RefusalOf(DWORD error);
