// The browser's side of a session, alone in its own process, which then
// searches every writable mapping of that process for the secrets its test
// hands it (masked, see probe_protocol.h).
//
//   memory_probe rsa|sm2 ca|cg session|refused
//
// It embeds one control through the host (the module loaded with dlopen, as a
// browser loads it) with an input pattern and a whole-password pattern, runs
// get_output37, types the password, sets input4 (a
// whole session also runs get_output2 and get_output1), and searches: with the
// control alive, then after NPP_Destroy (the password too), then once more
// with a copy of every needle planted in the heap, one on the stack and one
// in static storage, which must all be found. Report lines:
//
//   found <scan> <needle> +<offset in needle> 0x<address> <mapping>
//   planted <needle> <heap|stack|static> seen|missed
//   skipped 0x<address> <bytes> <mapping>   (a mapping too large to read)
//   scanned <scan> <bytes>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CoreServices/GestaltTesting.h"
#include "host/browser.h"
#include "host/instance.h"
#include "host/variant.h"
#include "probe_protocol.h"

namespace {

struct Needle {
  std::string name;
  size_t piece = 0;  // looked for as every run of this many bytes
  std::string pad;
  std::string masked;
  bool password = false;
  unsigned char at(size_t i) const {
    return static_cast<unsigned char>(masked[i] ^ pad[i]);  // one byte, for one comparison
  }
};

// One piece of a needle, found by its first 8 bytes XORed with the scan's key.
struct Piece {
  uint64_t head;
  uint32_t needle;
  uint32_t offset;
  bool operator<(const Piece& other) const { return head < other.head; }
};

struct Hit {
  uintptr_t address;
  uint32_t needle;
  uint32_t offset;
  char mapping[56];  // its name, cut short
};

struct Mapping {
  uintptr_t start;
  uintptr_t end;
  const char* name;  // points into the maps text
};

constexpr size_t kHead = 8;
constexpr size_t kChunk = size_t{1} << 20;
constexpr size_t kOverlap = 64;                         // longer than any piece
constexpr uintptr_t kLargestRead = uintptr_t{1} << 30;  // sanitizer shadow is larger
constexpr unsigned kFilterBits = 22;
constexpr size_t kMapsText = size_t{1} << 20;
constexpr size_t kHitsKept = size_t{1} << 14;

// Searches the writable memory for pieces of the needles, reading it through
// /proc/self/mem into a buffer of its own that it leaves out and clears.
// Everything it needs is allocated when it is made: a scan takes no heap
// block, so it cannot reuse (and so hide) a freed block that holds a secret.
class Scanner {
 public:
  Scanner(const std::vector<Needle>& needles, bool withPassword) : needles_(needles) {
    if (getrandom(&key_, sizeof key_, 0) != sizeof key_) std::abort();
    filter_.assign((size_t{1} << kFilterBits) / 64, 0);
    for (uint32_t n = 0; n < needles.size(); ++n) {
      const Needle& needle = needles[n];
      if (needle.password && !withPassword) continue;
      for (size_t off = 0; off + needle.piece <= needle.masked.size(); ++off) {
        std::bitset<256> values;
        for (size_t t = 0; t < needle.piece; ++t) values.set(needle.at(off + t));
        if (values.count() < 4) continue;  // a run like zeros is everywhere
        uint64_t m = 0, p = 0;
        std::memcpy(&m, needle.masked.data() + off, kHead);
        std::memcpy(&p, needle.pad.data() + off, kHead);
        const Piece piece{m ^ p ^ key_, n, static_cast<uint32_t>(off)};
        pieces_.push_back(piece);
        setFilter(piece.head);
      }
    }
    std::sort(pieces_.begin(), pieces_.end());
    buffer_ = static_cast<unsigned char*>(
        mmap(nullptr, kBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (buffer_ == MAP_FAILED) std::abort();
    mem_ = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem_ < 0) std::abort();
    mapsText_.assign(kMapsText, '\0');
    mappings_.reserve(kMapsText / 32);
    hits_.reserve(kHitsKept);
    notes_.reserve(4096);
  }
  ~Scanner() {
    explicit_bzero(buffer_, kBufferSize);
    munmap(buffer_, kBufferSize);
    close(mem_);
  }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Scans; what it found stays in hits() and notes() until the next scan.
  void scan() {
    hits_.clear();
    notes_.clear();
    size_t total = 0;
    const uintptr_t own = reinterpret_cast<uintptr_t>(buffer_);
    readMappings();
    for (const Mapping& m : mappings_) {
      if (m.end - m.start > kLargestRead) {
        note("skipped", m.start, m.end - m.start, m.name);
        continue;
      }
      // The mapping without the scanner's own buffer.
      const Mapping parts[] = {{m.start, std::min(m.end, std::max(m.start, own)), m.name},
                               {std::max(m.start, own + kBufferSize), m.end, m.name}};
      for (const Mapping& part : parts)
        if (part.start < part.end) total += scanRange(part);
    }
    explicit_bzero(buffer_, kBufferSize);
    note("scanned", 0, total, "");
  }
  const std::vector<Hit>& hits() const { return hits_; }
  const std::string& notes() const { return notes_; }

 private:
  static constexpr size_t kBufferSize = kChunk + kOverlap;

  void note(const char* what, uintptr_t address, size_t size, const char* name) {
    char line[160];
    if (address)
      std::snprintf(line, sizeof line, "%s 0x%lx %zu %.60s\n", what,
                    static_cast<unsigned long>(address), size, name);
    else
      std::snprintf(line, sizeof line, "%s %zu\n", what, size);
    if (notes_.size() + std::strlen(line) < notes_.capacity()) notes_ += line;
  }

  // Writable mappings from /proc/self/maps, read into the buffer made for it.
  void readMappings() {
    mappings_.clear();
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    size_t size = 0;
    ssize_t n;
    while (size + 1 < mapsText_.size() &&
           (n = read(fd, &mapsText_[size], mapsText_.size() - 1 - size)) > 0)
      size += static_cast<size_t>(n);
    close(fd);
    mapsText_[size] = '\0';
    char* line = &mapsText_[0];
    while (*line && mappings_.size() < mappings_.capacity()) {
      char* next = std::strchr(line, '\n');
      if (next) *next = '\0';
      unsigned long start = 0, end = 0;
      char perms[8] = {};
      int nameAt = 0;
      if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &start, &end, perms, &nameAt) >= 3 &&
          perms[0] == 'r' && perms[1] == 'w')
        mappings_.push_back({start, end, nameAt > 0 && line[nameAt] ? line + nameAt : "-"});
      if (!next) break;
      line = next + 1;
    }
  }

