// The cost rule of page patterns against ICU itself: every pattern ICU
// compiles is read whole by the rule's scan (a scan that stops early would
// weigh less than ICU builds), the rule answers the same before and after an
// evaluation and grants no more than the matcher's most work, and MATCHES
// through NSPredicate gives ICU's own answer wherever both finish.
//
// Input: the pattern (UTF-8) up to the first 0x00 byte, the text after it
// (the whole input is the pattern when there is none). Bytes that are not
// UTF-8, and patterns longer than the matcher evaluates, are skipped. The
// pattern is also read whole under case folding, with "(?i)" before it,
// where the rule builds sets and reads property names.
#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Foundation/NSException.h"
#include "Foundation/NSPredicate.h"
#include "Foundation/PredicateTesting.h"
#include "fuzz/fuzz_check.h"

namespace {

// The matcher's longest pattern and most work units; ICU's own evaluation
// gets four times the work and the matcher's stack, so it finishes wherever
// the matcher did.
constexpr size_t kLongestPattern = 128;
constexpr int32_t kMostWorkUnits = 16;
constexpr int32_t kIcuWorkUnits = 4 * kMostWorkUnits;
constexpr int32_t kIcuStackLimit = 1 << 20;
// The largest estimate of compiling that an evaluation may have.
constexpr int64_t kFoldedCompileNs = 8'000'000;

struct RegexCloser {
  void operator()(URegularExpression* re) const { uregex_close(re); }
};
using RegexPtr = std::unique_ptr<URegularExpression, RegexCloser>;

// UTF-16 by ICU's converter; false for bytes that are not UTF-8.
bool unitsOf(const std::string& utf8, std::u16string* out) {
  out->assign(utf8.size() + 1, u'\0');  // n bytes give at most n units
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(&(*out)[0]), static_cast<int32_t>(out->size()), &length,
                utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return false;
  out->resize(static_cast<size_t>(length));
  return true;
}

enum class Answer { kYes, kNo, kRaised };

Answer evaluate(const std::u16string& pattern, const std::u16string& text) {
  NSAutoreleasePool pool;
  NSString* p = NSAutorelease(new NSString(pattern));
  NSString* t = NSAutorelease(new NSString(text));
  try {
    return NSPredicate::predicateWithFormat("SELF MATCHES %@", p)->evaluateWithObject(t)
               ? Answer::kYes
               : Answer::kNo;
  } catch (const NSException&) {
    return Answer::kRaised;  // refused, stopped, or a pattern ICU does not compile
  }
}

bool same(const PredicateCost& a, const PredicateCost& b) {
  return a.compileNs == b.compileNs && a.stepNs == b.stepNs && a.workUnits == b.workUnits &&
         a.readWhole == b.readWhole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
  const size_t patternBytes = zero ? static_cast<size_t>(zero - bytes) : size;
  const std::string pattern(bytes, patternBytes);
  const std::string text = zero ? std::string(zero + 1, bytes + size) : std::string();

  std::u16string p;
  std::u16string t;
  if (!unitsOf(pattern, &p) || !unitsOf(text, &t) || p.size() > kLongestPattern) return 0;
  // The seam converts with the system's own decoder: it must read the same units.
  std::u16string seen;
  FUZZ_CHECK(NSConvertFromUTF8(pattern.data(), pattern.size(), &seen) && seen == p);
  FUZZ_CHECK(NSConvertFromUTF8(text.data(), text.size(), &seen) && seen == t);

  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  RegexPtr re(uregex_open(reinterpret_cast<const UChar*>(p.data()), static_cast<int32_t>(p.size()),
                          0, &where, &status));
  const bool compiled = U_SUCCESS(status);

  const PredicateCost cost = PredicateCostForTesting(pattern, text);
  if (compiled) FUZZ_CHECK(cost.readWhole);
  FUZZ_CHECK(cost.workUnits >= 0 && cost.workUnits <= kMostWorkUnits);
  FUZZ_CHECK(cost.compileNs >= 0 && cost.stepNs >= 0);

  // Under case folding, where ICU's compiling may take long: only where the
  // rule's estimate fits an evaluation (a scan that stopped early weighs
  // little, and is what this looks for).
  const std::string folded = "(?i)" + pattern;
  const PredicateCost foldedCost = PredicateCostForTesting(folded, text);
  if (p.size() + 4 <= kLongestPattern && foldedCost.compileNs <= kFoldedCompileNs) {
    const std::u16string fp = u"(?i)" + p;
    status = U_ZERO_ERROR;
    RegexPtr foldedRe(uregex_open(reinterpret_cast<const UChar*>(fp.data()),
                                  static_cast<int32_t>(fp.size()), 0, &where, &status));
    if (U_SUCCESS(status)) FUZZ_CHECK(foldedCost.readWhole);
    status = U_ZERO_ERROR;
  }

  const Answer answer = evaluate(p, t);
  // After an evaluation as before it: nothing is kept from one to the next.
  FUZZ_CHECK(same(cost, PredicateCostForTesting(pattern, text)));
  if (answer == Answer::kRaised) return 0;
  FUZZ_CHECK(compiled);

  uregex_setTimeLimit(re.get(), kIcuWorkUnits, &status);
  uregex_setStackLimit(re.get(), kIcuStackLimit, &status);
  uregex_setText(re.get(), reinterpret_cast<const UChar*>(t.data()), static_cast<int32_t>(t.size()),
                 &status);
  const bool matched = uregex_matches(re.get(), 0, &status);
  if (U_SUCCESS(status)) FUZZ_CHECK(matched == (answer == Answer::kYes));
  return 0;
}
