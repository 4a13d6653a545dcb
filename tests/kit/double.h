#pragma once
// Kits over the platform double, in this process: the whole program runs
// on an in-memory Windows file system that can fail any single call.
#include <string>
#include <vector>

#include "tests/kit/kit.h"
#include "tests/kit/verdict.h"

namespace kits {

// The need of the kit that the double lacks, in words, or "".
std::string DoubleLacks(const Kit &kit);

// The double's kit folder as the snapshots name it.
std::string DoubleKitFolder(const Kit &kit);

// The double's own texts for the error codes kits name.
ErrorTexts DoubleErrorTexts();

// Runs every phase of the kit and judges each run; returns the problems,
// each prefixed with the run it was found in. *outcome gets each run's
// outcome, "then" between them, as the kit writes it. With `cuts`, a power
// cut strikes at each instant that could make a difference (just before
// each call that can change what the disk holds, the first kCutsOfARun of
// a run, which in a run of many units stand for the rest, and at the end
// of each run) and what the disk holds then is judged; *cuts counts them.
constexpr int kCutsOfARun = 200;
std::vector<std::string> RunOnDouble(const Kit &kit, std::vector<std::string> *outcome = nullptr,
                                     int *cuts = nullptr);

// Runs the kit once for every call of every kind that a plain run makes
// (in a kit of many units, for the first calls of a kind and its last), and
// for each way of failing, that call made to fail; *runs counts them and
// *called gets the kinds of call made at all. A kit with a failure or a race
// of its own, or whose runs make more than kMatrixCalls calls, is left out.
constexpr int kFailedCallsOfAKind = 12;
constexpr size_t kMatrixCalls = 500;
std::vector<std::string> RunFaultMatrix(const Kit &kit, int *runs, std::vector<bool> *called);

}  // namespace kits