  static size_t filterIndex(uint64_t head) {
    return static_cast<size_t>((head * 0x9E3779B97F4A7C15ull) >> (64 - kFilterBits));
  }
  void setFilter(uint64_t head) {
    const size_t i = filterIndex(head);
    filter_[i / 64] |= uint64_t{1} << (i % 64);
  }
  bool inFilter(uint64_t head) const {
    const size_t i = filterIndex(head);
    return (filter_[i / 64] >> (i % 64)) & 1;
  }

  size_t scanRange(const Mapping& range) {
    size_t read = 0;
    for (uintptr_t pos = range.start; pos < range.end; pos += kChunk) {
      const size_t want = static_cast<size_t>(std::min<uintptr_t>(kBufferSize, range.end - pos));
      const ssize_t got = pread(mem_, buffer_, want, static_cast<off_t>(pos));
      if (got <= 0) continue;
      const size_t size = static_cast<size_t>(got);
      read += std::min(size, kChunk);
      const size_t starts = std::min(size, kChunk);
      for (size_t j = 0; j < starts && j + kHead <= size; ++j) {
        uint64_t word = 0;
        std::memcpy(&word, buffer_ + j, kHead);
        const uint64_t head = word ^ key_;
        if (!inFilter(head)) continue;
        const Piece probe{head, 0, 0};
        for (auto it = std::lower_bound(pieces_.begin(), pieces_.end(), probe);
             it != pieces_.end() && it->head == head; ++it) {
          const Needle& needle = needles_[it->needle];
          if (j + needle.piece > size) continue;
          bool whole = true;
          for (size_t t = kHead; t < needle.piece && whole; ++t)
            whole = (buffer_[j + t] ^ static_cast<unsigned char>(needle.masked[it->offset + t])) ==
                    static_cast<unsigned char>(needle.pad[it->offset + t]);
          if (whole && hits_.size() < hits_.capacity()) {
            Hit hit{pos + j, it->needle, it->offset, {}};
            std::snprintf(hit.mapping, sizeof hit.mapping, "%s", range.name);
            hits_.push_back(hit);
          }
        }
      }
    }
    return read;
  }

