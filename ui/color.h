#pragma once

#include <cstdint>

#include <QColor>

namespace bw {

// A 24-bit colour laid out as red + 256 × green + 65536 × blue.
using Color = std::uint32_t;

[[nodiscard]] constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}
[[nodiscard]] constexpr int RedOf(Color c) { return c & 255; }
[[nodiscard]] constexpr int GreenOf(Color c) { return (c >> 8) & 255; }
[[nodiscard]] constexpr int BlueOf(Color c) { return (c >> 16) & 255; }

[[nodiscard]] inline QColor ToQColor(Color c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
[[nodiscard]] inline Color FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }

// The classic desktop scheme's system colours that the windows use.
namespace SysColor {
inline constexpr Color ButtonFace = Rgb(212, 208, 200);      // default background of controls and pictures
inline constexpr Color ButtonText = Rgb(0, 0, 0);            // default pen and text colour
inline constexpr Color ButtonHighlight = Rgb(255, 255, 255);  // light side of 3-D edges
inline constexpr Color ButtonLight = Rgb(212, 208, 200);      // inner light side of 3-D edges
inline constexpr Color ButtonShadow = Rgb(128, 128, 128);     // shadow side of 3-D edges
inline constexpr Color DarkShadow = Rgb(64, 64, 64);          // outer shadow side of 3-D edges
inline constexpr Color Window = Rgb(255, 255, 255);           // window background
inline constexpr Color WindowText = Rgb(0, 0, 0);             // window text
inline constexpr Color InactiveBorder = Rgb(212, 208, 200);   // system colour 11
inline constexpr Color MenuText = Rgb(0, 0, 0);               // system colour 7
}  // namespace SysColor

// The plain colours that the drawings and their tests name.
inline constexpr Color kBlack = Rgb(0, 0, 0);
inline constexpr Color kWhite = Rgb(255, 255, 255);  // also entry 15 of the standard 16-colour palette
inline constexpr Color kRed = Rgb(255, 0, 0);
inline constexpr Color kGreen = Rgb(0, 255, 0);
inline constexpr Color kBlue = Rgb(0, 0, 255);
inline constexpr Color kYellow = Rgb(255, 255, 0);
inline constexpr Color kGrey = Rgb(176, 176, 176);  // the diagrams' neutral grey

}  // namespace bw
