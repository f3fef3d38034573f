#pragma once
// The bytes of a 64-byte unit of text sorted into the classes the tag-case
// scan looks for, a bit a byte (bit i for byte i), with the widest vectors
// the processor has or 16-byte ones; and the case of the letters a mask
// marks flipped in place. The scan's unit-wise path (tag_scan.cpp) follows
// its states from one marked byte to the next with these masks.

#include <cstdint>

#include "text/case_mode.h"

namespace zormin {

inline constexpr int kUnit = 64;

struct UnitMasks {
  std::uint64_t lt, gt, eq, slash;  // "<", ">", "=", "/"
  std::uint64_t dq, sq;              // the quotes, " and '
  std::uint64_t blank;               // space, tab, LF, FF, CR
  std::uint64_t letter;              // the letters the case mode changes
  std::uint64_t high;                // 0x80 and above
  std::uint64_t shift;               // ESC, SO, SI (the shifts of ISO-2022-JP)
};

enum class UnitVectors { Wide, Narrow };

// Whether this build and processor have the vectors at all; without them
// the scan goes byte by byte.
bool HaveUnitVectors();
// AVX2 where the processor has it, else SSE2.
UnitVectors WidestUnitVectors();

void ClassifyUnit(const char* unit, CaseMode mode, UnitVectors vectors, UnitMasks& masks);

// Flips the case bit (0x20) of the bytes of the unit that `flips` marks.
void FlipUnit(char* unit, std::uint64_t flips, UnitVectors vectors);

}  // namespace zormin
