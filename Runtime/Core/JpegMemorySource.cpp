/*
 * Implements the libjpeg source callbacks over one caller-owned buffer, with a two-byte end marker
 * kept inside the manager for reads past its end.
 */
#include "Runtime/Core/JpegMemorySource.h"

#include <jerror.h>

namespace
{
struct JpegMemorySource
{
    // Must stay the first member, because libjpeg holds a pointer to it that FillInputBuffer casts
    // back to the whole struct.
    jpeg_source_mgr pub;
    JOCTET fakeEnd[2];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    JpegMemorySource* src = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->fakeEnd[0] = 0xFF;
    src->fakeEnd[1] = JPEG_EOI;
    src->pub.next_input_byte = src->fakeEnd;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    size_t n = static_cast<size_t>(count);
    // Skipping past the end consumes fake markers two bytes at a time. A skip of 5 with 3 bytes
    // left refills once and uses up both.
    while (n > src->bytes_in_buffer)
    {
        n -= src->bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
}
}

void SetupJpegMemorySource(j_decompress_ptr cinfo, const unsigned char* buffer, size_t size)
{
    // Reuse our own manager; one installed by another source is of another size.
    if (cinfo->src == nullptr || cinfo->src->init_source != InitSource)
    {
        // The permanent pool keeps the manager until the decompressor is destroyed, so later
        // images can reuse it.
        cinfo->src = static_cast<jpeg_source_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    }
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = InitSource;
    src->fill_input_buffer = FillInputBuffer;
    src->skip_input_data = SkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    src->next_input_byte = buffer;
    src->bytes_in_buffer = buffer ? size : 0;
}
