// The classifier and the case flipper of a unit, written once over the
// vector width: included by unit_masks.cpp in a namespace that gives V (a
// vector of kWidth bytes), Load, Store, Splat, Splat64, Eq, Greater (signed),
// Or, And, Xor, Bits (a bit a byte) and Spread (a mask of kWidth bits, each
// bit made the byte of its place), compiled there for its processor.
// No include guard: it is meant to be included once for each width.

inline void Classify(const char* p, char low, char high, UnitMasks& m) {
  m = UnitMasks{};
  const V lowBound = Splat(low), highBound = Splat(high);
  for (int part = 0; part < kUnit / kWidth; ++part) {
    const V v = Load(p + kWidth * part);
    const int shift = kWidth * part;
    m.lt |= Bits(Eq(v, Splat('<'))) << shift;
    m.gt |= Bits(Eq(v, Splat('>'))) << shift;
    m.eq |= Bits(Eq(v, Splat('='))) << shift;
    m.slash |= Bits(Eq(v, Splat('/'))) << shift;
    m.dq |= Bits(Eq(v, Splat('"'))) << shift;
    m.sq |= Bits(Eq(v, Splat('\''))) << shift;
    // Tab, LF, FF and CR are 0x09-0x0D less VT (0x0B).
    const V controls = And(Greater(v, Splat(0x08)), Greater(Splat(0x0E), v));
    m.blank |= Bits(Or(Eq(v, Splat(' ')), controls)) << shift;
    m.blank &= ~(Bits(Eq(v, Splat(0x0B))) << shift);
    // Signed compares: bytes 0x80 and above are below every letter.
    m.letter |= Bits(And(Greater(v, lowBound), Greater(highBound, v))) << shift;
    m.high |= Bits(v) << shift;
    m.shift |= Bits(Or(Eq(v, Splat(0x1B)), Eq(Or(v, Splat(1)), Splat(0x0F)))) << shift;
  }
}

inline void Flip(char* p, std::uint64_t flips) {
  // Byte j of a spread vector tests bit j % 8 of the byte of the mask it was
  // spread from.
  const V select = Splat64(0x8040201008040201ULL);
  const V caseBit = Splat(0x20);
  for (int part = 0; part < kUnit / kWidth; ++part) {
    const auto bits = static_cast<std::uint32_t>((flips >> (kWidth * part)) & ((std::uint64_t{1} << kWidth) - 1));
    if (bits == 0) continue;
    const V on = Eq(And(Spread(bits), select), select);
    char* const at = p + kWidth * part;
    Store(at, Xor(Load(at), And(on, caseBit)));
  }
}
