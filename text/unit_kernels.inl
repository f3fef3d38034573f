// The byte classifier and the case flipper of the word-wise scan, written
// once over the vector width: included by unit_scan.cpp in a namespace that
// gives V (a vector of kWidth bytes), Load, Store, Splat, Eq, Greater (signed),
// Or, And, Xor, Bits (a bit a byte) and Spread (a mask of kWidth bits, each
// bit made the byte of its place), and compiled there for its processor.
// No include guard: it is meant to be included once for each width.

// The classes of `units` units of 64 bytes from `p`.
inline void Classify(const char* p, std::size_t units, UnitMasks* out, LetterRange letters) {
  const V low = Splat(letters.low), high = Splat(letters.high);
  for (std::size_t u = 0; u < units; ++u, p += kUnit) {
    UnitMasks m{};
    for (int part = 0; part < static_cast<int>(kUnit) / kWidth; ++part) {
      const V v = Load(p + kWidth * part);
      const int shift = kWidth * part;
      m.lt |= Bits(Eq(v, Splat('<'))) << shift;
      m.gt |= Bits(Eq(v, Splat('>'))) << shift;
      m.eq |= Bits(Eq(v, Splat('='))) << shift;
      m.blank |= Bits(Eq(v, Splat(' '))) << shift;
      m.quote |= Bits(Eq(v, Splat('"'))) << shift;
      m.lf |= Bits(Eq(v, Splat('\n'))) << shift;
      // Signed compares: bytes 0x80 and above are below every letter.
      m.letter |= Bits(And(Greater(v, low), Greater(high, v))) << shift;
      m.high |= Bits(v) << shift;
      // ! # % ' (0x21-0x27, odd), ?, ESC, SO and SI.
      const V rare = Or(Or(Eq(Or(v, Splat(6)), Splat('\'')), Eq(v, Splat('?'))),
                        Or(Eq(v, Splat(0x1B)), Eq(Or(v, Splat(1)), Splat(0x0F))));
      m.rare |= Bits(rare) << shift;
    }
    out[u] = m;
  }
}

// Flips the case bit of the bytes of `units` units from `p` that `flips` marks.
inline void Flip(char* p, std::size_t units, const std::uint64_t* flips) {
  // Byte j of a spread vector tests bit j % 8 of the byte of the mask it
  // was spread from.
  const V select = Splat64(0x8040201008040201ULL);
  const V caseBit = Splat(0x20);
  for (std::size_t u = 0; u < units; ++u, p += kUnit) {
    const std::uint64_t flip = flips[u];
    if (flip == 0) continue;
    for (int part = 0; part < static_cast<int>(kUnit) / kWidth; ++part) {
      const auto bits = static_cast<std::uint32_t>((flip >> (kWidth * part)) & ((std::uint64_t{1} << kWidth) - 1));
      if (bits == 0) continue;
      const V on = Eq(And(Spread(bits), select), select);
      char* const at = p + kWidth * part;
      Store(at, Xor(Load(at), And(on, caseBit)));
    }
  }
}