  const std::vector<Needle>& needles_;
  uint64_t key_ = 0;
  std::vector<Piece> pieces_;
  std::vector<uint64_t> filter_;
  unsigned char* buffer_ = nullptr;
  int mem_ = -1;
  std::string mapsText_;
  std::vector<Mapping> mappings_;
  std::vector<Hit> hits_;
  std::string notes_;
};

// The lines of one scan: the first few hits of each needle, then the notes.
std::string report(const char* scan, const std::vector<Needle>& needles,
                   const std::vector<Hit>& hits, const std::string& notes) {
  std::vector<int> shown(needles.size(), 0);
  std::string out;
  for (const Hit& h : hits) {
    if (shown[h.needle]++ >= 8) continue;
    char address[32];
    std::snprintf(address, sizeof address, "0x%lx", static_cast<unsigned long>(h.address));
    out += std::string("found ") + scan + " " + needles[h.needle].name + " +" +
           std::to_string(h.offset) + " " + address + " " + h.mapping + "\n";
  }
  std::istringstream lines(notes);
  std::string line;
  while (std::getline(lines, line)) out += std::string(scan) + " " + line + "\n";
  return out;
}

// Keeps the compiler from dropping stores that only the scan reads.
void touch(const void* area) { asm volatile("" : : "r"(area) : "memory"); }

unsigned char g_staticPlant[1024];

struct Plant {
  uint32_t needle;
  const char* where;
  unsigned char* area;
};

void unmaskInto(const Needle& needle, unsigned char* area) {
  for (size_t i = 0; i < needle.masked.size(); ++i) area[i] = needle.at(i);
  touch(area);
}

// Plants every needle in the heap, the first password needle on the stack
// and the first other one in static storage, and tells which were found.
std::string plantedReport(const std::vector<Needle>& needles, Scanner& scanner) {
  unsigned char stackPlant[256];
  std::vector<Plant> plants;
  for (uint32_t n = 0; n < needles.size(); ++n)
    plants.push_back(
        {n, "heap", static_cast<unsigned char*>(std::malloc(needles[n].masked.size()))});
  bool stackUsed = false, staticUsed = false;
  for (uint32_t n = 0; n < needles.size(); ++n) {
    const size_t size = needles[n].masked.size();
    if (needles[n].password && !stackUsed && size <= sizeof stackPlant) {
      plants.push_back({n, "stack", stackPlant});
      stackUsed = true;
    } else if (!needles[n].password && !staticUsed && size <= sizeof g_staticPlant) {
      plants.push_back({n, "static", g_staticPlant});
      staticUsed = true;
    }
  }
  for (const Plant& p : plants)
    if (p.area) unmaskInto(needles[p.needle], p.area);

  std::string out;
  {
    scanner.scan();
    const std::vector<Hit>& hits = scanner.hits();
    for (const Plant& p : plants) {
      const auto start = reinterpret_cast<uintptr_t>(p.area);
      const auto end = start + needles[p.needle].masked.size();
      const bool seen = p.area && std::any_of(hits.begin(), hits.end(), [&](const Hit& h) {
                          return h.needle == p.needle && h.address >= start && h.address < end;
                        });
      out += "planted " + needles[p.needle].name + " " + p.where + (seen ? " seen\n" : " missed\n");
    }
    out += report("planted", needles, {}, scanner.notes());
  }
  for (const Plant& p : plants) {
    if (!p.area) continue;
    explicit_bzero(p.area, needles[p.needle].masked.size());
    touch(p.area);
    if (std::strcmp(p.where, "heap") == 0) std::free(p.area);
  }
  return out;
}

