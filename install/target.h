#pragma once
// The unit's name in LIB, TargetPath: the unit itself, or its copy from
// another disk, is renamed onto it in one step, replacing a namesake there,
// so that the name never holds part of a file.
#include "install/terms.h"

// Renames `from` to TargetPath, replacing a namesake only with `replace`.
// A momentary refusal is tried again after the run's pauses, but not where
// it cannot pass: the namesake refuses for good (read-only, or a folder),
// the disk cannot be written, or `from` is being deleted. Returns
// ERROR_SUCCESS, or the error of the last try.
DWORD RenameToTarget(const char *from, bool replace);

// Whether the namesake in LIB refuses to be replaced for good.
bool TargetRefusesForGood();
