#pragma once
// What the fuzz targets share: the input's first byte picks the case and the
// encoding, the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/case_mode.h"
#include "text/tag_scan.h"

namespace zormin::fuzz {

struct FuzzText {
  CaseMode mode = CaseMode::Lower;
  Charset charset = Charset::SingleByte;
  std::string text;
};

inline FuzzText Split(const std::uint8_t* data, std::size_t size) {
  FuzzText input;
  if (size == 0) return input;
  input.mode = (data[0] & 1) != 0 ? CaseMode::Upper : CaseMode::Lower;
  const int charset = (data[0] >> 1) % 3;
  input.charset = charset == 0 ? Charset::SingleByte : charset == 1 ? Charset::ShiftJis : Charset::Iso2022Jp;
  input.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  return input;
}

// A property that does not hold: said, and the input kept as a crash.
#define FUZZ_CHECK(condition)                                                    \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "%s:%d: does not hold: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                              \
    }                                                                            \
  } while (false)

}  // namespace zormin::fuzz