bool readNeedles(std::vector<Needle>* needles) {
  std::string count;
  if (!probe::readFrame(0, &count)) return false;
  for (int i = std::atoi(count.c_str()); i > 0; --i) {
    Needle n;
    std::string header;
    if (!probe::readFrame(0, &header) || !probe::readFrame(0, &n.pad) ||
        !probe::readFrame(0, &n.masked) || n.pad.size() != n.masked.size())
      return false;
    const size_t space = header.find(' ');
    if (space == std::string::npos) return false;
    n.name = header.substr(0, space);
    n.piece = std::strtoul(header.c_str() + space + 1, nullptr, 10);
    n.password = n.name.rfind(probe::kPasswordPrefix, 0) == 0;
    if (n.piece < kHead || n.piece > kOverlap || n.piece > n.masked.size()) return false;
    needles->push_back(std::move(n));
  }
  return true;
}

int fail(const char* what) {
  std::fprintf(stderr, "memory_probe: %s\n", what);
  return 2;
}

std::string stringResult(host::Instance& control, const char* method) {
  host::ScriptResult r = control.invoke(method);
  return r.ok && r.value.isString() ? r.value.asString() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: memory_probe rsa|sm2 ca|cg session|refused");
  const bool rsa = std::strcmp(argv[1], "rsa") == 0;
  const bool coreAnimation = std::strcmp(argv[2], "ca") == 0;
  const bool wholeSession = std::strcmp(argv[3], "session") == 0;

  std::string input9, input1, passwordPad, passwordMasked;
  if (!probe::readFrame(0, &input9) || !probe::readFrame(0, &input1) ||
      !probe::readFrame(0, &passwordPad) || !probe::readFrame(0, &passwordMasked) ||
      passwordPad.size() != passwordMasked.size())
    return fail("no session set-up from the test");

  if (coreAnimation)
    GestaltSetSystemVersion(10, 12, 6);
  else
    GestaltSetSystemVersion(10, 14, 6);
  auto control = std::make_unique<host::Instance>();
  if (control->newResult() != NPERR_NO_ERROR) return fail("NPP_New failed");
  if (coreAnimation && !control->requestLayer()) return fail("no layer");
  control->setWindow(0, 0, 220, 30);
  control->setProperty("input0", host::Variant::int32(rsa ? 1 : 0));
  control->setProperty("input9", host::Variant::string(input9));
  control->setProperty("input1", host::Variant::string(input1));
  // Patterns, so the matcher sees the password as it is typed and encrypted.
  control->setProperty("input2", host::Variant::string("[!-~]*"));
  control->setProperty("input3", host::Variant::string("[!-~]{8,}"));

  if (!probe::writeFrame(1, stringResult(*control, "get_output37"))) return fail("test went away");
  std::string input4;
  std::vector<Needle> needles;
  if (!probe::readFrame(0, &input4) || !readNeedles(&needles)) return fail("no needles");
  // Made before the password is typed: the scans themselves take no heap.
  Scanner whileAlive(needles, false), once(needles, true);

  // The user types the password, one character at a time (ASCII).
  control->focus(true);
  for (size_t i = 0; i < passwordMasked.size(); ++i) {
    std::string key(1, static_cast<char>(passwordMasked[i] ^ passwordPad[i]));
    control->typeText(key);
    explicit_bzero(&key[0], key.size());
  }
  control->focus(false);
  if (!coreAnimation) control->drawFresh();

  control->setProperty("input4", host::Variant::string(input4));
  if (wholeSession && !(probe::writeFrame(1, stringResult(*control, "get_output2")) &&
                        probe::writeFrame(1, stringResult(*control, "get_output1"))))
    return fail("test went away");

  whileAlive.scan();
  control->destroy();
  control.reset();
  once.scan();
  std::string out = report("alive", needles, whileAlive.hits(), whileAlive.notes()) +
                    report("destroyed", needles, once.hits(), once.notes());
  out += plantedReport(needles, once);
  return probe::writeFrame(1, out) ? 0 : fail("test went away");
}
