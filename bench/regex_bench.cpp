// What a page pattern costs, on an idle machine and beside a busy loop on
// every core, side by side in one run: each benchmark is registered twice,
// ending in /idle and /busy. Every evaluation runs on the caller's thread
// under ICU's work limit, as many units as the cost rule grants (none: the
// pattern is refused before ICU compiles it).
//
// Key strokes and calls through the module's real entry points (the host
// plays the browser). Per key stroke or call the counters give the median,
// the 99th percentile and the longest time in ms (p50_ms, p99_ms, max_ms).
//   Hostile/<path>/<pattern>/<length>  the page has set a hostile pattern:
//                  Formatter      Core Animation field: key down and key up of
//                                 'a' after length - 1 letters; input2 set by
//                                 script after typing
//                  CharacterTest  Core Graphics box: key down of 'a'; input2
//                  get_output5/1/2  with length letters typed, input3 set
//                  The six backtracking reproducers, kOverBudget (refused),
//                  (?i)[\p{Cn}]+ (granted, close to the budget in compiling),
//                  the longest chain of word boundaries the cost rule grants
//                  on the shorter text, the longest chain of case-insensitive
//                  back references within 128 units (granted on the shorter
//                  text, refused on the longer), and the pattern input6 builds
//                  for 1111 as an ordinary one. Counters also give how often
//                  each limit stopped an evaluation per call (work_limit,
//                  stack_limit, cost_rule) and the units the rule grants on
//                  the text evaluated (units; CharacterTest tests the typed
//                  character alone).
//   Page/<call>    an ordinary page's call: get_output3 runs no pattern,
//                  get_output5 evaluates the page's [0-9]{6} (input3) or the
//                  pattern input6 builds for 1111, on 12 typed characters; a
//                  Core Animation key stroke with input2 [0-9a-z]* or none.
//   Ordinary/<pattern>/<length>  one evaluation through the predicate: the
//                  17 patterns input6 builds and a few short page patterns,
//                  on texts of their own characters (matching to the end) up
//                  to the control's default maximum length; stopped counts
//                  the evaluations that raised.
//
// The cost rule's weights, checked on this machine: for the worst case of
// each construct class, ICU's real cost (median and longest, measured_ms and
// max_ms) beside the rule's estimate (estimate_ms), and their ratio (ratio,
// max_ratio); above 1 the rule under-estimates. units: what the rule grants
// the pattern on its text.
//   Weights/<class>/<case>  compiling: uregex_open alone, against the
//                  estimate of compiling plus the fixed 50 us of creating the
//                  expression and its matcher. Classes CaseClosure, Rules,
//                  Properties, StringProperties, NamedChars, SetClasses.
//                  One unit of ICU's work limit (10,000 counted steps): a
//                  match with uregex_setTimeLimit 1 and the matcher's stack
//                  limit that runs into the limit (work_limit: the share of
//                  runs that did), against the estimate stepNs x 10,000.
//                  Classes Ops, Boundaries, BreakTests, Graphemes,
//                  BackReferences, FoldedLiterals, LookBehind, Backtracking.
#include <benchmark/benchmark.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreServices/Gestalt.h"
#include "CoreServices/GestaltTesting.h"
#include "Foundation/NSPredicate.h"
#include "Foundation/PredicateTesting.h"
#include "host/browser.h"
#include "host/instance.h"
#include "npapi/npapi.h"
#include "tests/support/flag_patterns.h"
#include "tests/support/hostile_patterns.h"
#include "tests/support/icu_oracle.h"

