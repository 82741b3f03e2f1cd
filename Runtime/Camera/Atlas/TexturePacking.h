#pragma once
// Packs several 2D textures into one atlas texture with a binary-tree rectangle packer.
// Inputs that are all DXT1/DXT5 keep the atlas block-compressed (blocks are copied); any
// other mix copies pixels, resampling where an input had to be shrunk to fit.
#include "Runtime/Maths/Rect.h"

class Texture2D;

// One node of the packer's tree: a leaf until a texture is placed into it, then split in two.
struct PackNode
{
    PackNode* first = nullptr;
    PackNode* second = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    bool used = false;

    ~PackNode();
    // The leaf that takes a w x h rectangle with padding, or null when none does; aligning
    // keeps splits on multiples of 4 (for block copies).
    PackNode* Insert(bool align, int w, int h, int padding);
};

// Rectangles are written in atlas units with x, y the lower-left corner; a null input gets
// (0, 0, 0, 0). False when nothing fitted after the shrink rounds: the atlas and the
// rectangles are then left untouched. With finish set, the atlas's mip maps are rebuilt
// (unless block-compressed) and it is uploaded; makeNoLongerReadable drops its CPU copy.
bool PackTextures(Texture2D* atlas, int maximumAtlasSize, int count, Texture2D* const* textures, Rectf* rects,
                  int padding, bool finish, bool makeNoLongerReadable);

// The placement and copy step for distinct, non-null textures (creationOption goes to the
// atlas's InitTexture flags).
bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumAtlasSize, int count, Texture2D* const* textures,
                           Rectf* rects, int padding, int creationOption);
