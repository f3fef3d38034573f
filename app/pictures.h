#pragma once
// The window's pictures as drawn (SVG, lettering as paths): shown at the
// size of the display's pixels, so that they stay sharp at any scale.

namespace zormin::pictures {

extern const char* const kBannerSvg;        // 170 x 55
extern const char* const kIllustrationSvg;  // 83 x 84
extern const char* const kIconSvg;          // 32 x 32, the program's icon

}  // namespace zormin::pictures
