#include "bounded_match.h"

#include <openssl/crypto.h>
#include <pthread.h>
#include <unicode/uregex.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "Foundation/NSString.h"
#include "Foundation/PredicateTesting.h"

namespace bounded_match {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// ICU's work limit, in its units of 10,000 counted steps. Catastrophic
// backtracking takes 0.12 to 0.3 ms a unit here, so a match stopped by this
// limit has used about 2 to 5 ms; an ordinary evaluation (the patterns input6
// builds and page patterns, on texts of up to 256 units) needs less than one
// unit, and one on 4,000 characters two.
constexpr int32_t kWorkLimit = 16;
// Between two counted steps a plain pattern may scan the text once for each
// of its units (a lookahead over ".*" in a counted loop). Past this product
// of the pattern's and the text's lengths the work limit is scaled down in
// proportion, so the slowest plain evaluation stays within a few ms (the
// scans run at some 0.3 ns a unit).
constexpr size_t kFullWorkReach = 2048;
// ICU's backtracking stack, in bytes. A pattern built from input6 needs about
// 120 bytes per character of text, so this holds some 8,000 characters.
constexpr int32_t kStackLimit = 1 << 20;
// Processor time an evaluation on a thread of its own may use, and real time
// its caller waits at most (the thread may get little of a busy machine),
// before the caller is answered and the pattern given up on: a call or key
// stroke that meets a hostile pattern comes back within a frame on an idle
// machine and within 50 ms on a busy one. Sanitizer builds run ICU and the
// threads several times slower and give ten times both.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSanitizerScale = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr int kSanitizerScale = 10;
#else
constexpr int kSanitizerScale = 1;
#endif
#else
constexpr int kSanitizerScale = 1;
#endif
constexpr nanoseconds kBudget = milliseconds(8) * kSanitizerScale;
constexpr nanoseconds kWaitCap = milliseconds(40) * kSanitizerScale;
// Patterns given up on that are remembered. Past this the oldest whose
// thread has stopped is forgotten; seen again, it is given up on again.
constexpr size_t kGivenUpKept = 1024;

std::atomic<long> stops[5];
std::atomic<int32_t> workLimit{kWorkLimit};
std::atomic<int32_t> stackLimit{kStackLimit};
std::atomic<int64_t> budgetNs{kBudget.count()};
std::atomic<int64_t> waitCapNs{kWaitCap.count()};

void count(PredicateStop reason) { stops[static_cast<int>(reason)].fetch_add(1); }

Result timedOut() { return {Result::kMatchFailed, U_REGEX_TIME_OUT}; }

Result counted(Result result) {
  if (result.status == U_REGEX_TIME_OUT) count(PredicateStop::kWorkLimit);
  if (result.status == U_REGEX_STACK_OVERFLOW) count(PredicateStop::kStackLimit);
  return result;
}

void wipe(std::u16string& text) {
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size() * sizeof(char16_t));
}

// Whether the pattern has none of the constructs whose compiling or single
// steps can be costly. Escapes of letters and digits are plain only when
// listed here (classes ICU keeps ready, control characters, code points,
// anchors); groups only when they capture, do not, look around or are atomic.
bool isPlain(const std::u16string& pattern) {
  if (pattern.size() > kLongestPlainPattern) return false;
  static constexpr char kPlainEscapes[] = "dDsSwWtnrfaexuU0cAzZG";
  const auto at = [&](size_t i) -> char16_t { return i < pattern.size() ? pattern[i] : 0; };
  const auto letterOrDigit = [](char16_t c) { return c < 0x80 && std::isalnum(c) != 0; };
  const auto letter = [](char16_t c) { return c < 0x80 && std::isalpha(c) != 0; };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    const char16_t next = at(i + 1);
    if (c == u'\\') {
      if (letterOrDigit(next) && !std::strchr(kPlainEscapes, static_cast<char>(next))) return false;
      i += next == u'c' ? 2 : 1;  // \cX takes the character after it as it stands
    } else if (c == u'[' && next == u':') {
      return false;
    } else if (c == u'(' && next == u'?') {
      const char16_t kind = at(i + 2);
      const char16_t after = at(i + 3);
      const bool lookBehindOrName =
          kind == u'<' && (after == u'=' || after == u'!' || letter(after));
      if (kind != u':' && kind != u'=' && kind != u'!' && kind != u'>' && !lookBehindOrName)
        return false;
    }
  }
  return true;
}

