/*
 * Holds the English text of every TextKey in one array indexed by the key, so TextOf is a plain
 * array lookup. Only position links a text to its key: each entry's comment names its key, but the
 * code does not check that name. A new key therefore needs its text at the same place in the
 * array, and kKeyNames in text_keys.cpp needs its name at the same place too.
 */
#include "install/texts.h"

namespace {

// Texts holding {n} take a count at kCountMark: kTextLeftOne and kTextLeftMany take the number of
// units left, kTextMoreLeft takes those beyond the named ones, and kTextSystemError takes the
// error code. Reason texts start in lower case and end with a period, like the end of a sentence.
// Remedies are whole sentences. kLeftOnError and kLeftWriteRefused have no reason text of their
// own here, so the thirteen reason texts run from kTextPathTooLong to kTextUnitChanged.
const char *const kTexts[] = {
    // kTextInstalled
    "KALVO successfully installed!",
    // kTextNoWorkDir
    "KALVO was not installed: the path of the working folder could not be read or is too "
    "long.",
    // kTextWorkDirNotExact
    "KALVO was not installed: this system's code page cannot spell the path of the working "
    "folder exactly. Move the kit to a folder with a plain name, then run install again.",
    // kTextNotInKit
    "KALVO was not installed: the working folder is a folder of Windows' own, not the kit's "
    "folder. Start install in the kit's folder, for example by double-clicking it there.",
    // kTextReturnFailed
    "KALVO was not installed: the working folder could not be entered again.",
    // kTextSearchBroken
    "KALVO installation incomplete: the working folder could not be searched to the end, so "
    "unit files may be left in it.",
    // kTextLeftOne
    "KALVO installation incomplete: {n} unit file was left in the working folder.",
    // kTextLeftMany
    "KALVO installation incomplete: {n} unit files were left in the working folder.",
    // kTextMoreLeft
    "and {n} more.",
    // kTextSystemError
    "system error {n}.",
    // kTextPathTooLong
    "its path in LIB would be too long.",
    // kTextTargetIsSource
    "LIB is this same folder under another name.",
    // kTextNameUnreachable
    "Windows paths cannot name a file whose name ends in a dot or a space.",
    // kTextNameHoldsPath
    "Windows paths cannot name a file whose name holds \\ / : * ? \" < > | or a control "
    "character.",
    // kTextNameNotExact
    "this system's code page cannot spell its name exactly.",
    // kTextDeviceName
    "Windows keeps this name for a device.",
    // kTextNameTaken
    "a unit whose name differs from it only in case went to LIB in this run; rename one of "
    "the two.",
    // kTextNoRoomForName
    "this run could not keep track of more units.",
    // kTextNoStagingName
    "every name for its copy in LIB was taken.",
    // kTextShortNameTaken
    "its name is the short name of another file in LIB.",
    // kTextCopyNotWhole
    "its copy in LIB came out shorter or longer than the unit: the disk or the unit may be "
    "failing, or a program was writing the unit.",
    // kTextReadOnlyMedium
    "the disk the kit is on cannot be written to.",
    // kTextUnitChanged
    "a program kept writing it while it was being copied to LIB.",
    // kTextStagingLeft
    "Another program held these copies, so they stay in LIB; delete them:",
    // kTextRemedyInUse
    "Close the programs that use these units, or clear the read-only attribute of their "
    "namesakes in LIB, then run install again.",
    // kTextRemedyLib
    "Make LIB a folder of its own that you can write to, then run install again.",
    // kTextRemedyRename
    "Rename the unit files named above, then run install again.",
    // kTextRemedyStaging
    "Delete the leftover ~kalvo-*.tmp files in LIB, then run install again.",
    // kTextRemedyShorterPath
    "Move the kit to a folder with a shorter path, then run install again.",
    // kTextRemedyDiskFull
    "Free some space on the disk, then run install again.",
    // kTextRemedyRunAgain
    "Run install again to move the rest.",
    // kTextRemedyCopyKit
    "Copy the kit to a folder on a disk you can write to (a CD or a write-protected stick "
    "cannot take LIB), then run install there.",
    // kTextRemedyNoWrite
    "You may not write in the kit's folder, or its disk cannot be written to. Copy or move "
    "the kit to a folder of your own on a disk and run install there, or ask whoever owns "
    "the folder.",
    // kTextRemedyGeneral
    "Mend what is said of each unit above, then run install again.",
};
// Stops the build when a key is added or removed without its text. Only the count is checked, so
// two texts swapped still compile.
static_assert(sizeof kTexts / sizeof kTexts[0] == kTextCount, "a text for every key");

}  // namespace

// key must be below kTextCount; nothing here checks it.
const char *TextOf(TextKey key) { return kTexts[key]; }
