// The browser process is stopped and resumed over and over while its
// controls evaluate page patterns (a helper process sends it SIGSTOP, then
// SIGCONT, again and again): every answer is still ICU's own, and no
// evaluation is stopped or refused. Nothing is timed: a stopped process only
// answers later, so the test passes however slow the machine is.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "syntax_rules.h"

namespace {

using syntaxrules::kSyntaxes;
using syntaxrules::Syntax;

// In the helper: stops the target for 41 ms of every 50 until the quit pipe
// reads end of file or the target is gone, then resumes it for good. Only
// async-signal-safe calls, as in any fork of a process that may have threads.
[[noreturn]] void stopAndResume(pid_t target, int quit, int ticks) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // dies with the thread that forked it
  const timespec stopped = {0, 41'000'000};
  const timespec running = {0, 9'000'000};
  char byte;
  while (getppid() == target && read(quit, &byte, 1) != 0) {
    kill(target, SIGSTOP);
    nanosleep(&stopped, nullptr);
    kill(target, SIGCONT);
    // One tick a cycle; a full pipe drops it.
    const ssize_t ticked = write(ticks, "t", 1);
    (void)ticked;
    nanosleep(&running, nullptr);
  }
  kill(target, SIGCONT);
  _exit(0);
}

// The helper for the length of a test. It is ended by closing the quit pipe,
// not by a signal: a helper killed between its SIGSTOP and its SIGCONT would
// leave this process stopped with no one to resume it, whereas a helper that
// sees the pipe closed resumes this process as its last act.
class Stopper {
 public:
  Stopper() {
    int quit[2];
    int ticks[2];
    if (pipe2(quit, O_CLOEXEC) != 0) return;
    if (pipe2(ticks, O_CLOEXEC) != 0) {
      close(quit[0]);
      close(quit[1]);
      return;
    }
    fcntl(quit[0], F_SETFL, O_NONBLOCK);   // the helper polls it
    fcntl(ticks[1], F_SETFL, O_NONBLOCK);  // the helper never waits on this process
    const pid_t target = getpid();
    helper_ = fork();
    if (helper_ == 0) {
      close(quit[1]);
      close(ticks[0]);
      stopAndResume(target, quit[0], ticks[1]);
    }
    close(quit[0]);
    close(ticks[1]);
    quit_ = quit[1];
    ticks_ = ticks[0];
  }
  ~Stopper() {
    if (quit_ >= 0) close(quit_);
    if (helper_ > 0) {
      int status = 0;
      while (waitpid(helper_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (ticks_ >= 0) close(ticks_);
  }
  Stopper(const Stopper&) = delete;
  Stopper& operator=(const Stopper&) = delete;

  bool started() const { return helper_ > 0 && quit_ >= 0; }

  // Takes one tick: waits, if need be, until the helper has stopped and
  // resumed this process once more. A test that takes a tick before each
  // step has been stopped at least once a step, however long the steps take.
  // False when the helper is gone.
  bool awaitCycle() {
    char byte;
    for (;;) {
      const ssize_t n = read(ticks_, &byte, 1);
      if (n == 1) return true;
      if (n == 0 || errno != EINTR) return false;
    }
  }

 private:
  pid_t helper_ = -1;
  int quit_ = -1;
  int ticks_ = -1;
};

// Texts each rule is checked on, and a text typed into each filter.
const std::vector<std::string>& ruleTexts() {
  static const std::vector<std::string> texts = {"123456", "12ab34", "Passw0rd!", "ABCdef12"};
  return texts;
}
const char kFilterText[] = "12ab34 Passw0rd!";

class StopResume : public syntaxrules::SyntaxSession {
 protected:
  // Every syntax's filter in the model, typed key by key between stops.
  void checkFilters(Model model) {
    Stopper stopper;
    ASSERT_TRUE(stopper.started());
    int keys = 0;
    for (const Syntax& s : kSyntaxes) {
      SCOPED_TRACE(s.name);
      ASSERT_TRUE(stopper.awaitCycle());
      const char* filter = model == Model::kCoreAnimation ? s.field : s.box;
      host::Instance& c = filtered(model, filter);
      keys += checkFilter(model, c, filter, kFilterText);
      keys += checkFilter(model, c, filter, "123456");
    }
    EXPECT_EQ(static_cast<int>(std::size(kSyntaxes) * (sizeof kFilterText - 1 + 6)), keys);
    expectNoStops();
  }
};

TEST_F(StopResume, BankRules) {
  Stopper stopper;
  ASSERT_TRUE(stopper.started());
  int texts = 0;
  for (const Syntax& s : kSyntaxes) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(stopper.awaitCycle());
    texts += checkRule(Model::kCoreAnimation, true, s.rule, ruleTexts());
    texts += checkRule(Model::kCoreGraphics, false, s.rule, ruleTexts());
  }
  // Three evaluations a text (get_output1, get_output2, get_output5).
  EXPECT_EQ(static_cast<int>(std::size(kSyntaxes) * 2 * ruleTexts().size()), texts);
  expectNoStops();
}

TEST_F(StopResume, FieldFilters) { checkFilters(Model::kCoreAnimation); }

TEST_F(StopResume, BoxFilters) { checkFilters(Model::kCoreGraphics); }

}  // namespace
