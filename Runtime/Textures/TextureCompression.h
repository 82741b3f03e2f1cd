#pragma once
// Encoding into DXT blocks through libsquish, for images loaded with a compression request.
// Only the DXT formats have a packaged encoder; every other compressed format stays as it is
// delivered (decoders only).
#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/ImageReference.h"

// True for the formats CompressImageToDXT writes: DXT1, DXT3 and DXT5.
bool IsDXTCompressibleFormat(int format);

// Compresses an RGBA32 image into the blocks of a texture of that format: level 0 and, with
// mip maps, every smaller level down to 1 x 1 (each made from the one before by the blitter's
// box filter), level after level. The destination must be exactly that long. False, writing
// nothing, for another format, a source that is not RGBA32 or is empty, or a destination of
// another size.
bool CompressImageToDXT(const ImageReference& source, int format, bool mipMaps, uint8_t* destination,
                        size_t destinationSize);
