#pragma once
// The copy of a unit under the run's staging name, up to the moment it may
// take the unit's name: made by a copy that creates it, so that nothing
// else is ever written over; made writable; flushed to the disk; and found
// as long as its unit, for a copy can answer success short of the end
// (Wine's, when a read fails). A step that fails leaves the staging name
// free of the copy, as far as the run can remove it.
#include "install/terms.h"

// Gone, or going: a name another program deleted while it held the file
// open stays until it lets go, and Windows refuses even a look at it (the
// search's listing of the folder grants the look at anything else).
bool Vanished(const char *name);

enum CopyResult { kCopied, kCopyFailed, kNoNameLeft };

// Copies the unit `name` to StagingPath. On kCopyFailed, *reason and *code
// say why it is left.
CopyResult CopyToStaging(const char *name, LeftReason *reason, DWORD *code);

// Makes the copy of the unit the search listed as `found` writable,
// flushes it and checks that it is whole. False with *reason (and *code,
// for an error) set when that fails.
bool SecureStaging(const WIN32_FIND_DATAA &found, LeftReason *reason, DWORD *code);
