// What the memory probe and its test say to each other over the probe's
// standard input and output: frames of a 32-bit length and that many bytes.
//
// A secret the probe is to look for (a needle) travels masked: a random pad
// and the secret XORed with it, in separate frames, so neither side's buffers
// hold it in clear. Its first frame names it and gives the length of the
// pieces it is looked for in ("rsa_d_limbs 8").
//
//   test -> probe: input9 text, input1 text, password pad, masked password
//   probe -> test: get_output37 result
//   test -> probe: input4 text, needle count, then per needle: name and
//                  piece length, pad, masked secret
//   probe -> test: get_output2 and get_output1 results (a whole session only)
//   probe -> test: the report, one finding a line (see memory_probe.cpp)
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace probe {

// Needles whose name starts with this are the typed password, which the live
// control holds by right: they are looked for only once it is gone.
constexpr char kPasswordPrefix[] = "password";

// Calls io (read or write) until size bytes have passed; false at an end or
// an error.
template <typename Byte, typename Io>
bool transferAll(Io io, int fd, Byte* p, size_t size) {
  while (size > 0) {
    const ssize_t n = io(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline bool writeAll(int fd, const void* data, size_t size) {
  return transferAll(::write, fd, static_cast<const char*>(data), size);
}

inline bool readAll(int fd, void* data, size_t size) {
  return transferAll(::read, fd, static_cast<char*>(data), size);
}

inline bool writeFrame(int fd, const std::string& bytes) {
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  return writeAll(fd, &size, sizeof size) && writeAll(fd, bytes.data(), bytes.size());
}

inline bool readFrame(int fd, std::string* bytes) {
  uint32_t size = 0;
  if (!readAll(fd, &size, sizeof size) || size > (1u << 24)) return false;
  bytes->assign(size, '\0');
  return size == 0 || readAll(fd, &(*bytes)[0], size);
}

}  // namespace probe