namespace {

// A loop on every core for as long as it lives, or nothing for an idle run.
class BusyLoops {
 public:
  explicit BusyLoops(bool busy) {
    if (!busy) return;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
      loops_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyLoops() {
    stop_ = true;
    for (std::thread& t : loops_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> loops_;
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Times of single key strokes, calls or ICU runs, in ms.
class Latencies {
 public:
  void add(std::chrono::steady_clock::time_point start) { add(msSince(start)); }
  void add(double ms) { ms_.push_back(ms); }
  bool empty() const { return ms_.empty(); }
  // The q quantile of the times so far, 0 <= q <= 1.
  double at(double q) {
    std::sort(ms_.begin(), ms_.end());
    return ms_[static_cast<size_t>(q * static_cast<double>(ms_.size() - 1))];
  }
  void report(benchmark::State& state) {
    if (ms_.empty()) return;
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = at(1);
  }

 private:
  std::vector<double> ms_;
};

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// ---------------------------------------------------------------------------
// Key strokes and calls through the host.

enum class Path { kFormatter, kCharacterTest, kGetOutput5, kGetOutput1, kGetOutput2 };

struct Pattern {
  std::string name;
  std::string text;
};

// Letters the hostile patterns meet: typed before a key stroke, or all of
// them before a call.
constexpr size_t kLengths[] = {17, 100};

// prefix, then as many pieces as the cost rule still grants on text, then
// suffix; the whole within the longest pattern evaluated.
std::string longestGranted(const std::string& prefix, const std::string& piece,
                           const std::string& suffix, const std::string& text) {
  std::string granted = prefix + piece + suffix;
  for (size_t n = 2; prefix.size() + n * piece.size() + suffix.size() <= 128; ++n) {
    const std::string longer = prefix + repeated(piece, n) + suffix;
    if (PredicateCostForTesting(longer, text).workUnits < 1) break;
    granted = longer;
  }
  return granted;
}

std::vector<Pattern> patterns() {
  std::vector<Pattern> out;
  for (size_t i = 0; i < hostile::kBacktrackingCount; ++i)
    out.push_back({hostile::patternName(i), hostile::kBacktracking[i]});
  out.push_back({"OverBudget", hostile::kOverBudget});
  out.push_back({"NearBudget", "(?i)[\\p{Cn}]+"});
  // Zero-width tests that all pass, run again at every pass of a counted loop.
  const std::string shorter(kLengths[0], 'a');
  out.push_back({"WordBoundaries", longestGranted("(?:", "\\b", "){1000000}", shorter)});
  // (.*) gives back letters until the rest starts with what it holds; from
  // there every look-ahead compares half the text, case-insensitively.
  out.push_back({"FoldedBackReferences", "(?i)^(.*)(?:" + repeated("(?=\\1)", 17) + "){1000000}"});
  out.push_back({"AllClasses", flagpatterns::caseText("1111")});
  return out;
}

long stopsNow(PredicateStop reason) { return PredicateStopsForTesting(reason); }

// The host's browser, fresh, in the given drawing model; the matcher idle
// and knowing no pattern.
host::Browser& freshBrowser(bool coreGraphics) {
  host::Browser& browser = host::Browser::get();
  browser.reset();
  GestaltResetForTesting();
  using host::Answer;
  browser.setCapabilities(coreGraphics ? Answer::kFalse : Answer::kTrue, Answer::kTrue,
                          Answer::kTrue, Answer::kFalse);
  return browser;
}

// One timed key stroke ('a', down and up) or script call.
void strokeOrCall(host::Instance& control, bool keyStroke, const char* method,
                  Latencies& latencies) {
  const auto start = std::chrono::steady_clock::now();
  if (keyStroke) {
    control.key(NPCocoaEventKeyDown, "a", 0);
    control.key(NPCocoaEventKeyUp, "a", 0);
  } else {
    benchmark::DoNotOptimize(control.invoke(method));
  }
  latencies.add(start);
}

enum class PageCall { kNoPattern, kSixDigits, kAllClasses, kKeyNoPattern, kKeyPattern };

// An ordinary page's control, called again and again: what a kept pattern of
// the page adds over the same control's call that runs none.
void pageCall(benchmark::State& state, PageCall call, bool busy) {
  host::Browser& browser = freshBrowser(false);
  {
    host::Embed embed;
    if (call == PageCall::kSixDigits) embed.attributes.push_back({"input3", "[0-9]{6}"});
    if (call == PageCall::kAllClasses) embed.attributes.push_back({"input6", "1111"});
    if (call == PageCall::kKeyPattern) embed.attributes.push_back({"input2", "[0-9a-z]*"});
    host::Instance control(embed);
    control.requestLayer();
    control.setWindow(0, 0, 220, 32);
    control.focus(true);
    control.typeText("abc123def456");
    const bool keyStroke = call == PageCall::kKeyNoPattern || call == PageCall::kKeyPattern;
    const char* method = call == PageCall::kNoPattern ? "get_output3" : "get_output5";
    Latencies latencies;
    BusyLoops loops(busy);
    for (auto _ : state) {
      strokeOrCall(control, keyStroke, method, latencies);
      if (keyStroke) {
        state.PauseTiming();
        control.key(NPCocoaEventKeyDown, "\x7F", 51);
        control.key(NPCocoaEventKeyUp, "\x7F", 51);
        state.ResumeTiming();
      }
    }
    latencies.report(state);
  }
  browser.reset();
}

void hostilePattern(benchmark::State& state, Path path, const std::string& pattern, size_t length,
                    bool busy) {
  const bool coreGraphics = path == Path::kCharacterTest;
  host::Browser& browser = freshBrowser(coreGraphics);
  {
    host::Instance control;
    if (!coreGraphics) control.requestLayer();
    control.setWindow(0, 0, 220, 32);
    control.focus(true);
    const bool keyStroke = path == Path::kFormatter || path == Path::kCharacterTest;
    control.typeText(std::string(keyStroke ? length - 1 : length, 'a'));
    control.setProperty(keyStroke ? "input2" : "input3", host::Variant::string(pattern));
    const char* method = path == Path::kGetOutput5   ? "get_output5"
                         : path == Path::kGetOutput1 ? "get_output1"
                                                     : "get_output2";
    double workLimit = 0, stackLimit = 0, costRule = 0;
    Latencies latencies;
    BusyLoops loops(busy);
    for (auto _ : state) {
      const long work0 = stopsNow(PredicateStop::kWorkLimit);
      const long stack0 = stopsNow(PredicateStop::kStackLimit);
      const long cost0 = stopsNow(PredicateStop::kCostRule);
      strokeOrCall(control, keyStroke, method, latencies);
      workLimit += static_cast<double>(stopsNow(PredicateStop::kWorkLimit) - work0);
      stackLimit += static_cast<double>(stopsNow(PredicateStop::kStackLimit) - stack0);
      costRule += static_cast<double>(stopsNow(PredicateStop::kCostRule) - cost0);
      if (path == Path::kFormatter) {
        // Back to length - 1 letters for the next key stroke, untimed.
        state.PauseTiming();
        control.key(NPCocoaEventKeyDown, "\x7F", 51);
        control.key(NPCocoaEventKeyUp, "\x7F", 51);
        state.ResumeTiming();
      }
    }
    using benchmark::Counter;
    state.counters["work_limit"] = Counter(workLimit, Counter::kAvgIterations);
    state.counters["stack_limit"] = Counter(stackLimit, Counter::kAvgIterations);
    state.counters["cost_rule"] = Counter(costRule, Counter::kAvgIterations);
    // The Core Graphics box tests each typed character alone.
    const std::string evaluated(coreGraphics ? 1 : length, 'a');
    state.counters["units"] = PredicateCostForTesting(pattern, evaluated).workUnits;
    latencies.report(state);
  }
  browser.reset();
}

// A text of the given length made of characters the pattern allows.
std::string textFor(const std::string& allowed, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text.push_back(allowed[i % allowed.size()]);
  return text;
}

void ordinary(benchmark::State& state, const std::string& pattern, const std::string& text,
              bool busy) {
  double stopped = 0;
  NSAutoreleasePool pool;
  NSString* expression = NSString::stringWithUTF8String(pattern.c_str());
  NSString* subject = NSString::stringWithUTF8String(text.c_str());
  Latencies latencies;
  BusyLoops loops(busy);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    try {
      NSAutoreleasePool inner;
      benchmark::DoNotOptimize(NSPredicate::predicateWithFormat("SELF MATCHES %@", expression)
                                   ->evaluateWithObject(subject));
    } catch (...) {
      ++stopped;
    }
    latencies.add(start);
  }
  state.counters["stopped"] = benchmark::Counter(stopped);
  latencies.report(state);
}

void registerOrdinary(bool busy) {
  struct Page {
    const char* name;
    const char* pattern;
    std::string allowed;
  };
  std::vector<Page> pages;
  for (const flagpatterns::Case& c : flagpatterns::kCases) {
    std::string allowed;
    if (c.flags[0] == '1') allowed += "QWERTY";
    if (c.flags[1] == '1') allowed += "asdfgh";
    if (c.flags[2] == '1') allowed += "123456";
    if (c.flags[3] == '1') allowed += "!@#$%^";
    if (allowed.empty()) allowed = "a&&b";
    pages.push_back({c.flags, c.pattern, allowed});
  }
  pages.push_back({"SixDigits", "[0-9]{6}", "1"});
  pages.push_back({"Lookaheads", "(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9]).{8,20}", "aA1"});
  pages.push_back({"Anchored", "^[A-Za-z0-9_]{6,16}$", "aZ_9"});
  pages.push_back({"Alternatives", "(abc|abd|a.e|[a-e]+)*", "abcde"});
  for (const Page& page : pages) {
    for (size_t length : {1, 16, 100}) {
      const std::string name = std::string("Ordinary/") + page.name + "/" + std::to_string(length) +
                               (busy ? "/busy" : "/idle");
      benchmark::RegisterBenchmark(name.c_str(), ordinary, std::string(page.pattern),
                                   textFor(page.allowed, length), busy)
          ->UseRealTime()
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(0.05);
    }
  }
}

// ---------------------------------------------------------------------------
// The cost rule's weights against ICU itself, called as the matcher calls it.

// The matcher's estimate of creating the expression and its matcher, and its
// backtracking stack limit (bounded_match.cpp).
constexpr int64_t kFixedNs = 50'000;
constexpr int32_t kStackLimit = 1 << 20;
constexpr int64_t kStepsPerWorkUnit = 10'000;

struct RegexCloser {
  void operator()(URegularExpression* re) const { uregex_close(re); }
};
using Regex = std::unique_ptr<URegularExpression, RegexCloser>;

std::string utf8(const std::u16string& utf16Text) {
  std::string out(utf16Text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, utf16Text.data(),
              static_cast<int32_t>(utf16Text.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return out;
}

// prefix, as many pieces as fit the longest pattern evaluated, suffix.
std::string filled(const std::string& prefix, const std::string& piece, const std::string& suffix) {
  const size_t fixed = icuoracle::units(prefix + suffix).size();
  const size_t each = icuoracle::units(piece).size();
  return prefix + repeated(piece, (128 - fixed) / each) + suffix;
}

// 256 times c: a text of the longest length evaluated.
std::string sameChars(char16_t c) { return utf8(std::u16string(256, c)); }

// 'a', then c as often as the longest text evaluated allows, or count times.
std::string letterThen(UChar32 c, size_t count = 256) {
  std::u16string text(u"a");
  for (size_t i = 0; i < count && text.size() + U16_LENGTH(c) <= 256; ++i) {
    if (U16_LENGTH(c) == 1) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      text.push_back(U16_LEAD(c));
      text.push_back(U16_TRAIL(c));
    }
  }
  return utf8(text);
}

// Thai words, over and over: (?w)\b breaks them with ICU's dictionary.
std::string thaiText() {
  const std::u16string words = u"ภาษาไทยเป็นภาษาราชการของประเทศไทยมีผู้พูดหลายสิบล้านคน";
  std::u16string text;
  while (text.size() < 256) text.push_back(words[text.size() % words.size()]);
  return utf8(text);
}

struct WeightCase {
  std::string name;  // <class>/<case>
  std::string pattern;
  std::string text;  // what one unit of the work limit is spent on; none: compiling
  bool compile;
};

std::vector<WeightCase> weightCases() {
  std::vector<WeightCase> out;
  const auto compile = [&](const std::string& name, const std::string& pattern) {
    out.push_back({name, pattern, "a", true});
  };
  const auto unit = [&](const std::string& name, const std::string& pattern,
                        const std::string& text) {
    out.push_back({name, pattern, text, false});
  };

  // Case closure walks the whole set, and the rule builds it once more.
  compile("CaseClosure/Any", "(?i)\\p{Any}");
  compile("CaseClosure/Unassigned", "(?i)[\\p{Cn}]");
  compile("CaseClosure/Graph", "(?i)[[:graph:]]");
  compile("CaseClosure/ClassEscapes", "(?i)[\\d\\D]");
  compile("CaseClosure/Letters", filled("(?i)", "[\\p{L}]", ""));
  compile("Rules/AlphaDigit", "(?i)^(?=.*[[:alpha:]])(?=.*[[:digit:]])[[:graph:]]{8,20}$");
  compile("Rules/LetterNumber", "(?i)^(?=.*\\p{L})(?=.*\\p{N})[\\p{L}\\p{N}\\p{P}\\p{S}]{8,32}$");
  // Every occurrence builds its set again.
  compile("Properties/Letters", filled("", "\\p{L}", ""));
  compile("Properties/Age", filled("", "\\p{Age=3.0}", ""));
  compile("Properties/StartClasses", filled("", "\\D", ""));
  for (const char* strings : {"Basic_Emoji", "Emoji_Keycap_Sequence", "RGI_Emoji_Flag_Sequence",
                              "RGI_Emoji_Modifier_Sequence", "RGI_Emoji_Tag_Sequence",
                              "RGI_Emoji_ZWJ_Sequence", "RGI_Emoji"})
    compile(std::string("StringProperties/") + strings, std::string("\\p{") + strings + "}");
  compile("NamedChars/DigitOne", filled("", "\\N{DIGIT ONE}", ""));
  // A name not found searches the whole name table; ICU then refuses it.
  compile("NamedChars/Unknown", "\\N{" + std::string(99, 'X') + "}");
  compile("SetClasses/DigitNonDigit", filled("", "[\\d\\D]", ""));

  // Chains of operations in a counted loop, on the empty text: a group, ^ and
  // $ save no state, so a whole pass runs between two counted steps.
  const std::string a256(256, 'a');
  const std::string loop = "){1000000}";
  unit("Ops/Optional", filled("(?:", "a?", loop), "");
  unit("Ops/Groups", filled("(?:", "()", loop), "");
  unit("Ops/Carets", filled("(?:", "^", loop), "");
  unit("Ops/Dollars", filled("(?:", "$", loop), "");
  unit("Ops/NegativeLookaheads", filled("(?:", "(?!b)", loop), "");
  // A word boundary after a run of combining marks or format characters
  // looks back over the whole run; ICU reads units from U+D800 on, and
  // supplementary characters, through a call of its own.
  const std::string boundaries = filled(".*+(?:", "\\b", loop);
  unit("Boundaries/Plain", filled("(?:", "\\b", loop), a256);
  unit("Boundaries/Marks", boundaries, letterThen(0x0301));
  unit("Boundaries/FormatChars", boundaries, letterThen(0x00AD));
  unit("Boundaries/HighFormatChars", boundaries, letterThen(0xFEFF));
  unit("Boundaries/SupplementaryFormatChars", boundaries, letterThen(0xE0001));
  // One boundary after the longest run of them the rule still grants.
  const std::string one = ".*+(?:\\b" + loop;
  size_t run = 1;
  while (run < 255 && PredicateCostForTesting(one, letterThen(0xFEFF, run + 1)).workUnits > 0)
    ++run;
  unit("Boundaries/HighFormatCharsGranted", one, letterThen(0xFEFF, run));
  unit("BreakTests/Thai", filled("(?w)(?:", "\\b", loop), thaiText());
  unit("BreakTests/ThaiEnd", filled("(?w).{255}(?:", "\\B", loop), thaiText());
  unit("Graphemes/Plain", filled("(?:(?=", "\\X", ")" + loop), a256);
  unit("Graphemes/Marks", filled("(?:", "(?=\\X)", loop), letterThen(0x0301));
  // Each look-ahead compares 128 characters with what the group holds; U+0390
  // folds to three code points.
  const std::string expanding = sameChars(u'\u0390');
  unit("BackReferences/Plain", filled("^(.{128})(?:", "(?=\\1)", loop), a256);
  unit("BackReferences/Folded", filled("(?i)^(.{128})(?:", "(?=\\1)", loop), a256);
  unit("BackReferences/FoldedExpanding", filled("(?i)^(.{128})(?:", "(?=\\1)", loop), expanding);
  unit("FoldedLiterals/Lookahead", filled("(?i)(?:(?=", "a", ")" + loop), a256);
  unit("FoldedLiterals/Expanding", filled("(?i)(?:(?=", "\u0390", ")" + loop), expanding);
  // A look-behind tries every start its string's lengths allow.
  unit("LookBehind/Folded", filled("(?i).*+(?:(?<=", "a", ")" + loop), a256);
  unit("LookBehind/FoldedShort", filled("(?i).*+(?:", "(?<=aaaaaaaa)", loop), a256);
  unit("LookBehind/FoldedExpanding", filled("(?i).*+(?:(?<=", "\u0390", ")" + loop), expanding);
  for (size_t i = 0; i < hostile::kBacktrackingCount; ++i)
    unit("Backtracking/" + hostile::patternName(i), hostile::kBacktracking[i], a256);
  return out;
}

// uregex_open alone, in ms; the expression closed untimed.
double compileMs(const std::u16string& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  const auto start = std::chrono::steady_clock::now();
  Regex re(uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), 0, &where, &status));
  const double ms = msSince(start);
  return ms;
}

// One match under one unit of the work limit, in ms: compiled and given the
// text untimed, as fresh as every evaluation of the matcher.
double unitMs(const std::u16string& pattern, const std::u16string& text, UErrorCode& status) {
  status = U_ZERO_ERROR;
  UParseError where;
  Regex re(uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), 0, &where, &status));
  uregex_setTimeLimit(re.get(), 1, &status);
  uregex_setStackLimit(re.get(), kStackLimit, &status);
  uregex_setText(re.get(), text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return 0;
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(uregex_matches(re.get(), 0, &status));
  return msSince(start);
}

void weight(benchmark::State& state, const WeightCase& c, bool busy) {
  const std::u16string pattern = icuoracle::units(c.pattern);
  const std::u16string text = icuoracle::units(c.text);
  const PredicateCost cost = PredicateCostForTesting(c.pattern, c.text);
  const double estimateMs = c.compile ? static_cast<double>(cost.compileNs + kFixedNs) / 1e6
                                      : static_cast<double>(cost.stepNs * kStepsPerWorkUnit) / 1e6;
  double workLimit = 0, failed = 0;
  Latencies latencies;
  BusyLoops loops(busy);
  for (auto _ : state) {
    if (c.compile) {
      latencies.add(compileMs(pattern));
      continue;
    }
    UErrorCode status;
    latencies.add(unitMs(pattern, text, status));
    if (status == U_REGEX_TIME_OUT) ++workLimit;
    if (U_FAILURE(status) && status != U_REGEX_TIME_OUT) ++failed;
  }
  if (latencies.empty()) return;
  using benchmark::Counter;
  state.counters["measured_ms"] = latencies.at(0.5);
  state.counters["max_ms"] = latencies.at(1);
  state.counters["estimate_ms"] = estimateMs;
  state.counters["ratio"] = latencies.at(0.5) / estimateMs;
  state.counters["max_ratio"] = latencies.at(1) / estimateMs;
  state.counters["units"] = cost.workUnits;
  if (!c.compile) {
    state.counters["work_limit"] = Counter(workLimit, Counter::kAvgIterations);
    state.counters["failed"] = Counter(failed, Counter::kAvgIterations);
  }
}

// Enough runs for some 0.1 s of compiling or 0.25 s of matching, judged from
// one run, within 5 and 200.
int64_t iterationsFor(const WeightCase& c) {
  double ms;
  if (c.compile) {
    ms = compileMs(icuoracle::units(c.pattern));
  } else {
    UErrorCode status;
    ms = unitMs(icuoracle::units(c.pattern), icuoracle::units(c.text), status);
  }
  const double target = c.compile ? 100 : 250;
  return std::clamp<int64_t>(static_cast<int64_t>(target / std::max(ms, 1e-3)), 5, 200);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const struct {
    Path path;
    const char* name;
  } paths[] = {{Path::kFormatter, "Formatter"},
               {Path::kCharacterTest, "CharacterTest"},
               {Path::kGetOutput5, "get_output5"},
               {Path::kGetOutput1, "get_output1"},
               {Path::kGetOutput2, "get_output2"}};
  const std::vector<WeightCase> weights = weightCases();
  std::vector<int64_t> weightIterations;
  for (const WeightCase& c : weights) weightIterations.push_back(iterationsFor(c));
  for (bool busy : {false, true}) {
    const std::string load = busy ? "/busy" : "/idle";
    for (const Pattern& pattern : patterns()) {
      for (const auto& path : paths) {
        for (size_t length : kLengths) {
          const std::string name = std::string("Hostile/") + path.name + "/" + pattern.name + "/" +
                                   std::to_string(length) + load;
          benchmark::RegisterBenchmark(name.c_str(), hostilePattern, path.path, pattern.text,
                                       length, busy)
              ->UseRealTime()
              ->Unit(benchmark::kMillisecond)
              ->MinTime(0.1);
        }
      }
    }
    const struct {
      PageCall call;
      const char* name;
    } calls[] = {{PageCall::kNoPattern, "get_output3"},
                 {PageCall::kSixDigits, "get_output5/SixDigits"},
                 {PageCall::kAllClasses, "get_output5/Flags1111"},
                 {PageCall::kKeyNoPattern, "KeyStroke/NoPattern"},
                 {PageCall::kKeyPattern, "KeyStroke/Pattern"}};
    for (const auto& c : calls) {
      const std::string name = std::string("Page/") + c.name + load;
      benchmark::RegisterBenchmark(name.c_str(), pageCall, c.call, busy)
          ->UseRealTime()
          ->Unit(benchmark::kMicrosecond)
          ->Iterations(20000);
    }
    registerOrdinary(busy);
    for (size_t i = 0; i < weights.size(); ++i) {
      const std::string name = "Weights/" + weights[i].name + load;
      benchmark::RegisterBenchmark(name.c_str(), weight, weights[i], busy)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(weightIterations[i]);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
