#pragma once
// A unit's move where no rename can take it: LIB is on another disk, or the
// unit is a link, whose rename would move the link and not the unit it
// names. The unit is copied under the run's staging name by a copy that
// creates it, so that nothing else is ever written over; the copy is made
// writable, flushed to the disk, found as long as the unit (a copy can
// answer success short of the end: Wine's, when a read fails) and renamed
// onto the unit's name in one step; only then is the unit deleted, so that
// not even a power cut loses it. The unit's state is read before its copy,
// before the rename and before the deletion: a unit another program wrote
// or saved anew meanwhile is copied again, and after a few tries left, so
// that its newest bytes are never deleted. A step that fails leaves the
// staging name free of the copy, as far as the run can remove it, and the
// namesake in LIB as it was.
#include "install/terms.h"

// Moves the unit the search listed as `found` by its copy, replacing a
// namesake in LIB only with `replace`.
MoveResult MoveByCopy(const WIN32_FIND_DATAA &found, bool replace);
