#pragma once
// Moves one matched entry of the working folder into the target directory.
#include "install/names/unit_search.h"
#include "install/terms.h"

// Starts the moves of a run: no pause spent yet, and no unit put in place.
void BeginMoves();

// `match` is the search's record of the entry; TargetPath up to NameSlot
// holds the target directory, and StagingPath this run's staging file.
MoveResult MoveUnit(const UnitMatch &match);
