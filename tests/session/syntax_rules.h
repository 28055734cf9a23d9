// Page patterns in every syntax ICU offers, as a bank writes them: each as a
// whole-password rule (input3), as the Core Animation field's filter (input2,
// the whole proposed text) and as the Core Graphics box's filter (input2, one
// character alone). The checks type texts as a user does and compare every
// answer with ICU's own, which has no limits (icu_oracle.h); nothing expected
// comes from the control's code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "tests/support/hostile_patterns.h"
#include "tests/support/icu_oracle.h"
#include "tests/support/utf8.h"

namespace syntaxrules {

struct Syntax {
  const char* name;
  const char* rule;   // the whole-password rule
  const char* field;  // the Core Animation filter: a prefix of a wanted text matches
  const char* box;    // the Core Graphics filter: one allowed character matches
};

inline void PrintTo(const Syntax& s, std::ostream* os) { *os << s.name; }

// Every pattern is ASCII (the control reads input2 and input3 as Mac Roman
// text); characters beyond ASCII are written as escapes.
inline const Syntax kSyntaxes[] = {
    // The usual six-digit rule in each spelling, each with a comment.
    {"Digits", "[0-9]{6}(?#six digits)", "[0-9]*(?#digits)", "[0-9](?#a digit)"},
    {"CaseDigits", "(?i)[0-9]{6}(?#n)", "(?i)[0-9]*(?#n)", "(?i)[0-9](?#n)"},
    {"PropertyDigits", "\\p{Nd}{6}(?#n)", "\\p{Nd}*(?#n)", "\\p{Nd}(?#n)"},
    {"PosixDigits", "[[:digit:]]{6}(?#n)", "[[:digit:]]*(?#n)", "[[:digit:]](?#n)"},
    {"BoundedDigits", "\\b[0-9]{6}\\b(?#n)", "\\b[0-9]*\\b(?#n)", "\\b[0-9]\\b(?#n)"},
    {"NamedDigit", "(?<d>[0-9])[0-9]{5}(?#n)", "(?<d>[0-9])?[0-9]*(?#n)", "(?<d>[0-9])(?#n)"},
    {"SpacedDigits", "(?x) [0-9] {6} # six digits", "(?x) [0-9] * # digits",
     "(?x) [0-9] # a digit"},
    {"EmptyQuote", "\\Q\\E[0-9]{6}(?#n)", "\\Q\\E[0-9]*(?#n)", "\\Q\\E[0-9](?#n)"},
    {"RepeatedDigits", "([0-9]{6})\\1?(?#n)", "([0-9]*)\\1?(?#n)", "([0-9])\\1?(?#n)"},
    // Literals and escapes: hex, code units, named characters, tab, quoted runs.
    {"Escapes", "\\x{50}\\u0061\\x73{2}\\N{LATIN SMALL LETTER W}[0\\x4F]rd\\Q!\\E\\t?",
     "[\\x{20}-\\x{7E}&&[^\\t\\\\]]*", "[\\u0021-\\x{7e}&&[^\\Q\\\\E]]"},
    {"QuotedRuns", "\\Q12ab\\E[0-9]{2}|\\Q(?i)*.\\E?abc[ ]abc1", "\\Q1\\E*(?:\\Q2ab\\E)?[0-9]*",
     "\\Q!\\E|[a-z]|\\Q.\\E"},
    // Sets: ranges, intersection, difference, nesting, negation.
    {"SetOperations", "[[a-z0-9]&&[^aeiou]]{6}|[\\w--[_a-z]]{6,}",
     "[[a-z0-9]--[aeiou]]*|[a-z[0-9[!#]]]*", "[[a-z][0-9]&&[^5-9]]"},
    {"Properties", "[\\p{Lu}\\p{Ll}]{2,}\\P{L}*|\\p{Script=Greek}+\\p{gc=Nd}+",
     "[\\p{Latin}\\p{Nd}\\p{Greek}\\p{Zs}]*", "\\P{Lu}"},
    {"PosixClasses", "[[:alpha:]]+[[:digit:]]+[[:punct:]]?|[[:^space:]]{8,}",
     "[[:alnum:][:punct:]]*", "[[:alpha:][:blank:]]"},
    // Quantifiers: counted, lazy, possessive.
    {"Quantifiers", "[A-Za-z]{2,8}?[0-9]{1,3}+\\w*?|.{6}+|.+?!", "[A-Za-z]*+[0-9]{0,4}?",
     "[a-z]{1}+|[0-9]??\\d"},
    // Groups: capturing, non-capturing, named, atomic, lookahead, lookbehind.
    {"Groups", "(?=.*\\d)(?!.*\\s)(?>[a-z]+|[A-Z]+)(?:\\w)*(?<=\\d)(?<!_)!?",
     "(?:(?<w>[a-z])|(\\d))*", "(?![aeiou])(?>[a-z]|\\d)"},
    {"Lookbehinds", "[A-Za-z]*(?<![aeiou])\\d+(?<!0)", "(?:\\d(?<!0))*(?:[a-z](?<=[a-f]))*",
     "(?<![a-z])\\w"},
    // Flag groups and scoped flags.
    {"CaseFlags", "(?i:p)assw(?i)0RD!|(?i)[a-f]+(?-i)[0-9]+", "(?i)[a-z0-9]*(?-i)",
     "(?i)[A-F](?-i)"},
    {"DotAll", "(?s)(?!.*\\s).{8,}", "(?s)\\S*", "(?s)(?!\\s)."},
    {"MultiLine", "(?m)^[0-9a-z]+$", "(?m)^\\w*$", "(?m)^\\W$"},
    {"WordBoundaries", "(?w)\\b\\w+\\b\\W?", "(?w)(?:\\b\\w+\\b\\W?)*", "(?w)\\b\\w\\b"},
    {"ExtendedComments", "(?x) (?=.*\\d)  # a digit\n  [a-z\\d] {6,}  # six or more\n",
     "(?x) [ a-z \\d ]* # letters and digits", "(?x) [ a-z ] # a letter"},
    {"ScopedFlags", "(?i:abc)(?x: [a-z\\d] + )|(?s-i:P).+", "(?i:[A-F])*(?-i:[0-9])*",
     "(?i:[pw])|\\d"},
    // Anchors and boundaries.
    {"Anchors", "^\\A[0-9]{6}\\z$|\\A\\w+!\\Z", "^[a-z0-9]*$", "\\A[0-9]\\Z"},
    {"Boundaries", "\\b\\w+\\B\\d\\b|\\w+\\b\\W+", "(?:\\B|\\b)[a-z]*\\b", "\\B\\d|\\b[a-z]\\b"},
    {"Graphemes", "\\X{6}", "\\X{0,8}", "(?!\\d)\\X"},
    // Back references by number and by name.
    {"BackReferences", "(?<a>[a-z])\\k<a>\\w*\\W*|(\\d)\\1?\\d+", "(?:(\\w)\\1?)*",
     "([a-z])\\1?|(?<x>[0-5])\\k<x>?"},
    // Realistic rules and the filters that go with them.
    {"AlphaDigitGraph", "(?i)^(?=.*[[:alpha:]])(?=.*[[:digit:]])[[:graph:]]{8,20}$", "[[:graph:]]*",
     "[[:graph:]]"},
    {"LetterNumberSymbol", "(?i)^(?=.*\\p{L})(?=.*\\p{N})[\\p{L}\\p{N}\\p{P}\\p{S}]{8,32}$",
     "[\\p{L}\\p{N}\\p{P}\\p{S}]*", "[\\p{L}\\p{N}\\p{P}\\p{S}]"},
};

// What a user types: ASCII, Latin with accents, Greek, Arabic-Indic and
// mathematical digits (two UTF-16 units each), combining marks, and texts up
// to the control's default maxlength of 100 units.
inline std::vector<std::string> texts() {
  auto utf8 = [](std::initializer_list<uint32_t> cps) {
    std::string out;
    for (uint32_t cp : cps) testsupport::appendUtf8(out, cp);
    return out;
  };
  std::string printable;  // every printable ASCII character once: 95
  for (char c = 0x20; c <= 0x7E; ++c) printable += c;
  std::string mixed;  // 100
  for (int i = 0; i < 100; ++i) mixed += "aZ9!"[i % 4];
  std::string digits;  // 100
  for (int i = 0; i < 100; ++i) digits += static_cast<char>('0' + i % 10);
  return {
      "123456",
      "12345a",
      "abcdef",
      "12ab34",
      "Passw0rd!",
      "ABCdef12",
      "aa11bb22!!",
      "abc abc1",
      "1234567",
      "123456123456",
      utf8({0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9, '1', 'a'}),
      utf8({0x3A9, 0x3BC, 0x3AD, 0x3B3, 0x3B1, '1', '2', '3', '4'}),
      utf8({0x660, 0x661, 0x662, 0x663, 0x664, 0x665}),
      utf8({0x1D7D8, 0x1D7D9, 0x1D7DA, 0x1D7DB, 0x1D7DC, 0x1D7DD}),
      utf8({'c', 'a', 'f', 'e', 0x301, ' ', '1', '2'}),
      utf8({'e', 0x301, 'e', 0x301, 'e', 0x301, '1', 0x301, '2', '3'}),
      printable,
      mixed,
      digits,
  };
}

// The characters of a UTF-8 text, one a key.
inline std::vector<std::string> keysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    keys.push_back(text.substr(i, n));
    i += n;
  }
  return keys;
}