// The work limit of a plain pattern on a text of that length.
int32_t plainWorkLimit(size_t patternLength, size_t textLength) {
  const int32_t limit = workLimit.load();
  const size_t reach = std::max<size_t>(patternLength, 1) * std::max<size_t>(textLength, 1);
  if (limit <= 0 || reach <= kFullWorkReach) return limit;
  return std::max<int32_t>(1, static_cast<int32_t>(limit * kFullWorkReach / reach));
}

struct RegexCloser {
  void operator()(URegularExpression* re) const { uregex_close(re); }
};
using RegexPtr = std::unique_ptr<URegularExpression, RegexCloser>;

// Called by ICU every 10,000 counted steps: false stops the match
// (U_REGEX_STOPPED_BY_CALLER) once its caller has given up on it.
UBool keepGoing(const void* context, int32_t) {
  return static_cast<const std::atomic<bool>*>(context)->load() ? 0 : 1;
}

// Compiles and matches, under the given work limit and, when abandoned is
// given, until it is set.
Result compileAndMatch(const std::u16string& pattern, const std::u16string& text, int32_t work,
                       const std::atomic<bool>* abandoned) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  RegexPtr re(
      uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), 0, &parseError, &status));
  if (U_FAILURE(status)) return {Result::kOpenFailed, status};
  uregex_setTimeLimit(re.get(), work, &status);
  uregex_setStackLimit(re.get(), stackLimit.load(), &status);
  if (abandoned) uregex_setMatchCallback(re.get(), keepGoing, abandoned, &status);
  uregex_setText(re.get(), text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {Result::kMatchFailed, status};
  const UBool matched = uregex_matches(re.get(), 0, &status);
  if (U_FAILURE(status)) return {Result::kMatchFailed, status};
  return {matched ? Result::kMatch : Result::kNoMatch, U_ZERO_ERROR};
}

// ICU loads its data and sets up its tables on first use; done once, so that
// no evaluation's budget pays for it.
void warmUpIcu() {
  const std::u16string pattern = u"[a-z\\w\\s\\d]*";
  const std::u16string text = u"a";
  compileAndMatch(pattern, text, 0, nullptr);
}

// One evaluation on a thread of its own.
struct Job {
  Job(const std::u16string& p, const std::u16string& t) : pattern(p), text(t) {}
  ~Job() { wipe(text); }
  const std::u16string pattern;
  std::u16string text;                 // may be a password: wiped once matched
  std::atomic<bool> abandoned{false};  // the caller gave up on it
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;  // these four under mutex
  Result result{Result::kNoMatch, U_ZERO_ERROR};
  bool clockReady = false;  // the thread has started and has a processor-time clock
  clockid_t clock{};
};

// Processor time the job's thread has used; zero before it has started.
nanoseconds cpuUsed(const Job& job) {
  timespec ts{};
  if (!job.clockReady || clock_gettime(job.clock, &ts) != 0) return nanoseconds(0);
  return std::chrono::seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec);
}

