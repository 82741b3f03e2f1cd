#pragma once
// The tag registry: strings of Tags blocks interned to small IDs without regard to case,
// so that sub-shader, pass and render-loop code compares integers. Main thread only.
#include <string>

namespace Prismel
{
// The ID of the text, registering it when new. Texts equal but for ASCII case share one
// ID; the spelling registered first is kept.
int GetTagID(const std::string& text);
// The registered spelling, or "<unknown tag>".
std::string GetTagName(int tagID);
// Forgets every tag; IDs start again from 0.
void CleanupTags();
}
