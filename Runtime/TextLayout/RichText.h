#pragma once
// The markup of rich text: tags such as <b>, <color=red>, <size=20> and <quad ...> become format
// changes in text order. The tags stay in the text; the layout hides their characters.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Fonts/Font.h"

// Largest size a tag may ask for; chat text must not be able to ask for huge glyphs.
constexpr int32_t kRichTextMaxSize = 1000;

// Fills `changes` (emptied first) from the text; leaves it empty when the tags do not nest.
void ParseRichTextTags(const char16_t* text, uint32_t length, std::vector<TextFormatChange>& changes);
// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or a colour name, packed red in the low byte; white
// for anything else.
uint32_t ParseColorValue(const std::string& value);
