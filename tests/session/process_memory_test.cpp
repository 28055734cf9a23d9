// What a session leaves anywhere in the browser's process: the memory probe
// (memory_probe.cpp) plays the browser in a process of its own, this test the
// bank's server, and after the session the probe searches every writable
// mapping of its process for the built-in private keys (RSA d, p and q, the
// SM2 scalar: hex text in both cases, big-endian bytes, BIGNUM limbs), the
// key texts and the bytes they are made from, and (once the control is gone)
// the typed password as UTF-8 and UTF-16. A copy of every needle planted by
// the probe must be found, so a clean scan means something.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "keys/keyset.h"
#include "probe_protocol.h"
#include "session_fixture.h"
#include "tests/support/builtin_key_alteration.h"
#include "tests/support/key_text_oracle.h"

extern char** environ;

namespace {

// A secret and how it is looked for; wiped when it goes.
struct Secret {
  std::string name;
  size_t piece;
  std::string bytes;
  Secret(std::string n, size_t p, std::string b)
      : name(std::move(n)), piece(p), bytes(std::move(b)) {}
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { OPENSSL_cleanse(&bytes[0], bytes.size()); }
};

std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  if (n && RAND_bytes(reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(n)) != 1)
    ADD_FAILURE() << "no random bytes";
  return out;
}

// A secret as the probe receives it: a pad and the secret XORed with it.
std::pair<std::string, std::string> masked(const std::string& secret) {
  std::pair<std::string, std::string> out{randomBytes(secret.size()), secret};
  for (size_t i = 0; i < secret.size(); ++i) out.second[i] ^= out.first[i];
  return out;
}

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every form a private number takes: hex text in both cases, big-endian bytes
// and BIGNUM limbs (64-bit words, least significant first: the number's
// little-endian bytes on this machine).
void addPrivateNumber(std::vector<Secret>* secrets, const std::string& name, std::string hex) {
  EXPECT_GE(hex.size(), 64u) << name;
  std::string bytes = fromHex(hex);
  std::string limbs(bytes.rbegin(), bytes.rend());
  secrets->emplace_back(name + "_hex", 16, hex);
  secrets->emplace_back(name + "_hex_lower", 16, lowerCase(hex));
  secrets->emplace_back(name + "_bytes", 8, bytes);
  secrets->emplace_back(name + "_limbs", 8, limbs);
  OPENSSL_cleanse(&hex[0], hex.size());
  OPENSSL_cleanse(&bytes[0], bytes.size());
  OPENSSL_cleanse(&limbs[0], limbs.size());
}

std::vector<Secret> privateKeys() {
  using keyset::detail::pemKeyParamHex;
  std::vector<Secret> secrets;
  addPrivateNumber(&secrets, "rsa_d",
                   pemKeyParamHex(SPC_KEYSET_RSA_FILE, OSSL_PKEY_PARAM_RSA_D, 0));
  addPrivateNumber(&secrets, "rsa_p",
                   pemKeyParamHex(SPC_KEYSET_RSA_FILE, OSSL_PKEY_PARAM_RSA_FACTOR1, 0));
  addPrivateNumber(&secrets, "rsa_q",
                   pemKeyParamHex(SPC_KEYSET_RSA_FILE, OSSL_PKEY_PARAM_RSA_FACTOR2, 0));
  addPrivateNumber(&secrets, "sm2_d", keyset::value("sm2_private_hex"));
  return secrets;
}

void addKeyText(std::vector<Secret>* secrets, const std::string& name, const std::string& source) {
  secrets->emplace_back(name + "_key_text", 16, keytext::keyTextFor(source));
  secrets->emplace_back(name + "_key_bytes", 8, keytext::decryptedBytesFor(source));
}

// 24 printable ASCII characters, fresh for every run.
std::string randomPassword() {
  std::string out = randomBytes(24);
  for (char& c : out) c = static_cast<char>(0x21 + static_cast<unsigned char>(c) % 94);
  return out;
}

