#include "pattern_cost.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pattern_cost {
namespace {

// ---------------------------------------------------------------------------
// Weights, in ns of the machine they were measured on (bench/regex_bench
// prints each construct class's measured cost beside its weight).

// Case closure walks every code point of the set, and adds the case variants
// of the cased ones one by one (ICU 72: about 2.5 to 3 ns a code point, and
// 25 ns a cased one; there are some 2,900 cased code points).
constexpr int64_t kClosurePerCodePoint = 3;
constexpr int64_t kClosurePerCased = 25;
constexpr int64_t kCasedAtMost = 3000;
constexpr int64_t kClosureFixed = 10'000;
// Building a property's set at one occurrence (most take 30 to 40 us, the
// slowest non-string ones some 110 us); under case folding the rule builds
// it once more itself, to know its size.
constexpr int64_t kPropertyNs = 130'000;
// Freezing a bracket set and adding a class escape (\d, \D, \w...) to one.
constexpr int64_t kBracketSetNs = 20'000;
constexpr int64_t kSetClassNs = 80'000;
// \d, \D, \h and \H outside a set: ICU builds their set once more for the
// characters a match can start with (some 25 us).
constexpr int64_t kStartClassNs = 30'000;
// A named character: a name that is not found searches the whole name table
// (0.3 ms), once in the rule and once in ICU, and ends the compiling.
constexpr int64_t kNamedCharNs = 350'000;
// Properties of strings build all their strings at every occurrence (ICU 72:
// RGI_Emoji 10 ms, its ZWJ sequences 3.5 ms, its modifier sequences 1 ms).
// Their code points number fewer than this.
constexpr int64_t kStringPropertyCodePoints = 4096;

// Matching, per counted step: a fixed part, each pattern unit's operation
// once (frames copied at saved states included), case-folded literals,
// word boundaries with their look back over combining and format characters
// (up to some 8 ns a UTF-16 unit where ICU reads back slowly, above U+D7FF),
// and comparisons that may run over the whole text.
constexpr int64_t kStepFixed = 50;
constexpr int64_t kStepPerPatternUnit = 3;
constexpr int64_t kStepPerFoldedLiteral = 4;
constexpr int64_t kStepPerBoundary = 25;
constexpr int64_t kStepPerBoundaryLookBack = 10;
constexpr int64_t kStepPerTextUnitBackReference = 2;
constexpr int64_t kStepPerTextUnitFoldedBackReference = 10;
constexpr int64_t kStepPerTextUnitBreaks = 2;  // \X and (?w)\b, per text unit

// A length that grows with the text; and how many code points one code
// point of the pattern matches at most under case folding (full foldings
// expand to three).
constexpr int64_t kUnbounded = int64_t{1} << 40;
constexpr int64_t kLongestFolding = 3;

struct StringProperty {
  UProperty property;
  int64_t ns;
};
constexpr StringProperty kStringProperties[] = {
    {UCHAR_BASIC_EMOJI, 250'000},
    {UCHAR_EMOJI_KEYCAP_SEQUENCE, kPropertyNs},
    {UCHAR_RGI_EMOJI_MODIFIER_SEQUENCE, 1'400'000},
    {UCHAR_RGI_EMOJI_FLAG_SEQUENCE, 250'000},
    {UCHAR_RGI_EMOJI_TAG_SEQUENCE, kPropertyNs},
    {UCHAR_RGI_EMOJI_ZWJ_SEQUENCE, 4'500'000},
    {UCHAR_RGI_EMOJI, 13'000'000},
};

int64_t closure(int64_t size) {
  return kClosureFixed + kClosurePerCodePoint * size +
         kClosurePerCased * std::min(size, kCasedAtMost);
}

// ---------------------------------------------------------------------------
// Sets, for their sizes. Built only where ICU closes them over case.

struct SetCloser {
  void operator()(USet* set) const { uset_close(set); }
};
using SetPtr = std::unique_ptr<USet, SetCloser>;

// A UnicodeSet pattern, white space skipped as UnicodeSet's plain
// constructor does, or (options 0) kept, as ICU's regular-expression compiler
// builds a property's set.
SetPtr setOf(const std::u16string& pattern, bool skipSpace = true) {
  UErrorCode status = U_ZERO_ERROR;
  SetPtr set(uset_openPatternOptions(pattern.data(), static_cast<int32_t>(pattern.size()),
                                     skipSpace ? USET_IGNORE_SPACE : 0, &status));
  if (U_FAILURE(status)) return nullptr;
  return set;
}

SetPtr emptySet() { return SetPtr(uset_openEmpty()); }

// The sets ICU's compiler keeps for \w and \s, and \d, \h, \v.
SetPtr classSet(char16_t escape) {
  SetPtr set;
  switch (escape) {
    case u'w':
    case u'W':
      set = setOf(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]");
      break;
    case u's':
    case u'S':
      set = setOf(u"[\\p{WhiteSpace}]");
      break;
    case u'd':
    case u'D':
      set = setOf(u"[\\p{Nd}]");
      break;
    case u'h':
    case u'H':
      set = setOf(u"[\\p{Zs}\\u0009]");
      break;
    default:  // v, V
      set = setOf(u"[\\u000a-\\u000d\\u0085\\u2028\\u2029]");
      break;
  }
  if (set && escape >= u'A' && escape <= u'Z') uset_complement(set.get());
  return set;
}

int32_t sizeOf(const USet* set) { return set ? uset_size(set) : 0x110000; }

bool startsWith(const std::u16string& s, const char16_t* prefix) {
  return s.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

// Property names and values are ASCII letters, digits, spaces and "_-=./".
// ICU puts a name into a set expression, "[\\p{" name "}]", to build it; any
// other character could carry more set syntax in (the [:name:] form can even
// close the braces and name a property of strings), or match names only by
// case folding beyond ASCII, so such a name is weighed as more than any
// evaluation may cost.
bool plainPropertyName(const std::u16string& name) {
  for (char16_t c : name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u' ' || c == u'_' || c == u'-' ||
                       c == u'=' || c == u'.' || c == u'/';
    if (!plain) return false;
  }
  return true;
}
constexpr int64_t kUnreadablePropertyNs = 1'000'000'000;

// A property name's property of strings, if it names one (loosely, as ICU
// matches names), before any "=value".
const StringProperty* stringProperty(const std::u16string& name) {
  std::string ascii;
  for (char16_t c : name) {
    if (c == u'=') break;
    if (c >= 0x80) return nullptr;
    ascii.push_back(static_cast<char>(c));
  }
  const UProperty property = u_getPropertyEnum(ascii.c_str());
  for (const StringProperty& p : kStringProperties)
    if (p.property == property) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The pattern's characters as ICU's compiler reads them: \Q...\E quoting,
// free-spacing whitespace and # comments, and the escapes it resolves itself
// (\uXXXX, \x{...}, \cX, \0 octal and the like) come out as quoted characters.

constexpr UChar32 kEof = -1;
constexpr UChar32 kNoPeek = -2;

struct PatternChar {
  UChar32 c = kEof;
  bool quoted = false;
};

bool isPatternWhiteSpace(UChar32 c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029;
}

UChar charAt(int32_t offset, void* context) {
  const auto* pattern = static_cast<const std::u16string*>(context);
  return offset >= 0 && static_cast<size_t>(offset) < pattern->size() ? (*pattern)[offset] : 0;
}

class Reader {
 public:
  Reader(const std::u16string& pattern, const uint32_t& flags) : p_(pattern), flags_(flags) {}

  PatternChar next() {
    PatternChar out;
    for (;;) {
      out.c = nextUnit();
      out.quoted = false;
      if (quoteMode_) {
        out.quoted = true;
        if ((out.c == u'\\' && peekUnit() == u'E') || out.c == kEof) {
          quoteMode_ = false;
          nextUnit();
          continue;
        }
      } else if (backslashQuote_) {
        backslashQuote_ = false;  // the character after a '\' stands as it is
      } else {
        if (flags_ & UREGEX_COMMENTS) skipSpaceAndComments(out.c);
        if (out.c == u'\\' && !escape(out)) continue;
      }
      break;
    }
    eolComments_ = true;
    return out;
  }

  void suppressComments() { eolComments_ = false; }
  bool failed() const { return failed_; }

  struct Position {
    int32_t index;
    UChar32 peek;
    bool quoteMode, backslashQuote, eolComments;
  };
  Position position() const { return {index_, peek_, quoteMode_, backslashQuote_, eolComments_}; }
  void restore(const Position& p) {
    index_ = p.index;
    peek_ = p.peek;
    quoteMode_ = p.quoteMode;
    backslashQuote_ = p.backslashQuote;
    eolComments_ = p.eolComments;
  }

 private:
  UChar32 nextUnit() {
    if (peek_ != kNoPeek) {
      const UChar32 c = peek_;
      peek_ = kNoPeek;
      return c;
    }
    if (index_ >= static_cast<int32_t>(p_.size())) return kEof;
    UChar32 c;
    U16_NEXT(p_.data(), index_, static_cast<int32_t>(p_.size()), c);
    return c;
  }
  UChar32 peekUnit() {
    if (peek_ == kNoPeek) peek_ = nextUnit();
    return peek_;
  }

  void skipSpaceAndComments(UChar32& c) {
    for (;;) {
      if (c == kEof) return;
      if (c == u'#' && eolComments_) {
        do {
          c = nextUnit();
        } while (c != kEof && c != 0x0D && c != 0x0A && c != 0x85 && c != 0x2028);
      }
      if (!isPatternWhiteSpace(c)) return;
      c = nextUnit();
    }
  }

  // A backslash: false when it started a quoted run and the next character
  // is to be read instead.
  bool escape(PatternChar& out) {
    const int32_t at = index_;  // just after the backslash
    const UChar32 after = peekUnit();
    if (after == u'a' || after == u'c' || after == u'e' || after == u'f' || after == u'n' ||
        after == u'r' || after == u't' || after == u'u' || after == u'U' || after == u'x') {
      nextUnit();
      out.quoted = true;
      int32_t end = at;
      out.c = u_unescapeAt(charAt, &end, static_cast<int32_t>(p_.size()),
                           const_cast<std::u16string*>(&p_));
      if (end == at) failed_ = true;
      index_ = end;
    } else if (after == u'0') {
      out.c = 0;
      nextUnit();
      for (int digits = 0; digits < 3; ++digits) {
        const UChar32 d = peekUnit();
        if (d < u'0' || d > u'7') {
          if (digits == 0) failed_ = true;
          break;
        }
        out.c = (out.c << 3) + (d & 7);
        if (out.c <= 255) {
          nextUnit();
        } else {
          out.c >>= 3;
        }
      }
      out.quoted = true;
    } else if (after == u'Q') {
      quoteMode_ = true;
      nextUnit();
      return false;
    } else {
      backslashQuote_ = true;  // the grammar reads the escape
    }
    return true;
  }

  const std::u16string& p_;
  const uint32_t& flags_;
  int32_t index_ = 0;
  UChar32 peek_ = kNoPeek;
  bool quoteMode_ = false;
  bool backslashQuote_ = false;
  bool eolComments_ = true;
  bool failed_ = false;
};

// ---------------------------------------------------------------------------
// ICU 72's pattern grammar: each state's rows are tried in order; a row names
// a character, a class of characters, a quoted character, the end or any
// character, and says whether to read on, where to go, what to push for a
// later pop, and what to do.

enum class State : uint8_t {
  kPop,
  kTerm,
  kExprQuant,
  kExprCont,
  kOpenParenQuant,
  kOpenParenQuant2,
  kOpenParen,
  kOpenParenExtended,
  kOpenParenLookbehind,
  kParenComment,
  kParenFlag,
  kNamedCapture,
  kQuant,  // after * + or ?
  kIntervalOpen,
  kIntervalLower,
  kIntervalUpper,
  kIntervalType,
  kBackslash,
  kNamedBackref,
  kNamedBackref2,
  kNamedBackref3,
  kSetOpen,
  kSetOpen2,
  kSetPosix,
  kSetStart,
  kSetStartDash,
  kSetStartAmp,
  kSetAfterLit,
  kSetAfterSet,
  kSetAfterRange,
  kSetAfterOp,
  kSetSetAmp,
  kSetLitAmp,
  kSetSetDash,
  kSetRangeDash,
  kSetRangeAmp,
  kSetLitDash,
  kSetLitDashEscape,
  kSetEscape,
  kSetFinish,
  kErrorDeath,
  kNone
};

enum class Action : uint8_t {
  kNothing,
  kFail,
  kLiteral,
  kOpenCapture,
  kOpenGroup,
  kOpenLookAround,
  kCloseParen,
  kOr,
  kAtom,
  kZeroWidth,
  kRepeatMany,
  kIntervalInit,
  kIntervalLowerDigit,
  kIntervalUpperDigit,
  kIntervalSame,
  kInterval,
  kFinish,
  kSuppressComments,
  kBeginMatchMode,
  kMatchMode,
  kSetMatchMode,
  kMatchModeParen,
  kBoundary,
  kGrapheme,
  kNamedChar,
  kProperty,
  kBackReference,
  kSetBegin,
  kSetBeginUnion,
  kSetBeginIntersection,
  kSetBeginDifference,
  kSetNegate,
  kSetPosixProperty,
  kSetLiteral,
  kSetAddDash,
  kSetAddAmp,
  kSetRange,
  kSetNamedRange,
  kSetNamedChar,
  kSetProperty,
  kSetClass,
  kSetIntersection2,
  kSetDifference2,
  kSetEnd,
  kSetFinish
};

enum class On : uint8_t { kChar, kDigit, kLetter, kRuleChar, kQuoted, kEnd, kAny };

struct Row {
  On on;
  char16_t c;
  bool read;
  State next;
  State push;
  Action action;
};

using S = State;
using A = Action;
constexpr bool R = true;   // read the next character
constexpr bool N = false;  // stay on this one

constexpr Row ch(char16_t c, bool read, State next, Action a = A::kNothing, State push = S::kNone) {
  return {On::kChar, c, read, next, push, a};
}
constexpr Row on(On kind, bool read, State next, Action a = A::kNothing, State push = S::kNone) {
  return {kind, 0, read, next, push, a};
}

constexpr Row kTerm[] = {
    on(On::kQuoted, R, S::kExprQuant, A::kLiteral),
    on(On::kRuleChar, R, S::kExprQuant, A::kLiteral),
    ch(u'[', R, S::kSetOpen, A::kSetBegin, S::kSetFinish),
    ch(u'(', R, S::kOpenParen),
    ch(u'.', R, S::kExprQuant, A::kAtom),
    ch(u'^', R, S::kExprQuant, A::kZeroWidth),
    ch(u'$', R, S::kExprQuant, A::kZeroWidth),
    ch(u'\\', R, S::kBackslash),
    ch(u'|', R, S::kTerm, A::kOr),
    ch(u')', R, S::kPop, A::kCloseParen),
    on(On::kEnd, N, S::kTerm, A::kFinish),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kExprQuant[] = {
    ch(u'*', R, S::kQuant, A::kRepeatMany),
    ch(u'+', R, S::kQuant, A::kRepeatMany),
    ch(u'?', R, S::kQuant),
    ch(u'{', R, S::kIntervalOpen, A::kIntervalInit),
    ch(u'(', R, S::kOpenParenQuant),
    on(On::kAny, N, S::kExprCont),
};
constexpr Row kExprCont[] = {
    ch(u'|', R, S::kTerm, A::kOr),
    ch(u')', R, S::kPop, A::kCloseParen),
    on(On::kAny, N, S::kTerm),
};
constexpr Row kOpenParenQuant[] = {
    ch(u'?', R, S::kOpenParenQuant2, A::kSuppressComments),
    on(On::kAny, N, S::kOpenParen),
};
constexpr Row kOpenParenQuant2[] = {
    ch(u'#', R, S::kParenComment, A::kNothing, S::kExprQuant),
    on(On::kAny, N, S::kOpenParenExtended),
};
constexpr Row kOpenParen[] = {
    ch(u'?', R, S::kOpenParenExtended, A::kSuppressComments),
    on(On::kAny, N, S::kTerm, A::kOpenCapture, S::kExprQuant),
};
constexpr Row kOpenParenExtended[] = {
    ch(u':', R, S::kTerm, A::kOpenGroup, S::kExprQuant),
    ch(u'>', R, S::kTerm, A::kOpenGroup, S::kExprQuant),
    ch(u'=', R, S::kTerm, A::kOpenLookAround, S::kExprCont),
    ch(u'!', R, S::kTerm, A::kOpenLookAround, S::kExprCont),
    ch(u'<', R, S::kOpenParenLookbehind),
    ch(u'#', R, S::kParenComment, A::kNothing, S::kTerm),
    ch(u'i', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u'd', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u'm', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u's', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u'u', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u'w', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u'x', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u'-', N, S::kParenFlag, A::kBeginMatchMode),
    ch(u'(', R, S::kErrorDeath, A::kFail),
    ch(u'{', R, S::kErrorDeath, A::kFail),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kOpenParenLookbehind[] = {
    ch(u'=', R, S::kTerm, A::kOpenLookAround, S::kExprCont),
    ch(u'!', R, S::kTerm, A::kOpenLookAround, S::kExprCont),
    on(On::kLetter, N, S::kNamedCapture),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kParenComment[] = {
    ch(u')', R, S::kPop),
    on(On::kEnd, N, S::kErrorDeath, A::kFail),
    on(On::kAny, R, S::kParenComment),
};
constexpr Row kParenFlag[] = {
    ch(u'i', R, S::kParenFlag, A::kMatchMode),
    ch(u'd', R, S::kParenFlag, A::kMatchMode),
    ch(u'm', R, S::kParenFlag, A::kMatchMode),
    ch(u's', R, S::kParenFlag, A::kMatchMode),
    ch(u'u', R, S::kParenFlag, A::kMatchMode),
    ch(u'w', R, S::kParenFlag, A::kMatchMode),
    ch(u'x', R, S::kParenFlag, A::kMatchMode),
    ch(u'-', R, S::kParenFlag, A::kMatchMode),
    ch(u')', R, S::kTerm, A::kSetMatchMode),
    ch(u':', R, S::kTerm, A::kMatchModeParen, S::kExprQuant),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kNamedCapture[] = {
    on(On::kLetter, R, S::kNamedCapture),
    on(On::kDigit, R, S::kNamedCapture),
    ch(u'>', R, S::kTerm, A::kOpenCapture, S::kExprQuant),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kQuant[] = {
    ch(u'?', R, S::kExprCont),
    ch(u'+', R, S::kExprCont),
    on(On::kAny, N, S::kExprCont),
};
constexpr Row kIntervalOpen[] = {
    on(On::kDigit, N, S::kIntervalLower),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kIntervalLower[] = {
    on(On::kDigit, R, S::kIntervalLower, A::kIntervalLowerDigit),
    ch(u',', R, S::kIntervalUpper),
    ch(u'}', R, S::kIntervalType, A::kIntervalSame),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kIntervalUpper[] = {
    on(On::kDigit, R, S::kIntervalUpper, A::kIntervalUpperDigit),
    ch(u'}', R, S::kIntervalType),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kIntervalType[] = {
    ch(u'?', R, S::kExprCont, A::kInterval),
    ch(u'+', R, S::kExprCont, A::kInterval),
    on(On::kAny, N, S::kExprCont, A::kInterval),
};
constexpr Row kBackslash[] = {
    ch(u'A', R, S::kTerm),
    ch(u'B', R, S::kTerm, A::kBoundary),
    ch(u'b', R, S::kTerm, A::kBoundary),
    ch(u'd', R, S::kExprQuant, A::kAtom),
    ch(u'D', R, S::kExprQuant, A::kAtom),
    ch(u'G', R, S::kTerm),
    ch(u'h', R, S::kExprQuant, A::kAtom),
    ch(u'H', R, S::kExprQuant, A::kAtom),
    ch(u'k', R, S::kNamedBackref),
    ch(u'N', N, S::kExprQuant, A::kNamedChar),
    ch(u'p', N, S::kExprQuant, A::kProperty),
    ch(u'P', N, S::kExprQuant, A::kProperty),
    ch(u'R', R, S::kExprQuant, A::kAtom),  // two code points
    ch(u'Q', R, S::kTerm),                 // never reached: reading the pattern takes \Q itself
    ch(u'S', R, S::kExprQuant, A::kAtom),
    ch(u's', R, S::kExprQuant, A::kAtom),
    ch(u'v', R, S::kExprQuant, A::kAtom),
    ch(u'V', R, S::kExprQuant, A::kAtom),
    ch(u'W', R, S::kExprQuant, A::kAtom),
    ch(u'w', R, S::kExprQuant, A::kAtom),
    ch(u'X', R, S::kExprQuant, A::kGrapheme),
    ch(u'Z', R, S::kTerm),
    ch(u'z', R, S::kTerm),
    on(On::kDigit, R, S::kExprQuant, A::kBackReference),
    on(On::kEnd, N, S::kErrorDeath, A::kFail),
    on(On::kAny, R, S::kExprQuant, A::kLiteral),
};
constexpr Row kNamedBackref[] = {
    ch(u'<', R, S::kNamedBackref2),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kNamedBackref2[] = {
    on(On::kLetter, R, S::kNamedBackref3),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kNamedBackref3[] = {
    on(On::kLetter, R, S::kNamedBackref3),
    on(On::kDigit, R, S::kNamedBackref3),
    ch(u'>', R, S::kExprQuant, A::kBackReference),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kSetOpen[] = {
    ch(u'^', R, S::kSetOpen2, A::kSetNegate),
    ch(u':', N, S::kSetPosix, A::kSetPosixProperty),
    on(On::kAny, N, S::kSetOpen2),
};
constexpr Row kSetOpen2[] = {
    ch(u']', R, S::kSetAfterLit, A::kSetLiteral),
    on(On::kAny, N, S::kSetStart),
};
constexpr Row kSetPosix[] = {
    ch(u']', R, S::kPop, A::kSetEnd),
    ch(u':', N, S::kSetStart),
    on(On::kAny, N, S::kErrorDeath, A::kFail),
};
constexpr Row kSetStart[] = {
    ch(u']', R, S::kPop, A::kSetEnd), ch(u'[', R, S::kSetOpen, A::kSetBeginUnion, S::kSetAfterSet),
    ch(u'\\', R, S::kSetEscape),      ch(u'-', R, S::kSetStartDash),
    ch(u'&', R, S::kSetStartAmp),     on(On::kAny, R, S::kSetAfterLit, A::kSetLiteral),
};
constexpr Row kSetStartDash[] = {
    ch(u'-', N, S::kErrorDeath, A::kFail),
    on(On::kAny, N, S::kSetAfterLit, A::kSetAddDash),
};
constexpr Row kSetStartAmp[] = {
    ch(u'&', N, S::kErrorDeath, A::kFail),
    on(On::kAny, N, S::kSetAfterLit, A::kSetAddAmp),
};
constexpr Row kSetAfterLit[] = {
    ch(u']', R, S::kPop, A::kSetEnd),
    ch(u'[', R, S::kSetOpen, A::kSetBeginUnion, S::kSetAfterSet),
    ch(u'-', R, S::kSetLitDash),
    ch(u'&', R, S::kSetLitAmp),
    ch(u'\\', R, S::kSetEscape),
    on(On::kEnd, N, S::kErrorDeath, A::kFail),
    on(On::kAny, R, S::kSetAfterLit, A::kSetLiteral),
};
constexpr Row kSetAfterSet[] = {
    ch(u']', R, S::kPop, A::kSetEnd),
    ch(u'[', R, S::kSetOpen, A::kSetBeginUnion, S::kSetAfterSet),
    ch(u'-', R, S::kSetSetDash),
    ch(u'&', R, S::kSetSetAmp),
    ch(u'\\', R, S::kSetEscape),
    on(On::kEnd, N, S::kErrorDeath, A::kFail),
    on(On::kAny, R, S::kSetAfterLit, A::kSetLiteral),
};
constexpr Row kSetAfterRange[] = {
    ch(u']', R, S::kPop, A::kSetEnd),
    ch(u'[', R, S::kSetOpen, A::kSetBeginUnion, S::kSetAfterSet),
    ch(u'-', R, S::kSetRangeDash),
    ch(u'&', R, S::kSetRangeAmp),
    ch(u'\\', R, S::kSetEscape),
    on(On::kEnd, N, S::kErrorDeath, A::kFail),
    on(On::kAny, R, S::kSetAfterLit, A::kSetLiteral),
};
constexpr Row kSetAfterOp[] = {
    ch(u'[', R, S::kSetOpen, A::kSetBeginUnion, S::kSetAfterSet),
    ch(u']', N, S::kErrorDeath, A::kFail),
    ch(u'\\', R, S::kSetEscape),
    on(On::kAny, R, S::kSetAfterLit, A::kSetLiteral),
};
constexpr Row kSetSetAmp[] = {
    ch(u'[', R, S::kSetOpen, A::kSetBeginIntersection, S::kSetAfterSet),
    ch(u'&', R, S::kSetAfterOp, A::kSetIntersection2),
    on(On::kAny, N, S::kSetAfterLit, A::kSetAddAmp),
};
constexpr Row kSetLitAmp[] = {
    ch(u'&', R, S::kSetAfterOp, A::kSetIntersection2),
    on(On::kAny, N, S::kSetAfterLit, A::kSetAddAmp),
};
constexpr Row kSetSetDash[] = {
    ch(u'[', R, S::kSetOpen, A::kSetBeginDifference, S::kSetAfterSet),
    ch(u'-', R, S::kSetAfterOp, A::kSetDifference2),
    on(On::kAny, N, S::kSetAfterLit, A::kSetAddDash),
};
constexpr Row kSetRangeDash[] = {
    ch(u'-', R, S::kSetAfterOp, A::kSetDifference2),
    on(On::kAny, N, S::kSetAfterLit, A::kSetAddDash),
};
constexpr Row kSetRangeAmp[] = {
    ch(u'&', R, S::kSetAfterOp, A::kSetIntersection2),
    on(On::kAny, N, S::kSetAfterLit, A::kSetAddAmp),
};
constexpr Row kSetLitDash[] = {
    ch(u'-', R, S::kSetAfterOp, A::kSetDifference2),  ch(u'[', N, S::kSetAfterLit, A::kSetAddDash),
    ch(u']', N, S::kSetAfterLit, A::kSetAddDash),     ch(u'\\', R, S::kSetLitDashEscape),
    on(On::kAny, R, S::kSetAfterRange, A::kSetRange),
};
constexpr Row kSetLitDashEscape[] = {
    ch(u's', N, S::kErrorDeath, A::kFail),
    ch(u'S', N, S::kErrorDeath, A::kFail),
    ch(u'w', N, S::kErrorDeath, A::kFail),
    ch(u'W', N, S::kErrorDeath, A::kFail),
    ch(u'd', N, S::kErrorDeath, A::kFail),
    ch(u'D', N, S::kErrorDeath, A::kFail),
    ch(u'N', N, S::kSetAfterRange, A::kSetNamedRange),
    on(On::kAny, R, S::kSetAfterRange, A::kSetRange),
};
constexpr Row kSetEscape[] = {
    ch(u'p', N, S::kSetAfterSet, A::kSetProperty),
    ch(u'P', N, S::kSetAfterSet, A::kSetProperty),
    ch(u'N', N, S::kSetAfterLit, A::kSetNamedChar),
    ch(u's', R, S::kSetAfterRange, A::kSetClass),
    ch(u'S', R, S::kSetAfterRange, A::kSetClass),
    ch(u'w', R, S::kSetAfterRange, A::kSetClass),
    ch(u'W', R, S::kSetAfterRange, A::kSetClass),
    ch(u'd', R, S::kSetAfterRange, A::kSetClass),
    ch(u'D', R, S::kSetAfterRange, A::kSetClass),
    ch(u'h', R, S::kSetAfterRange, A::kSetClass),
    ch(u'H', R, S::kSetAfterRange, A::kSetClass),
    ch(u'v', R, S::kSetAfterRange, A::kSetClass),
    ch(u'V', R, S::kSetAfterRange, A::kSetClass),
    on(On::kAny, R, S::kSetAfterLit, A::kSetLiteral),
};
constexpr Row kSetFinish[] = {
    on(On::kAny, N, S::kExprQuant, A::kSetFinish),
};

struct Rows {
  const Row* rows = nullptr;  // none: the scan ends
  size_t count = 0;
};
template <size_t n>
constexpr Rows rowsOf(const Row (&rows)[n]) {
  return {rows, n};
}

// Each state's rows, in the order of State.
constexpr Rows kStates[] = {Rows{},
                            rowsOf(kTerm),
                            rowsOf(kExprQuant),
                            rowsOf(kExprCont),
                            rowsOf(kOpenParenQuant),
                            rowsOf(kOpenParenQuant2),
                            rowsOf(kOpenParen),
                            rowsOf(kOpenParenExtended),
                            rowsOf(kOpenParenLookbehind),
                            rowsOf(kParenComment),
                            rowsOf(kParenFlag),
                            rowsOf(kNamedCapture),
                            rowsOf(kQuant),
                            rowsOf(kIntervalOpen),
                            rowsOf(kIntervalLower),
                            rowsOf(kIntervalUpper),
                            rowsOf(kIntervalType),
                            rowsOf(kBackslash),
                            rowsOf(kNamedBackref),
                            rowsOf(kNamedBackref2),
                            rowsOf(kNamedBackref3),
                            rowsOf(kSetOpen),
                            rowsOf(kSetOpen2),
                            rowsOf(kSetPosix),
                            rowsOf(kSetStart),
                            rowsOf(kSetStartDash),
                            rowsOf(kSetStartAmp),
                            rowsOf(kSetAfterLit),
                            rowsOf(kSetAfterSet),
                            rowsOf(kSetAfterRange),
                            rowsOf(kSetAfterOp),
                            rowsOf(kSetSetAmp),
                            rowsOf(kSetLitAmp),
                            rowsOf(kSetSetDash),
                            rowsOf(kSetRangeDash),
                            rowsOf(kSetRangeAmp),
                            rowsOf(kSetLitDash),
                            rowsOf(kSetLitDashEscape),
                            rowsOf(kSetEscape),
                            rowsOf(kSetFinish),
                            Rows{},
                            Rows{}};
static_assert(sizeof(kStates) / sizeof(kStates[0]) == static_cast<size_t>(S::kNone) + 1,
              "a row list for every state");

bool isRuleChar(UChar32 c) {
  for (char16_t special : u"*?+[(){}^$|\\.")
    if (special != 0 && c == special) return false;
  return true;
}

bool rowMatches(const Row& row, const PatternChar& pc) {
  const bool plain = !pc.quoted && pc.c != kEof;
  switch (row.on) {
    case On::kChar:
      return !pc.quoted && pc.c == row.c;
    case On::kDigit:
      return plain && pc.c >= u'0' && pc.c <= u'9';
    case On::kLetter:
      return plain && ((pc.c >= u'A' && pc.c <= u'Z') || (pc.c >= u'a' && pc.c <= u'z'));
    case On::kRuleChar:
      return plain && isRuleChar(pc.c);
    case On::kQuoted:
      return pc.quoted;
    case On::kEnd:
      return pc.c == kEof;
    case On::kAny:
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Set expressions, as ICU evaluates them: operands on one stack, operators
// with their precedence on another. Sets are built only when the expression
// is closed over case (the mode cannot change inside one), to weigh each
// closure by the size of the set it walks.

enum SetOp : int32_t {
  kSetStartOp = 0 << 16 | 1,
  kSetEndOp = 1 << 16 | 2,
  kSetNegation = 2 << 16 | 3,
  kSetCaseClose = 2 << 16 | 9,
  kSetDifference2 = 3 << 16 | 4,
  kSetIntersection2 = 3 << 16 | 5,
  kSetUnion = 4 << 16 | 6,
  kSetDifference1 = 4 << 16 | 7,
  kSetIntersection1 = 4 << 16 | 8,
};

class Estimator {
 private:
  // An open group, the pattern itself first: the flags it restores when it
  // closes, and the code points it matches at most.
  struct Group {
    enum Kind { kTop, kCapture, kPlain, kLookAround } kind;
    uint32_t outerFlags = 0;
    int64_t branch = 0;    // the alternative being read
    int64_t longest = 0;   // the longest alternative before it
    int64_t lastAtom = 0;  // what a quantifier would repeat
  };

 public:
  Estimator(const std::u16string& pattern, const std::u16string& text)
      : pattern_(pattern), text_(text), reader_(pattern, flags_) {}

  Cost run() {
    scan();
    return {compile_, step(), readWhole_};
  }

 private:
  void scan() {
    std::vector<State> stack;
    State state = S::kTerm;
    pc_ = reader_.next();
    while (!failed_ && !reader_.failed()) {
      const Rows rows = kStates[static_cast<size_t>(state)];
      if (!rows.rows) break;
      const Row* row = rows.rows;
      while (!rowMatches(*row, pc_)) ++row;
      if (!act(row->action)) break;
      if (row->push != S::kNone) stack.push_back(row->push);
      if (row->read) pc_ = reader_.next();
      if (row->next != S::kPop) {
        state = row->next;
      } else if (stack.empty()) {
        break;
      } else {
        state = stack.back();
        stack.pop_back();
      }
    }
  }

  bool caseless() const { return (flags_ & UREGEX_CASE_INSENSITIVE) != 0; }

  // False ends the scan (the end of the pattern, or an error ICU stops at).
  bool act(Action action) {
    switch (action) {
      case A::kNothing:
        return true;
      case A::kFail:
        return false;
      case A::kFinish:
        readWhole_ = !failed_ && !reader_.failed();
        return false;
      case A::kLiteral:
        if (caseless()) ++foldedLiterals_;
        atom(caseless() ? kLongestFolding : 1);
        return true;
      case A::kOpenCapture:
        open(Group::kCapture);
        return true;
      case A::kOpenGroup:
        open(Group::kPlain);
        return true;
      case A::kOpenLookAround:
        open(Group::kLookAround);
        return true;
      case A::kCloseParen:
        return close();
      case A::kOr: {
        Group& g = groups_.back();
        g.longest = std::max(g.longest, g.branch);
        g.branch = 0;
        g.lastAtom = 0;
        return true;
      }
      case A::kAtom:
        if (pc_.c == u'd' || pc_.c == u'D' || pc_.c == u'h' || pc_.c == u'H')
          compile_ += kStartClassNs;
        atom(pc_.c == u'R' ? 2 : 1);
        return true;
      case A::kZeroWidth:
        atom(0);
        return true;
      case A::kRepeatMany:
        quantify(-1);
        return true;
      case A::kIntervalInit:
        intervalLow_ = 0;
        intervalHigh_ = -1;
        return true;
      case A::kIntervalLowerDigit:
        intervalLow_ = std::min<int64_t>(kUnbounded, intervalLow_ * 10 + (pc_.c - u'0'));
        return true;
      case A::kIntervalUpperDigit:
        intervalHigh_ = std::min<int64_t>(
            kUnbounded, std::max<int64_t>(intervalHigh_, 0) * 10 + (pc_.c - u'0'));
        return true;
      case A::kIntervalSame:
        intervalHigh_ = intervalLow_;
        return true;
      case A::kInterval:
        quantify(intervalHigh_);
        return true;
      case A::kSuppressComments:
        reader_.suppressComments();
        return true;
      case A::kBeginMatchMode:
        newFlags_ = flags_;
        settingFlags_ = true;
        return true;
      case A::kMatchMode:
        matchMode();
        return true;
      case A::kSetMatchMode:
        flags_ = newFlags_;
        return true;
      case A::kMatchModeParen:
        open(Group::kPlain);
        flags_ = newFlags_;
        return true;
      case A::kBoundary:
        if (flags_ & UREGEX_UWORD) {
          ++breakTests_;
        } else {
          ++boundaries_;
        }
        return true;
      case A::kGrapheme:
        ++breakTests_;
        atom(kUnbounded);
        return true;
      case A::kNamedChar:
        namedChar();
        if (caseless()) ++foldedLiterals_;
        atom(caseless() ? kLongestFolding : 1);
        return !failed_;
      case A::kProperty: {
        SetPtr set = property(/*sized=*/caseless());
        atom(1);
        return !failed_;
      }
      case A::kBackReference:
        backReference_ = true;
        if (caseless()) foldedBackReference_ = true;
        atom(kUnbounded);
        return true;
      default:
        return setAction(action);
    }
  }

  // ---- lengths, for what a back reference compares ----

  void open(Group::Kind kind) { groups_.push_back(Group{kind, flags_}); }

  bool close() {
    if (groups_.size() < 2) return false;  // ICU: mismatched parenthesis
    const Group g = groups_.back();
    groups_.pop_back();
    flags_ = g.outerFlags;
    const int64_t longest = std::max(g.longest, g.branch);
    if (g.kind == Group::kCapture) longestCapture_ = std::max(longestCapture_, longest);
    atom(g.kind == Group::kLookAround ? 0 : longest);
    return true;
  }

  static int64_t plus(int64_t a, int64_t b) { return std::min(kUnbounded, a + b); }

  // An atom that matches at most length code points.
  void atom(int64_t length) {
    Group& g = groups_.back();
    g.lastAtom = length;
    g.branch = plus(g.branch, length);
  }

  // A quantifier on the last atom: at most this many times (-1: no end).
  void quantify(int64_t most) {
    Group& g = groups_.back();
    int64_t grown = 0;
    if (g.lastAtom > 0 && most != 0)
      grown = most < 0 || g.lastAtom >= kUnbounded / most ? kUnbounded : g.lastAtom * most;
    if (g.branch < kUnbounded) g.branch -= g.lastAtom;
    g.branch = plus(g.branch, grown);
    g.lastAtom = grown;
  }

  // One letter of a flag group: i, d, m, s, u, w, x, or '-' that clears
  // the letters after it.
  void matchMode() {
    static constexpr struct {
      char16_t letter;
      uint32_t bit;
    } kFlags[] = {
        {u'i', UREGEX_CASE_INSENSITIVE}, {u'd', UREGEX_UNIX_LINES}, {u'm', UREGEX_MULTILINE},
        {u's', UREGEX_DOTALL},           {u'w', UREGEX_UWORD},      {u'x', UREGEX_COMMENTS}};
    if (pc_.c == u'-') settingFlags_ = false;
    for (const auto& f : kFlags) {
      if (pc_.c != f.letter) continue;
      newFlags_ = settingFlags_ ? newFlags_ | f.bit : newFlags_ & ~f.bit;
    }
  }

  // \N{NAME}: the scan stands on the N and ends after the closing brace.
  UChar32 namedChar() {
    compile_ += kNamedCharNs;
    pc_ = reader_.next();
    if (pc_.c != u'{') return fail();
    std::string name;
    for (;;) {
      pc_ = reader_.next();
      if (pc_.c == u'}') break;
      if (pc_.c == kEof || pc_.c >= 0x80 || name.size() >= 99) return fail();
      name.push_back(static_cast<char>(pc_.c));
    }
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, name.c_str(), &status);
    if (U_FAILURE(status)) return fail();
    pc_ = reader_.next();
    return c;
  }

  UChar32 fail() {
    failed_ = true;
    return 0;
  }

  // \p{NAME} or \P{NAME}: the scan stands on the p and ends after the brace.
  SetPtr property(bool sized) {
    const bool negated = pc_.c == u'P';
    pc_ = reader_.next();
    if (pc_.c != u'{') {
      fail();
      return nullptr;
    }
    std::u16string name;
    for (;;) {
      pc_ = reader_.next();
      if (pc_.c == u'}') break;
      if (pc_.c == kEof) {
        fail();
        return nullptr;
      }
      appendCodePoint(name, pc_.c);
    }
    SetPtr set = propertySet(name, negated, sized);
    pc_ = reader_.next();
    return set;
  }

  static void appendCodePoint(std::u16string& s, UChar32 c) {
    if (c <= 0xFFFF) {
      s.push_back(static_cast<char16_t>(c));
    } else {
      s.push_back(U16_LEAD(c));
      s.push_back(U16_TRAIL(c));
    }
  }

  // [:NAME:] inside a bracket, the scan standing on the first ':'. When no
  // ":]" closes it, the scan goes back and the text is read as set members.
  SetPtr posixProperty(bool sized) {
    const Reader::Position saved = reader_.position();
    const PatternChar savedChar = pc_;
    bool negated = false;
    pc_ = reader_.next();
    if (pc_.c == u'^') {
      negated = true;
      pc_ = reader_.next();
    }
    std::u16string name;
    bool closed = false;
    for (;;) {
      if (pc_.c != kEof) appendCodePoint(name, pc_.c);
      pc_ = reader_.next();
      if (pc_.quoted || pc_.c == kEof) break;
      if (pc_.c == u':') {
        pc_ = reader_.next();
        closed = pc_.c == u']';
        break;
      }
    }
    if (closed) return propertySet(name, negated, sized);
    reader_.restore(saved);
    pc_ = savedChar;
    return nullptr;
  }

  // The set ICU makes for a property name, as its compiler does it: as a
  // UnicodeSet property, else [:word:], [:all:], Java's InBlock, IsProperty
  // and java... names. Weighed always; built only when sized, and then
  // weighed for ICU's case closure and this rule's own building too.
  SetPtr propertySet(const std::u16string& name, bool negated, bool sized) {
    if (!plainPropertyName(name)) {
      compile_ += kUnreadablePropertyNs;
      return sized ? setOf(u"[\\u0000-\\U0010ffff]") : nullptr;  // at most everything
    }
    const StringProperty* strings = stringProperty(name);
    if (!strings && startsWith(name, u"Is") && name.size() >= 3)
      strings = stringProperty(name.substr(2));
    if (strings) {
      compile_ += sized ? 2 * strings->ns + closure(kStringPropertyCodePoints) : strings->ns;
      if (!sized) return nullptr;
      SetPtr set = setOf(u"[\\u0000-\\u0fff]");  // stands for its code points
      if (negated) uset_complement(set.get());
      return set;
    }
    compile_ += sized ? 2 * kPropertyNs : kPropertyNs;
    if (!sized) return nullptr;
    bool close = true;
    SetPtr set = setOf(u"[\\p{" + name + u"}]", /*skipSpace=*/false);
    if (!set) {
      std::u16string lower;
      for (char16_t c : name) lower.push_back(c < 0x80 ? static_cast<char16_t>(u_tolower(c)) : c);
      if (lower == u"word") {
        set = classSet(u'w');
        close = false;
      } else if (name == u"all") {
        set = setOf(u"[\\u0000-\\U0010ffff]");
        close = false;
      } else if (startsWith(name, u"In") && name.size() >= 3) {
        set = setOf(u"[\\p{Block=" + name.substr(2) + u"}]");
        close = false;
      } else if (startsWith(name, u"Is") && name.size() >= 3) {
        std::u16string rest = name.substr(2);
        std::u16string restLower = lower.substr(2);
        if (rest.find(u'=') != std::u16string::npos) {
          fail();
          return nullptr;
        }
        if (restLower == u"assigned") {
          rest = u"unassigned";
          negated = !negated;
        } else if (restLower == u"titlecase") {
          rest = u"Titlecase_Letter";
        }
        set = setOf(u"[\\p{" + rest + u"}]");
      } else if (startsWith(name, u"java")) {
        set = setOf(u"[\\u0000-\\U0010ffff]");  // at most everything
      }
    }
    if (!set) {
      fail();
      return nullptr;
    }
    if (close) compile_ += closure(uset_size(set.get()));
    if (negated) uset_complement(set.get());
    return set;
  }

  // ---- set expressions ----

  bool setAction(Action action) {
    switch (action) {
      case A::kSetBegin:
        compile_ += kBracketSetNs;
        sized_ = caseless();
        ops_.clear();
        sets_.clear();
        pushSet();
        ops_.push_back(kSetStartOp);
        if (sized_) ops_.push_back(kSetCaseClose);
        return true;
      case A::kSetBeginUnion:
        return beginNested(kSetUnion);
      case A::kSetBeginIntersection:
        return beginNested(kSetIntersection1);
      case A::kSetBeginDifference:
        return beginNested(kSetDifference1);
      case A::kSetNegate:
        if (!ops_.empty() && ops_.back() == kSetCaseClose) {
          ops_.back() = kSetNegation;
          ops_.push_back(kSetCaseClose);
        } else {
          ops_.push_back(kSetNegation);
        }
        return true;
      case A::kSetPosixProperty: {
        SetPtr set = posixProperty(sized_);
        if (failed_) return false;
        if (set) addAll(set.get());
        return true;
      }
      case A::kSetLiteral:
        evaluate(kSetUnion);
        add(pc_.c, pc_.c);
        lastLiteral_ = pc_.c;
        return true;
      case A::kSetAddDash:
        add(u'-', u'-');
        return true;
      case A::kSetAddAmp:
        add(u'&', u'&');
        return true;
      case A::kSetRange:
        if (lastLiteral_ == kEof || lastLiteral_ > pc_.c) return false;  // ICU: invalid range
        add(lastLiteral_, pc_.c);
        return true;
      case A::kSetNamedRange: {
        const UChar32 c = namedChar();
        if (failed_ || lastLiteral_ == kEof || lastLiteral_ > c) return false;
        add(lastLiteral_, c);
        lastLiteral_ = c;
        return true;
      }
      case A::kSetNamedChar: {
        const UChar32 c = namedChar();
        if (failed_) return false;
        evaluate(kSetUnion);
        add(c, c);
        lastLiteral_ = c;
        return true;
      }
      case A::kSetProperty: {
        SetPtr set = property(sized_);
        if (failed_) return false;
        if (set) addAll(set.get());
        return true;
      }
      case A::kSetClass: {
        compile_ += sized_ ? kSetClassNs + kPropertyNs : kSetClassNs;  // built here too when sized
        if (sized_) {
          SetPtr set = classSet(static_cast<char16_t>(pc_.c));
          if (set) addAll(set.get());
        }
        return true;
      }
      case A::kSetIntersection2:
        pushOp(kSetIntersection2);
        return true;
      case A::kSetDifference2:
        pushOp(kSetDifference2);
        return true;
      case A::kSetEnd:
        evaluate(kSetEndOp);
        if (!ops_.empty()) ops_.pop_back();  // its start
        return true;
      case A::kSetFinish:
        ops_.clear();
        sets_.clear();
        atom(1);
        return true;
      default:
        return true;
    }
  }

  bool beginNested(SetOp op) {
    compile_ += kBracketSetNs;
    pushOp(op);
    ops_.push_back(kSetStartOp);
    if (sized_) ops_.push_back(kSetCaseClose);
    return true;
  }

  void pushSet() { sets_.push_back(sized_ ? emptySet() : nullptr); }

  void pushOp(int32_t op) {
    evaluate(op);
    ops_.push_back(op);
    pushSet();
  }

  USet* top() { return sets_.empty() ? nullptr : sets_.back().get(); }

  void add(UChar32 first, UChar32 last) {
    if (USet* s = top()) uset_addRange(s, first, last);
  }
  void addAll(const USet* set) {
    if (USet* s = top()) uset_addAll(s, set);
  }

  // Carries out the pending operations of equal or higher precedence than op.
  void evaluate(int32_t op) {
    while (!ops_.empty()) {
      const int32_t pending = ops_.back();
      if ((pending & 0xffff0000) < (op & 0xffff0000)) break;
      ops_.pop_back();
      if (sets_.empty()) break;
      USet* right = sets_.back().get();
      switch (pending) {
        case kSetNegation:
          if (right) uset_complement(right);
          break;
        case kSetCaseClose:
          compile_ += closure(sizeOf(right));
          break;
        default: {
          if (sets_.size() < 2) break;
          SetPtr operand = std::move(sets_.back());
          sets_.pop_back();
          USet* left = sets_.back().get();
          if (!left || !operand) break;
          if (pending == kSetDifference1 || pending == kSetDifference2) {
            uset_removeAll(left, operand.get());
          } else if (pending == kSetIntersection1 || pending == kSetIntersection2) {
            uset_retainAll(left, operand.get());
          } else {
            uset_addAll(left, operand.get());
          }
        }
      }
    }
  }

  // ---- matching ----

  // The longest run of characters that a word boundary test looks back
  // over, in UTF-16 units.
  int64_t longestLookBack() const {
    int64_t longest = 0;
    int64_t run = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(text_.size());) {
      const int32_t start = i;
      UChar32 c;
      U16_NEXT(text_.data(), i, static_cast<int32_t>(text_.size()), c);
      if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR) {
        run += i - start;
        longest = std::max(longest, run);
      } else {
        run = 0;
      }
    }
    return longest;
  }

  int64_t step() const {
    const int64_t textUnits = static_cast<int64_t>(text_.size());
    int64_t ns = kStepFixed + kStepPerPatternUnit * static_cast<int64_t>(pattern_.size()) +
                 kStepPerFoldedLiteral * foldedLiterals_;
    if (boundaries_ > 0)
      ns += boundaries_ * (kStepPerBoundary + kStepPerBoundaryLookBack * (longestLookBack() + 1));
    if (breakTests_ > 0) ns += breakTests_ * kStepPerBoundary + kStepPerTextUnitBreaks * textUnits;
    if (backReference_) {
      // A comparison runs over what a group captured: two UTF-16 units a
      // code point at most, and never more than the text.
      const int64_t compared = std::min(textUnits, plus(longestCapture_, longestCapture_));
      ns += (foldedBackReference_ ? kStepPerTextUnitFoldedBackReference
                                  : kStepPerTextUnitBackReference) *
            compared;
    }
    return ns;
  }

  const std::u16string& pattern_;
  const std::u16string& text_;
  uint32_t flags_ = 0;
  Reader reader_;
  PatternChar pc_;
  bool failed_ = false;
  bool readWhole_ = false;

  uint32_t newFlags_ = 0;
  bool settingFlags_ = true;

  std::vector<Group> groups_{Group{Group::kTop}};
  int64_t longestCapture_ = 0;
  int64_t intervalLow_ = 0;
  int64_t intervalHigh_ = -1;

  bool sized_ = false;
  std::vector<int32_t> ops_;
  std::vector<SetPtr> sets_;
  UChar32 lastLiteral_ = kEof;

  int64_t compile_ = 0;
  int64_t foldedLiterals_ = 0;
  int64_t boundaries_ = 0;
  int64_t breakTests_ = 0;
  bool backReference_ = false;
  bool foldedBackReference_ = false;
};

}  // namespace

Cost estimate(const std::u16string& pattern, const std::u16string& text) {
  return Estimator(pattern, text).run();
}

}  // namespace pattern_cost
