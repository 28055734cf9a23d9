// What evaluating a page pattern costs, read from the pattern and the text
// alone, before ICU compiles anything. The pattern is scanned as ICU's own
// compiler scans it (its grammar, flag groups and scoped flags, quoting,
// comments, set expressions with their operations, properties), so the rule
// sees the same sets and the same case-insensitive places that ICU will.
//
// Costs are estimates in nanoseconds on the machine the weights were measured
// on (bench/regex_bench measures them again on any other); they only decide,
// never time, so the same pattern and text get the same cost everywhere.
//   - Compiling: under case-insensitive matching ICU closes every set and
//     property over case, one code point at a time; every property, set and
//     named character is built at each occurrence, and properties of strings
//     (the emoji sequences) build thousands of strings.
//   - Matching: ICU counts a step at every saved state and every pass of a
//     counted loop, and its work limit is a number of such steps. Between two
//     steps the matcher runs at most the pattern's operations once each, a
//     back reference compares at most the text, and a word boundary looks
//     back over the run of combining and format characters before it.
#pragma once

#include <cstdint>
#include <string>

namespace pattern_cost {

struct Cost {
  int64_t compileNs;  // compiling the pattern
  int64_t stepNs;     // matching, between two of ICU's counted steps, on this text
  bool readWhole;     // the scan reached the pattern's end: ICU's grammar accepts it
};

Cost estimate(const std::u16string& pattern, const std::u16string& text);

}  // namespace pattern_cost
