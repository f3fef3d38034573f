// The classifier and the case flipper of a unit, written once over the
// vector width: included by unit_masks.cpp in a namespace that gives V (a
// vector of kWidth bytes), Load, Store, Splat, Splat64, Eq, Greater (signed),
// Or, And, Xor, Bits (a bit a byte) and Spread (a mask of kWidth bits, each
// bit made the byte of its place), compiled there for its processor.
// No include guard: it is meant to be included once for each width.

inline void Classify(const char* p, char low, char high, UnitMasks& out) {
  // Each mask in a local, written out once: a store to `out` could be to
  // the text as far as the compiler can tell.
  std::uint64_t lt = 0, gt = 0, eq = 0, slash = 0, dq = 0, sq = 0, blank = 0, letter = 0, highBytes = 0, shifts = 0;
  const V lowBound = Splat(low), highBound = Splat(high);
  for (int part = 0; part < kUnit / kWidth; ++part) {
    const V v = Load(p + kWidth * part);
    const int shift = kWidth * part;
    lt |= Bits(Eq(v, Splat('<'))) << shift;
    gt |= Bits(Eq(v, Splat('>'))) << shift;
    eq |= Bits(Eq(v, Splat('='))) << shift;
    slash |= Bits(Eq(v, Splat('/'))) << shift;
    dq |= Bits(Eq(v, Splat('"'))) << shift;
    sq |= Bits(Eq(v, Splat('\''))) << shift;
    // Tab, LF, FF and CR are 0x09-0x0D but VT (0x0B).
    const V controls = And(Greater(v, Splat(0x08)), Greater(Splat(0x0E), v));
    blank |= Bits(Or(Eq(v, Splat(' ')), Xor(controls, Eq(v, Splat(0x0B))))) << shift;
    // Signed compares: bytes 0x80 and above are below every letter.
    letter |= Bits(And(Greater(v, lowBound), Greater(highBound, v))) << shift;
    highBytes |= Bits(v) << shift;
    shifts |= Bits(Or(Eq(v, Splat(0x1B)), Eq(Or(v, Splat(1)), Splat(0x0F)))) << shift;
  }
  out = UnitMasks{lt, gt, eq, slash, dq, sq, blank, letter, highBytes, shifts};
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
