#include "install/retry.h"

namespace {

DWORD WastedMs;

}  // namespace

void BeginRetries() { WastedMs = 0; }

bool RetryAfter(DWORD error, Step *step) {
  if (IsMomentaryRefusal(error) && step->tries < kRetryPauseCount &&
      WastedMs + step->pausedMs + kRetryPausesMs[step->tries] <= kRunWasteMs) {
    Sleep(kRetryPausesMs[step->tries]);
    step->pausedMs += kRetryPausesMs[step->tries++];
    return true;
  }
  WastedMs += step->pausedMs;
  return false;
}
