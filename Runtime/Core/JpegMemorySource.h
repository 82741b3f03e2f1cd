#pragma once
// libjpeg source manager over JPEG bytes already in memory. The whole buffer is handed to
// the decoder at once; when the decoder asks for more it gets a warning and a fake
// end-of-image marker, so a truncated image decodes as far as it goes instead of failing.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// Points the decompressor at the bytes; they must stay alive while it reads them.
void SetupJpegMemorySource(j_decompress_ptr cinfo, const unsigned char* buffer, size_t size);
