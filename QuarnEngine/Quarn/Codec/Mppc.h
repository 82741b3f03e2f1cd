#pragma once
// MPPC compression (RFC 2118 codes over an 8192-byte history, with an
// end-of-block code) over raw bytes. The states hold no heap memory, so the
// managed compressor objects can embed them; both continue one stream across calls.
#include <cstddef>
#include <cstdint>

namespace QNET::Codec
{
enum { kMppcHistorySize = 8192 };

struct MppcCompressorState
{
    int32_t position;  // history index where the bytes not yet compressed begin
    int32_t pending;   // bytes stored after position and not yet compressed
    int32_t lastPosition[256];
    uint8_t history[kMppcHistorySize];
};

void MppcCompressorInit(MppcCompressorState& state);

// Output room that MppcCompressUpdate and MppcCompressFinal need for an input of the given size.
size_t MppcCompressBound(const MppcCompressorState& state, size_t inputLength);

// Takes the input into the history and writes the blocks that are complete so
// far (often none) to out; answers the bytes written. capacity must be at least the bound.
size_t MppcCompressUpdate(MppcCompressorState& state, const uint8_t* input, size_t length, uint8_t* out,
                          size_t capacity);

// As Update, then compresses every pending byte and ends the block, so out holds
// all the peer needs to rebuild the input given so far. With no input and nothing
// pending it writes nothing.
size_t MppcCompressFinal(MppcCompressorState& state, const uint8_t* input, size_t length, uint8_t* out,
                         size_t capacity);

// Receives decompressed bytes.
class MppcSink
{
public:
    virtual void Append(const uint8_t* data, size_t length) = 0;

protected:
    ~MppcSink() = default;
};

enum class MppcStatus
{
    kOk,
    kCorrupt, // a code that no compressor writes: the stream cannot be followed any further
};

struct MppcDecompressorState
{
    int32_t historyPosition;
    int32_t bitOffset; // bits of the first pending byte already consumed, 0 to 7 between calls
    int32_t corrupt;   // once set, every later call fails
    uint8_t history[kMppcHistorySize];
};

struct MppcDecodeResult
{
    MppcStatus status;
    size_t consumedBytes; // whole bytes of the pending input the caller drops
};

void MppcDecompressorInit(MppcDecompressorState& state);

// Decodes the pending input (everything received and not yet consumed) and hands
// the decoded bytes to the sink. A code is decoded only when at least 8 more bits
// follow it, so the end of the last block waits for the next input.
MppcDecodeResult MppcDecompress(MppcDecompressorState& state, const uint8_t* pending, size_t length,
                                MppcSink& sink);
} // namespace QNET::Codec
