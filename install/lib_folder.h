#pragma once
// The run's two folders: the kit's, and LIB, made where it is missing. Why
// LIB could not be made tells the units that then cannot go there. Once
// the kit's folder is current again, both are opened: what they are tells
// whether LIB is the kit's folder itself under another name (a junction, a
// link, a bind mount), where a unit would be put onto itself; and after the
// last unit their names are flushed to the disk, LIB's first, so that the
// box tells of moves that a power cut cannot undo.
#include "install/terms.h"

// Starts a run: LIB neither made nor opened.
void BeginLib();

// LIB is at TargetPath and could not be made, for `error`.
void NoteLibNotMade(DWORD error);

// Why a unit is left whose move found no LIB, and in *code the error to
// show: what kept LIB from being made, but a file holding its name.
LeftReason WhyNoLib(DWORD *code);

// Opens the working folder and LIB (at TargetPath, where `libFormed`), for
// writing where the user may write, and tells the place of LIB from what
// they are: one folder, where their volumes and indexes are the same and
// LIB holds itself (Wine gives every folder of a drive one volume, and a
// mount's root can have the index of another's).
void OpenFolders(bool libFormed);

// Flushes the names of LIB, then those of the kit's folder, to the disk,
// and closes both. A folder that refuses the flush leaves what the file
// system made of the moves as it is: every unit stands under one name.
void CloseFolders();