inline size_t unitsOf(const std::string& text) { return icuoracle::units(text).size(); }

// The control's default maxlength, in UTF-16 units.
constexpr size_t kMaxLength = 100;

// The Core Graphics box takes printable ASCII keys only.
inline bool printableAscii(const std::string& key) {
  return key.size() == 1 && key[0] >= 0x20 && key[0] <= 0x7E;
}

// The Core Animation field takes the proposed text when it fits and its
// filter does not refuse it; a filter ICU cannot evaluate refuses nothing.
inline bool fieldTakes(const std::string& filter, const std::string& proposed) {
  return unitsOf(proposed) <= kMaxLength &&
         icuoracle::matches(filter, proposed) != icuoracle::Answer::kNoMatch;
}

// The Core Graphics box takes a printable ASCII key that fits when its
// filter matches that character alone; one ICU cannot evaluate refuses it.
inline bool boxTakes(const std::string& filter, const std::string& key, size_t held) {
  return printableAscii(key) && held + 1 <= kMaxLength &&
         icuoracle::matches(filter, key) == icuoracle::Answer::kMatch;
}

// What a box without a filter holds after the text is typed.
inline std::string typedInto(Model model, const std::string& text) {
  std::string held;
  for (const std::string& key : keysOf(text)) {
    if (model == Model::kCoreGraphics ? !printableAscii(key) || held.size() + 1 > kMaxLength
                                      : unitsOf(held + key) > kMaxLength)
      continue;
    held += key;
  }
  return held;
}

