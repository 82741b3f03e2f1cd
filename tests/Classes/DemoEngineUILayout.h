#pragma once
// The engine UI layout panel of the demo's frame (the scaled canvas of data/demo/ui/engine-ui.txt)
// against its golden pictures, tests/Classes/golden/engine-ui/layout-1136.png and layout-1334.png.
#include "tests/Classes/GoldenImage.h"

// The panel's crop for the frame's size: x 900 ... 1131, rows 232 ... 367 at 1136 x 640, and the
// same canvas area scaled by 1.1731 at 1334 x 750 (x 1057 ... 1329, rows 272 ... 431).
void ExpectDemoEngineUILayout(const golden::Image& shot);
