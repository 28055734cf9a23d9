// Whole-text matching of an ICU regular expression with bounded work, behind
// the predicate's MATCHES. The pattern is the unit of cost, and an evaluation
// takes one of two ways, chosen from the pattern and the text's length alone:
//   - A plain pattern (at most kLongestPlainPattern units, with none of the
//     constructs whose compiling or single steps can be costly: property and
//     name classes, POSIX classes, flag groups, comments, word and grapheme
//     boundaries, back references, quoted runs) on a text of at most
//     kLongestPlainText units runs on the caller's thread under ICU's work
//     and stack limits alone. ICU counts a step at every backtracking point
//     and every pass of a counted loop, and between two counted steps a plain
//     pattern does at most some work per pattern unit and text unit, so the
//     work limit, scaled down for long patterns on long texts, bounds the
//     whole evaluation. No clock takes part: whether it is answered depends
//     on the pattern and the text only, and a busy or stalled machine makes
//     it late, never wrong. The patterns the control builds itself and the
//     usual password rules of a page are plain.
//   - Any other pattern runs on a thread of its own, started for that
//     evaluation, under ICU's limits, a processor-time budget and a cap on
//     the caller's wait. When either runs out first the caller is answered
//     at once and the pattern is given up on for good: every later
//     evaluation of it is refused without a thread, and the thread stops the
//     match at ICU's next check (or once its compiling is done). Threads are
//     started for nothing else, so they number at most the evaluations
//     waited for plus those of the given-up patterns still being stopped.
// Nothing one evaluation does changes how another pattern is answered: there
// is no shared pool, no cap shared between patterns and no compiled pattern
// kept. fork() waits until no thread is inside ICU, so a child finds ICU's
// locks and caches whole; it keeps the patterns given up on and starts
// threads of its own.
#pragma once

#include <unicode/utypes.h>

#include <cstddef>
#include <string>

namespace bounded_match {

// Longest pattern compiled, in UTF-16 units.
constexpr size_t kLongestPattern = 2048;
// Longest plain pattern and longest text it runs on at the caller's thread.
constexpr size_t kLongestPlainPattern = 128;
constexpr size_t kLongestPlainText = 256;

struct Result {
  enum Kind {
    kMatch,
    kNoMatch,
    kOpenFailed,   // the pattern was not compiled: status says why
    kMatchFailed,  // the match did not finish: status says why
  } kind;
  UErrorCode status;
};

// Whether the evaluation runs on the caller's thread, under ICU's limits
// alone (see above).
bool runsOnCallersThread(const std::u16string& pattern, size_t textLength);

// Whether the whole text matches the pattern. A match stopped by a limit or
// refused gives kMatchFailed with U_REGEX_TIME_OUT (the work limit, the
// budget, a pattern given up on before) or U_REGEX_STACK_OVERFLOW; a pattern
// longer than kLongestPattern gives kOpenFailed with U_REGEX_PATTERN_TOO_BIG;
// a thread that cannot be started gives kMatchFailed with
// U_INTERNAL_PROGRAM_ERROR. A copy of the text made for a thread is wiped
// when the evaluation ends.
Result matchWholeText(const std::u16string& pattern, const std::u16string& text);

}  // namespace bounded_match
