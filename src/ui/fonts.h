#pragma once
// The fonts of the windows. They were designed for "MS Sans Serif" 8 points
// (11 pixels em height) and "Small Fonts"; where those are not installed the
// nearest sans serif stands in: Liberation Sans (Arial's metrics), else
// DejaVu Sans. Sizes are em heights in pixels, as the window designs give them.

#include <QFont>

namespace tavik {

// "MS Sans Serif": 11 pixels is the windows' ordinary 8-point text.
QFont UiFont(int pixelSize = 11, bool bold = false);

// "Small Fonts": the tiny captions, 9 pixels by default.
QFont SmallUiFont(int pixelSize = 9, bool bold = false);

}  // namespace tavik
