#pragma once
// When a step refused by another program is tried again. A virus scanner
// or a search indexer opens a file just written for a moment, and up to a
// second or two for a large one; Windows refuses to rename or delete the
// file meanwhile. A momentary refusal is tried again after growing pauses,
// about two and a half seconds in all for a step. The pauses of steps
// refused for good are spent for nothing, so a run spends at most so many
// of them: a folder that refuses every unit ends within seconds.
#include "install/terms.h"

// Each step's pauses, in turn: kRetryPauseCount of them, kStepWaitMs in all.
constexpr DWORD kRetryPausesMs[] = {10, 20, 40, 80, 160, 320, 640, 1280};
constexpr int kRetryPauseCount = sizeof kRetryPausesMs / sizeof kRetryPausesMs[0];
constexpr DWORD PausesMs(int count) {
  return count == 0 ? 0 : kRetryPausesMs[count - 1] + PausesMs(count - 1);
}
constexpr DWORD kStepWaitMs = PausesMs(kRetryPauseCount);
// The pauses a run may spend on steps refused for good.
constexpr DWORD kRunWasteMs = 5000;

// Starts a run with nothing spent.
void BeginRetries();

// A step's tries: call RetryAfter when a try failed with `error`. It
// pauses before the next try and returns true, or returns false when the
// step is refused for good, counting its pauses as spent then.
struct Step {
  int tries = 0;
  DWORD pausedMs = 0;
};
bool RetryAfter(DWORD error, Step *step);
