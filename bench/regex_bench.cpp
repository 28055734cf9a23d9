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
//                  the text (units).
//   Page/<call>    an ordinary page's call: get_output3 runs no pattern,
//                  get_output5 evaluates the page's [0-9]{6} (input3) or the
//                  pattern input6 builds for 1111, on 12 typed characters; a
//                  Core Animation key stroke with input2 [0-9a-z]* or none.
//   Ordinary/<pattern>/<length>  one evaluation through the predicate: the
//                  17 patterns input6 builds and a few short page patterns,
//                  on texts of their own characters (matching to the end) up
//                  to the control's default maximum length; stopped counts
//                  the evaluations that raised.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// Times of single key strokes or calls, in ms.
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
    state.counters["units"] = PredicateCostForTesting(pattern, std::string(length, 'a')).workUnits;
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
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