std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// The probe, started with its standard input and output on two pipes.
class Probe {
 public:
  explicit Probe(const std::vector<std::string>& args) {
    int toProbe[2], fromProbe[2];
    if (pipe(toProbe) != 0 || pipe(fromProbe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toProbe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromProbe[1], 1);
    for (int fd : {toProbe[0], toProbe[1], fromProbe[0], fromProbe[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> argv{const_cast<char*>(SPC_MEMORY_PROBE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The browser binds every library at load, as the module and platform/
    // do by their own link flags: a system library that binds lazily (cairo,
    // libcrypto) saves the vector registers on the stack at its first call
    // through each PLT slot, whatever they held last, which no code of the
    // control can prevent (README, security).
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(const_cast<char*>("LD_BIND_NOW=1"));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, SPC_MEMORY_PROBE, &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toProbe[0]);
    close(fromProbe[1]);
    out_ = toProbe[1];
    in_ = fromProbe[0];
  }
  ~Probe() {
    close(out_);
    close(in_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }
  bool send(const std::string& bytes) { return probe::writeFrame(out_, bytes); }
  bool sendMasked(const std::string& secret) {
    auto m = masked(secret);
    return send(m.first) && send(m.second);
  }
  std::string receive() {
    std::string bytes;
    EXPECT_TRUE(probe::readFrame(in_, &bytes)) << "the probe stopped";
    return bytes;
  }
  // Its exit status (after it has said everything).
  int finish() {
    close(out_);
    out_ = -1;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
};

struct Case {
  const char* name;
  bool rsa;
  Model model;
  bool wholeSession;  // false: an input4 the built-in key refuses
};
const Case kCases[] = {
    {"RsaCa", true, Model::kCoreAnimation, true},
    {"RsaCg", true, Model::kCoreGraphics, true},
    {"Sm2Ca", false, Model::kCoreAnimation, true},
    {"Sm2Cg", false, Model::kCoreGraphics, true},
    {"RsaRefused", true, Model::kCoreGraphics, false},
    {"Sm2Refused", false, Model::kCoreAnimation, false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ProcessMemory : public ::testing::TestWithParam<Case> {};

TEST_P(ProcessMemory, HoldsNoSecret) {
  const Case& c = GetParam();
  bank::BankServer& server = bankServer();
  Probe probe({c.rsa ? "rsa" : "sm2", c.model == Model::kCoreAnimation ? "ca" : "cg",
               c.wholeSession ? "session" : "refused"});
  ASSERT_TRUE(probe.started());
  const std::string wrappedKey = "0123456789ABCDEF0123456789ABCDEF+wrapped";
  std::string password = randomPassword();
  ASSERT_TRUE(probe.send(c.rsa ? server.rsaCertificateBody() : server.sm2CertificateBody()));
  ASSERT_TRUE(probe.send(wrappedKey));
  ASSERT_TRUE(probe.sendMasked(password));

  ASSERT_NE(server.receiveClientRandom(probe.receive(), c.rsa), "");
  std::string input4 = server.makeServerRandom(c.rsa);
  if (!c.wholeSession)
    input4 =
        bank::base64Encode(testsupport::alteredForBuiltinKey(c.rsa, bank::base64Decode(input4)));
  const std::string source = server.serverRandom() + server.clientRandom();

  std::vector<Secret> secrets = privateKeys();
  if (c.wholeSession) {
    addKeyText(&secrets, "session", source);
    addKeyText(&secrets, "input1", wrappedKey);
  }
  secrets.emplace_back(std::string(probe::kPasswordPrefix) + "_utf8", 16, password);
  secrets.emplace_back(std::string(probe::kPasswordPrefix) + "_utf16", 32, utf16le(password));
  ASSERT_TRUE(probe.send(input4));
  ASSERT_TRUE(probe.send(std::to_string(secrets.size())));
  for (const Secret& s : secrets)
    ASSERT_TRUE(probe.send(s.name + " " + std::to_string(s.piece)) && probe.sendMasked(s.bytes));

  if (c.wholeSession) {
    // The session worked: the server opens both ciphertexts.
    const std::string sent2 = probe.receive(), sent1 = probe.receive();
    EXPECT_TRUE(server.decryptPassword(sent2, c.rsa, keytext::keyTextFor(source)) == password);
    EXPECT_TRUE(server.decryptPassword(sent1, true, keytext::keyTextFor(wrappedKey)) == password);
  }
  const std::string report = probe.receive();
  EXPECT_EQ(probe.finish(), 0);
  OPENSSL_cleanse(&password[0], password.size());

  // "found ..." lines are failures; "planted <needle> <where> seen|missed"
  // one per planted copy.
  std::istringstream lines(report);
  std::string line;
  size_t planted = 0;
  while (std::getline(lines, line)) {
    EXPECT_NE(line.rfind("found ", 0), 0u) << line;
    std::istringstream words(line);
    std::string first, needle, where, verdict;
    if (words >> first >> needle >> where >> verdict && first == "planted" &&
        (verdict == "seen" || verdict == "missed")) {
      ++planted;
      EXPECT_EQ(verdict, "seen") << line;
    }
  }
  EXPECT_EQ(planted, secrets.size() + 2)
      << report;  // each in the heap, one on the stack, one static
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessMemory, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

}  // namespace
