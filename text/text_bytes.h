#pragma once
// What the bytes of a text are, as far as the converter cares: letters,
// blanks, and which bytes make up the characters of Shift_JIS and UTF-8.

#include <cstddef>
#include <string_view>

namespace zormin {

// ASCII only; the locale is never consulted.
constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The blanks between the parts of a tag: space, tab, LF, FF and CR.
constexpr bool IsMarkupBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
// Whether `a` and `b` are the same bytes but for the case of ASCII letters.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Shift_JIS: the first byte of a double-byte character, and the bytes that
// can follow one as its second (0x40-0x7E takes in ASCII letters).
constexpr bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool IsShiftJisTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// UTF-8, strictly (no overlong forms, no surrogates, nothing past
// U+10FFFF): what a first byte asks of the bytes after it. `length` 0: the
// byte begins no character; else the character's length, and the range of
// its second byte (the later ones are 0x80-0xBF).
struct Utf8Lead {
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
};
constexpr Utf8Lead Utf8LeadOf(unsigned char c) {
  if (c < 0x80) return {1, 0x80, 0xBF};
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c >= 0xE0 && c <= 0xEF) return {3, static_cast<unsigned char>(c == 0xE0 ? 0xA0 : 0x80), static_cast<unsigned char>(c == 0xED ? 0x9F : 0xBF)};
  if (c >= 0xF0 && c <= 0xF4) return {4, static_cast<unsigned char>(c == 0xF0 ? 0x90 : 0x80), static_cast<unsigned char>(c == 0xF4 ? 0x8F : 0xBF)};
  return {};
}

// The length of the well-formed UTF-8 character that starts at `at` (1 to
// 4), or 0 when the bytes there are not one (a stray continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF, a cut sequence).
inline std::size_t Utf8CharLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const Utf8Lead lead = Utf8LeadOf(byte(at));
  if (lead.length <= 1 || text.size() - at < lead.length) return lead.length == 1 ? 1 : 0;
  if (byte(at + 1) < lead.low || byte(at + 1) > lead.high) return 0;
  for (std::size_t i = 2; i < lead.length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return lead.length;
}

inline bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace zormin