// Session tests that count every evaluation stopped or refused.
class SyntaxSession : public hostile::CountedStops<SessionTest> {
 protected:
  // The text a control holds, as the server reads it from get_output1 (no
  // input1, and no whole-password rule on the control); "" for none.
  std::string heldText(host::Instance& control) {
    const std::string sent = call(control, "get_output1");
    if (sent.empty()) return sent;
    if (emptySourceKey_.empty()) emptySourceKey_ = server().keyTextFor("");
    return server().decryptPassword(sent, true, emptySourceKey_);
  }

  static void expectNoStops() {
    for (PredicateStop reason :
         {PredicateStop::kWorkLimit, PredicateStop::kStackLimit, PredicateStop::kCostRule,
          PredicateStop::kPatternTooLong, PredicateStop::kTextTooLong})
      EXPECT_EQ(0, stops(reason)) << "stop reason " << static_cast<int>(reason);
  }

  // A control with the rule as input3; every text typed after ClearSeCtrl and
  // get_output1, get_output2 and get_output5 compared with ICU's answer on what
  // the box holds. Answers the number of texts checked.
  int checkRule(Model model, bool rsa, const std::string& rule,
                const std::vector<std::string>& typed) {
    const std::string key = rsa ? server().rsaCertificateBody() : server().sm2CertificateBody();
    host::Instance& c = embed(model, rsa, &key, {{"input3", rule}});
    EXPECT_TRUE(exchangeRandoms(c, rsa));
    if (emptySourceKey_.empty()) emptySourceKey_ = server().keyTextFor("");
    int32_t flag = 0;  // a new control's
    int checked = 0;
    for (const std::string& text : typed) {
      SCOPED_TRACE(text);
      c.invoke("ClearSeCtrl");
      type(c, text);
      const std::string held = typedInto(model, text);
      const icuoracle::Answer truth =
          held.empty() ? icuoracle::Answer::kInvalid : icuoracle::matches(rule, held);
      // An empty text is not tested; one ICU cannot evaluate keeps the flag.
      if (truth == icuoracle::Answer::kMatch) flag = 0;
      if (truth == icuoracle::Answer::kNoMatch) flag = 1;
      const bool handedOver = truth != icuoracle::Answer::kNoMatch && !held.empty();
      const std::string one = call(c, "get_output1");
      EXPECT_EQ(handedOver, !one.empty());
      if (handedOver && !one.empty()) {
        EXPECT_EQ(held, server().decryptPassword(one, true, emptySourceKey_));
      }
      const std::string two = call(c, "get_output2");
      EXPECT_EQ(handedOver, !two.empty());
      if (handedOver && !two.empty()) {
        EXPECT_EQ(held, server().decryptPassword(two, rsa, server().sessionKeyText()));
      }
      EXPECT_EQ(flag, callInt(c, "get_output5"));
      ++checked;
    }
    return checked;
  }

  // Types the text key by key into a control filtered by the pattern; after
  // each key the control holds what ICU's answers say (the Core Animation
  // field tests the whole proposed text, the Core Graphics box each key
  // alone). Answers the number of keys checked.
  int checkFilter(Model model, host::Instance& c, const std::string& filter,
                  const std::string& text) {
    SCOPED_TRACE(text);
    c.invoke("ClearSeCtrl");
    c.focus(true);
    std::string held;
    int checked = 0;
    for (const std::string& key : keysOf(text)) {
      c.key(NPCocoaEventKeyDown, key, 0);
      c.key(NPCocoaEventKeyUp, key, 0);
      const bool takes = model == Model::kCoreAnimation ? fieldTakes(filter, held + key)
                                                        : boxTakes(filter, key, held.size());
      if (takes) held += key;
      EXPECT_EQ(held, heldText(c)) << "after " << key;
      ++checked;
    }
    c.focus(false);
    return checked;
  }

  host::Instance& filtered(Model model, const std::string& filter) {
    return embed(model, true, nullptr, {{"input2", filter}});
  }

 private:
  std::string emptySourceKey_;
};

}  // namespace syntaxrules