// What the process knows of patterns, and its evaluations' threads. A child
// of fork() replaces it with a fresh one that keeps what the parent knew.
class Matcher {
 public:
  Result evaluate(const std::u16string& pattern, const std::u16string& text) {
    bool held = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);  // fork() waits for the set-up too
      if (!warmedUp_) warmUpIcu();
      warmedUp_ = true;
      if (givenUp_.count(pattern)) {
        count(PredicateStop::kKnownSlow);
        return timedOut();
      }
      held = held_.count(pattern) != 0;
    }
    if (!held && runsOnCallersThread(pattern, text.size())) {
      IcuSection section(*this);
      return counted(
          compileAndMatch(pattern, text, plainWorkLimit(pattern.size(), text.size()), nullptr));
    }
    return onItsOwnThread(pattern, text, held);
  }

  bool waitUntilIdle(milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return jobs_.empty(); });
  }

  bool waitUntilParked(size_t count, milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return parked_ >= count; });
  }

  void hold(const std::u16string& pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.insert(pattern);
  }

  void releaseHeld() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_.clear();
    }
    changed_.notify_all();
  }

  void forgetPatterns() {
    std::lock_guard<std::mutex> lock(mutex_);
    givenUp_.clear();
    givenUpOrder_.clear();
  }

  size_t threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
  }

  size_t stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(
        jobs_.begin(), jobs_.end(), [](const JobPtr& job) { return job->abandoned.load(); }));
  }

  // fork(): the forking thread waits until no thread is inside ICU and keeps
  // the lock across fork(), so ICU's own locks and caches, and this state,
  // are whole in the child.
  void prepareFork() {
    std::unique_lock<std::mutex> lock(mutex_);
    forking_ = true;
    changed_.wait(lock, [&] { return insideIcu_ == 0; });
    lock.release();
  }
  void parentAfterFork() {
    forking_ = false;
    mutex_.unlock();
    changed_.notify_all();
  }
  // The child's matcher: the patterns given up on, held and ICU's set-up
  // carry over; the parent's threads do not, and the texts they held are
  // wiped. This one stays locked and unused.
  Matcher* childAfterFork() {
    auto* child = new Matcher();
    child->warmedUp_ = warmedUp_;
    child->givenUp_ = givenUp_;
    child->givenUpOrder_ = givenUpOrder_;
    child->held_ = held_;
    for (const JobPtr& job : jobs_) wipe(job->text);
    return child;
  }

 private:
  using JobPtr = std::shared_ptr<Job>;

  // ICU is used only inside one of these: fork() waits for none to be open.
  class IcuSection {
   public:
    explicit IcuSection(Matcher& m) : m_(m) {
      std::unique_lock<std::mutex> lock(m_.mutex_);
      m_.changed_.wait(lock, [&] { return !m_.forking_; });
      ++m_.insideIcu_;
    }
    ~IcuSection() {
      {
        std::lock_guard<std::mutex> lock(m_.mutex_);
        --m_.insideIcu_;
      }
      m_.changed_.notify_all();
    }
    IcuSection(const IcuSection&) = delete;
    IcuSection& operator=(const IcuSection&) = delete;

   private:
    Matcher& m_;
  };

  // A held evaluation, or one with no budget, is given up on at once.
  Result onItsOwnThread(const std::u16string& pattern, const std::u16string& text, bool held) {
    auto job = std::make_shared<Job>(pattern, text);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.insert(job);
    }
    try {
      std::thread([this, job] { run(job); }).detach();
    } catch (const std::system_error&) {
      finish(job);
      return {Result::kMatchFailed, U_INTERNAL_PROGRAM_ERROR};
    }
    const nanoseconds budget(budgetNs.load());
    const auto waitEnd = std::chrono::steady_clock::now() + nanoseconds(waitCapNs.load());
    {
      std::unique_lock<std::mutex> lock(job->mutex);
      const bool waits = !held && budget.count() > 0;
      while (waits && !job->done) {
        const nanoseconds used = cpuUsed(*job);
        const auto now = std::chrono::steady_clock::now();
        if (used >= budget || now >= waitEnd) break;
        // The thread cannot use more processor time than passes.
        job->finished.wait_for(lock, std::min<nanoseconds>(budget - used, waitEnd - now));
      }
      if (waits && job->done) return counted(job->result);
      job->abandoned = true;
    }
    giveUp(pattern);
    count(PredicateStop::kTimeBudget);
    return timedOut();
  }

  void run(const JobPtr& job) {
    {
      std::lock_guard<std::mutex> lock(job->mutex);
      job->clockReady = pthread_getcpuclockid(pthread_self(), &job->clock) == 0;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (held_.count(job->pattern)) {
        ++parked_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_.count(job->pattern); });
        --parked_;
      }
    }
    Result result;
    {
      IcuSection section(*this);
      result = compileAndMatch(job->pattern, job->text, workLimit.load(), &job->abandoned);
    }
    wipe(job->text);
    finish(job);  // before its caller hears of it, so the caller counts it gone
    {
      std::lock_guard<std::mutex> lock(job->mutex);
      job->result = result;
      job->done = true;
    }
    job->finished.notify_all();
  }

  void finish(const JobPtr& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.erase(job);
    }
    changed_.notify_all();
  }

  // Under mutex_.
  bool running(const std::u16string& pattern) const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [&](const JobPtr& job) { return job->pattern == pattern; });
  }

  void giveUp(const std::u16string& pattern) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!givenUp_.insert(pattern).second) return;
    givenUpOrder_.push_back(pattern);
    for (auto it = givenUpOrder_.begin();
         givenUpOrder_.size() > kGivenUpKept && it != givenUpOrder_.end();) {
      if (running(*it)) {
        ++it;
        continue;
      }
      givenUp_.erase(*it);
      it = givenUpOrder_.erase(it);
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;  // a job ended, a hold was released, ICU was left
  bool warmedUp_ = false;
  bool forking_ = false;
  int insideIcu_ = 0;
  std::set<JobPtr> jobs_;  // evaluations that have a thread
  std::unordered_set<std::u16string> givenUp_;
  std::list<std::u16string> givenUpOrder_;   // oldest first
  std::unordered_set<std::u16string> held_;  // testing: evaluations held on their thread
  size_t parked_ = 0;                        // testing: threads waiting on a hold
};

