#pragma once
// Text generation for the managed text generator: scales the settings, lays the text out once
// (or searches the largest size that fits for best fit) and writes vertices, characters and
// lines placed in a rectangle with a pivot, y growing upward.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/TextLayout/TextGenerator.h"

struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth = 0.0f;
};

struct UILineInfo
{
    int startCharIdx = 0;
    int height = 0;
};

struct TextGenerationResult
{
    std::vector<UIVertex> vertices;
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    bool hasResult = false;
    Vector2f extents;
    int vertexCount = 0;
    int fontSizeUsed = 0;
};

struct TextGenerationSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    int fontStyle = 0;
    bool richText = false;
    bool bestFit = false;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int minSize = 0;
    int maxSize = 0;
    int verticalOverflow = 0;
    int horizontalOverflow = 0;
    bool updateBounds = false;
    int anchor = 0;
    Vector2f extents;
    Vector2f pivot;
    bool generateOutOfBounds = false;
};

// The vertex the result array is filled with before a layout writes into it.
UIVertex DefaultUIVertex();
// Places a laid-out block in a rectangle of the extents by anchor and pivot; freeHeight is
// the height the block leaves free.
Vector2f GetAnchorOffset(Vector2f extents, int anchor, Vector2f pivot, bool pixelCorrect, float freeHeight);
// Fills the result; without a font only clears its has-result flag. `trialSizes`, when given,
// receives the size of every layout run (the best-fit search and the final one).
void PopulateTextGeneration(TextGenerationResult& result, const std::string& utf8, Font* font,
                            const TextGenerationSettings& settings, std::vector<int>* trialSizes = nullptr);
