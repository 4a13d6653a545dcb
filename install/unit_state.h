#pragma once
// What the run can tell of a unit in the working folder beyond the search's
// record: whether it is gone, and its state now. A unit copied to another
// disk is deleted only when its state is as it was before its copy, so that
// a program that wrote it meanwhile, or saved a new one under its name,
// never loses what it wrote.
#include "install/terms.h"

// Gone, or going: a name another program deleted while it held the file
// open stays until it lets go, and Windows refuses even a look at it (the
// search's listing of the folder grants the look at anything else).
bool Vanished(const char *name);

// The result for an entry that was not moved: left, unless it is gone,
// moved away meanwhile by another run. Gone means gone by its name and by
// its short name, in case paths reach it by the one and not the other.
MoveResult LeftUnlessGone(const WIN32_FIND_DATAA &found, LeftReason reason,
                          DWORD error = ERROR_SUCCESS);

// Which file a name reaches (its volume and index), its size, and when it
// was last written and last changed in any way.
struct UnitState {
  DWORD volume, indexHigh, indexLow;
  long long size, lastWrite, lastChange;
};

// Reads the state of the unit `name` through a handle that follows a link,
// as a copy does. False with *code set when it cannot be read.
bool ReadUnitState(const char *name, UnitState *state, DWORD *code);

bool SameState(const UnitState &a, const UnitState &b);

// Makes the file at `path`, a unit or its copy in LIB, writable, keeping
// its other attributes as the search listed them (`listed`): one that
// stayed read-only would refuse to be replaced by the next version of its
// unit.
bool MakeWritable(const char *path, DWORD listed);
