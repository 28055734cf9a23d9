// Test seam of the predicate stand-in: how many evaluations of MATCHES were
// stopped, and why; the limits that stop them; which way an evaluation takes;
// and a way to hold a pattern's evaluation on its thread, so a test decides
// which limit fires first instead of the machine's speed. Every stopped
// evaluation raises NSInvalidArgumentException as an expression that cannot
// be evaluated does; the counts tell the cases apart.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

enum class PredicateStop {
  kWorkLimit,       // ICU's work limit (U_REGEX_TIME_OUT)
  kStackLimit,      // ICU's backtracking stack limit (U_REGEX_STACK_OVERFLOW)
  kTimeBudget,      // the evaluation's time budget or wait ran out: the pattern is given up on
  kPatternTooLong,  // the pattern was too long to be compiled
  kKnownSlow,       // refused at once: the pattern was given up on before
};

// Evaluations stopped for that reason since the last reset.
long PredicateStopsForTesting(PredicateStop reason);
// Sets every count to zero.
void PredicateResetStopsForTesting();
// Waits until no evaluation has a thread, also one that went over its
// budget; false when that takes longer than timeout.
bool PredicateWaitUntilIdleForTesting(std::chrono::milliseconds timeout);

// The limits every evaluation runs under.
struct PredicateLimits {
  int32_t workLimit;                 // ICU's units of 10,000 steps (0: none); scaled down
                                     // for a long plain pattern on a long text
  int32_t stackLimit;                // bytes of ICU's backtracking stack
  std::chrono::nanoseconds budget;   // processor time an evaluation on a thread of its own
                                     // may use; with none, every such evaluation is given
                                     // up on at once
  std::chrono::nanoseconds waitCap;  // real time its caller waits at most
};
PredicateLimits PredicateLimitsForTesting();
// Applies to evaluations that start after the call.
void PredicateSetLimitsForTesting(const PredicateLimits& limits);

// Whether an evaluation of the pattern (UTF-8) on a text of that many UTF-16
// units runs on the caller's thread, under ICU's limits alone, rather than on
// a thread of its own under the budget.
bool PredicateRunsOnCallersThreadForTesting(const std::string& pattern, size_t textLength);

// Evaluations of exactly this pattern (UTF-8) run on a thread of their own
// and wait there, before compiling, until PredicateReleaseHeldForTesting;
// their callers give up at once, as for an evaluation that used its whole
// budget, and the pattern is given up on.
void PredicateHoldPatternForTesting(const std::string& pattern);
void PredicateReleaseHeldForTesting();
// Waits until at least count threads have started and wait on a hold; false
// when that takes longer than timeout.
bool PredicateWaitUntilParkedForTesting(size_t count, std::chrono::milliseconds timeout);

// Forgets which patterns were given up on.
void PredicateForgetPatternsForTesting();

// Threads evaluations have now, and how many of them are stopping an
// evaluation whose caller gave up on it.
size_t PredicateThreadsForTesting();
size_t PredicateStoppingForTesting();
