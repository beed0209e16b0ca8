#pragma once

namespace nembrix {

// The application's look, set once at launch: bar backgrounds for both bar metrics, segmented
// control backgrounds and dividers, bar item backgrounds, and the bar button kinds'
// looks (applyBarButtonTheme).
void applyTheme();

}  // namespace nembrix
