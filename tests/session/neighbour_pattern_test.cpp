// What one page's controls do with patterns harms no other control: bank
// controls beside hostile ones exchange their randoms and keep their own
// pattern rules exactly, while the hostile controls evaluate patterns that
// the cost rule refuses, that stop at ICU's work limit, that cost nearly a
// whole evaluation, and the bank's own rules on texts short and long, again
// before every step.
#include <ostream>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "tests/support/hostile_patterns.h"

namespace {

struct Setting {
  const char* name;
  Model model;
  bool rsa;
  std::string (*keyText)();
};

std::string hexDerKey() { return bankServer().rsaPublicKeyHexDer(); }
std::string certificateBody() { return bankServer().rsaCertificateBody(); }
std::string coordinatePair() { return bankServer().sm2CoordinatePair('|'); }
std::string sm2CertificateBody() { return bankServer().sm2CertificateBody(); }

const Setting kSettings[] = {
    {"CoreAnimationRsaHexDer", Model::kCoreAnimation, true, hexDerKey},
    {"CoreGraphicsRsaHexDer", Model::kCoreGraphics, true, hexDerKey},
    {"CoreAnimationRsaBody", Model::kCoreAnimation, true, certificateBody},
    {"CoreAnimationSm2Pair", Model::kCoreAnimation, false, coordinatePair},
    {"CoreGraphicsSm2Body", Model::kCoreGraphics, false, sm2CertificateBody},
};

void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }

// The bank's rules: its whole-password rules, and its input filter (applied
// to the whole text in the Core Animation field, to each character in the
// Core Graphics box).
const char kSixDigits[] = "[0-9]{6}";
const char kLettersAndDigits[] = "(?i)^[a-z0-9]{8,20}$";
const char kFieldFilter[] = "[[:alnum:]]*";
const char kBoxFilter[] = "[[:alnum:]]";

// Costs near a whole evaluation, and is granted.
const char kNearBudget[] = "(?i)[\\p{Cn}]+";

class NeighbourPattern : public hostile::CountedStops<SessionTest>,
                         public ::testing::WithParamInterface<Setting> {
 protected:
  const Setting& s() const { return GetParam(); }

  // A hostile page's control: its whole-password pattern is the given one,
  // and it holds a text of that many characters (up to 1000).
  host::Instance& hostileControl(const std::string& pattern, size_t length) {
    host::Instance& c =
        embed(s().model, s().rsa, nullptr, {{"input3", pattern}, {"maxlength", "1000"}});
    c.setProperty("maxlength", host::Variant::int32(1000));
    type(c, std::string(length, 'x'));
    EXPECT_EQ(static_cast<int32_t>(length), callInt(c, "get_output3"));
    return c;
  }

  // The hostile controls of one page.
  std::vector<host::Instance*> hostilePage() {
    std::vector<host::Instance*> page;
    for (const char* pattern : {kSixDigits, kLettersAndDigits, kFieldFilter, kBoxFilter})
      for (size_t length : {3, 12, 256, 300}) page.push_back(&hostileControl(pattern, length));
    for (size_t length : {1, 40}) {
      page.push_back(&hostileControl(hostile::kOverBudget, length));
      page.push_back(&hostileControl(kNearBudget, length));
      for (const char* pattern : hostile::kBacktracking)
        page.push_back(&hostileControl(pattern, length));
    }
    return page;
  }

  static void callAll(const std::vector<host::Instance*>& page) {
    for (host::Instance* h : page) {
      EXPECT_TRUE(h->invoke("get_output5").ok);
      EXPECT_TRUE(h->invoke("get_output2").ok);
    }
  }

  // Every answer of the bank's controls, with the hostile page calling again
  // before each step.
  void expectBankAnswers(const std::vector<host::Instance*>& page) {
    const std::string key = s().keyText();
    const bool field = s().model == Model::kCoreAnimation;
    host::Instance& six = embed(s().model, s().rsa, &key, {{"input3", kSixDigits}});
    host::Instance& letters = embed(s().model, s().rsa, &key, {{"input3", kLettersAndDigits}});
    host::Instance& filtered =
        embed(s().model, s().rsa, &key, {{"input2", field ? kFieldFilter : kBoxFilter}});
    callAll(page);
    type(six, "abcdef");
    type(letters, "abcdef");
    type(filtered, field ? "12ab34" : "12-ab#34");
    for (int round = 0; round < 3; ++round) {
      callAll(page);
      EXPECT_TRUE(exchangeRandoms(six, s().rsa)) << "round " << round;
      callAll(page);
      // The typed texts break the page's rules: nothing is handed over.
      EXPECT_EQ("", call(six, "get_output1"));
      EXPECT_EQ("", call(six, "get_output2"));
      EXPECT_EQ(1, callInt(six, "get_output5"));
      callAll(page);
      EXPECT_EQ("", call(letters, "get_output2"));
      EXPECT_EQ(1, callInt(letters, "get_output5"));
      // The filter kept what it allows (the box refused '-' and '#').
      EXPECT_EQ(6, callInt(filtered, "get_output3"));
    }
    callAll(page);
    EXPECT_EQ("12ab34", server().decryptPassword(call(filtered, "get_output2"), s().rsa,
                                                 server().sessionKeyText()));
    six.invoke("ClearSeCtrl");
    type(six, "123456");
    letters.invoke("ClearSeCtrl");
    type(letters, "ABCdef12");
    callAll(page);
    EXPECT_EQ(0, callInt(six, "get_output5"));
    EXPECT_EQ(0, callInt(letters, "get_output5"));
    EXPECT_EQ("123456", server().decryptPassword(call(six, "get_output2"), s().rsa,
                                                 server().sessionKeyText()));
    EXPECT_EQ("ABCdef12", server().decryptPassword(call(letters, "get_output2"), s().rsa,
                                                   server().sessionKeyText()));
  }
};

// The hostile page runs the bank's exact rules, on texts short and long, and
// patterns that are refused, stopped, or nearly too costly.
TEST_P(NeighbourPattern, BankRulesUnchanged) {
  const std::vector<host::Instance*> page = hostilePage();
  expectBankAnswers(page);
  EXPECT_GT(stops(PredicateStop::kCostRule), 0);
  EXPECT_GT(stops(PredicateStop::kWorkLimit), 0);
  EXPECT_GT(stops(PredicateStop::kTextTooLong), 0);
}

// A bank control made before the hostile page answers the same after it.
TEST_P(NeighbourPattern, BeforeAndAfter) {
  const std::string key = s().keyText();
  host::Instance& six = embed(s().model, s().rsa, &key, {{"input3", kSixDigits}});
  type(six, "12345x");
  EXPECT_EQ(1, callInt(six, "get_output5"));
  const std::vector<host::Instance*> page = hostilePage();
  callAll(page);
  EXPECT_EQ(1, callInt(six, "get_output5"));
  EXPECT_EQ("", call(six, "get_output2"));
  six.invoke("ClearSeCtrl");
  type(six, "123450");
  callAll(page);
  EXPECT_EQ(0, callInt(six, "get_output5"));
}

INSTANTIATE_TEST_SUITE_P(Settings, NeighbourPattern, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

}  // namespace
