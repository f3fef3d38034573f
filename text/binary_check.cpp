/*
 * Tells binary data from text by looking at no more than the first 32 KiB of a file: any byte
 * below 0x20 other than the few control bytes text uses marks it binary.
 */
#include "text/binary_check.h"

namespace zormin {

namespace {

bool IsTextControl(unsigned char c) {
  switch (c) {
    case '\t': case '\n': case '\f': case '\r':
    case 0x0E: case 0x0F:  // SO, SI
    case 0x1A:             // Ctrl-Z
    case 0x1B:             // ESC
      return true;
    default:
      return false;
  }
}

}  // namespace

bool LooksBinary(std::string_view head) {
  if (head.size() > kBinaryProbeSize) head = head.substr(0, kBinaryProbeSize);
  for (const char byte : head) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x20 && !IsTextControl(c)) return true;
  }
  return false;
}

}  // namespace zormin
