#pragma once

#include <functional>

#include <QFont>
#include <QString>

namespace bw {

// Twips are 1/1440 inch; the screen has 15 of them to a pixel in each direction.
inline constexpr int TwipsPerPixelX = 15;
inline constexpr int TwipsPerPixelY = 15;

// Twips to whole pixels, rounded half to even and saturated.
[[nodiscard]] int PixelsFromTwips(double twips);

// A font by family and size in points at the screen's 96 dots per inch ("Arial" is Liberation Sans
// here, "Tahoma" DejaVu Sans or whatever fontconfig picks).
[[nodiscard]] QFont MakeFont(const QString& family, double points, bool bold = false);

// Runs the queued events (clicks, ticks, repaints) once, then returns. Returns false when the
// program has ended meanwhile: the caller must then stop at once and run nothing more.
[[nodiscard]] bool DoEvents();

// Ends the program at once: every form closes, no timer ticks again, the event loop is left, and
// Ended() is true from now on so that an interrupted handler runs nothing more.
void End();
[[nodiscard]] bool Ended();

// Modal message box with one OK button and an optional title.
void MsgBox(const QString& text, const QString& title = QString());

// Tests replace the end of the program and the message box with recorders so that nothing blocks or
// exits. Passing an empty function restores the real behaviour. ResetEnded clears Ended().
void SetEndHandler(std::function<void()> handler);
void SetMessageBoxHandler(std::function<void(const QString& text, const QString& title)> handler);
void ResetEnded();

}  // namespace bw
