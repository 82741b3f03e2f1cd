#pragma once
// The data-block decoder of the skill data records: bit-oriented LZ blocks with the MPPC
// bit layout (no history between blocks) and chunk streams of such blocks and raw bytes.
#include <cstdint>

// Bytes produced, or -1. The input is at most 9217 bytes.
int LzBits_Decompress(const unsigned char* in, unsigned char* out, int inLen, int outCap);
// 0 with *pSize set to the bytes produced, or -1 (also when nothing is produced).
int LzBits_DecompressBlock(unsigned char* out, int* pSize, const unsigned char* in, int inLen);
// 0 with *pSize set to the total produced, or -1.
int DataBlock_DecompressChunked(unsigned char* out, int* pSize, const unsigned char* in, int inLen);
// A stored length above 8192 is a chunk stream, else one block. Bytes produced, or -1.
int DataBlock_Decompress(const unsigned char* src, int srcLen, unsigned char* dst, int dstCap);