// The process's matcher, made when the library is loaded, so that no fork()
// can find it half made. Matchers are never destroyed: a thread may still be
// stopping an evaluation when the process exits, and a child of fork() keeps
// the one it inherited, locked and unused, beside its own.
std::atomic<Matcher*> current{nullptr};

void prepareFork() { current.load()->prepareFork(); }
void parentAfterFork() { current.load()->parentAfterFork(); }
void childAfterFork() { current.store(current.load()->childAfterFork()); }

[[maybe_unused]] const bool installed = [] {
  current.store(new Matcher());
  pthread_atfork(prepareFork, parentAfterFork, childAfterFork);
  return true;
}();

Matcher& matcher() { return *current.load(); }

}  // namespace

bool runsOnCallersThread(const std::u16string& pattern, size_t textLength) {
  return textLength <= kLongestPlainText && isPlain(pattern);
}

Result matchWholeText(const std::u16string& pattern, const std::u16string& text) {
  if (pattern.size() > kLongestPattern) {
    count(PredicateStop::kPatternTooLong);
    return {Result::kOpenFailed, U_REGEX_PATTERN_TOO_BIG};
  }
  return matcher().evaluate(pattern, text);
}

}  // namespace bounded_match

using bounded_match::matcher;

long PredicateStopsForTesting(PredicateStop reason) {
  return bounded_match::stops[static_cast<int>(reason)].load();
}

void PredicateResetStopsForTesting() {
  for (auto& s : bounded_match::stops) s.store(0);
}

bool PredicateWaitUntilIdleForTesting(std::chrono::milliseconds timeout) {
  return matcher().waitUntilIdle(timeout);
}

PredicateLimits PredicateLimitsForTesting() {
  return {bounded_match::workLimit.load(), bounded_match::stackLimit.load(),
          std::chrono::nanoseconds(bounded_match::budgetNs.load()),
          std::chrono::nanoseconds(bounded_match::waitCapNs.load())};
}

void PredicateSetLimitsForTesting(const PredicateLimits& limits) {
  bounded_match::workLimit.store(limits.workLimit);
  bounded_match::stackLimit.store(limits.stackLimit);
  bounded_match::budgetNs.store(limits.budget.count());
  bounded_match::waitCapNs.store(limits.waitCap.count());
}

namespace {
std::u16string units(const std::string& utf8) {
  std::u16string out;
  NSConvertFromUTF8(utf8.data(), utf8.size(), &out);
  return out;
}
}  // namespace

bool PredicateRunsOnCallersThreadForTesting(const std::string& pattern, size_t textLength) {
  return bounded_match::runsOnCallersThread(units(pattern), textLength);
}

void PredicateHoldPatternForTesting(const std::string& pattern) { matcher().hold(units(pattern)); }

void PredicateReleaseHeldForTesting() { matcher().releaseHeld(); }

bool PredicateWaitUntilParkedForTesting(size_t count, std::chrono::milliseconds timeout) {
  return matcher().waitUntilParked(count, timeout);
}

void PredicateForgetPatternsForTesting() { matcher().forgetPatterns(); }

size_t PredicateThreadsForTesting() { return matcher().threads(); }

size_t PredicateStoppingForTesting() { return matcher().stopping(); }
