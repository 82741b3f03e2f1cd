/*
 * Keeps a bitmap of reachable cells, stored row by row with the lowest bit of a byte first. To
 * build a map, Create, SetBit and Save work on an image that the caller owns and hands to
 * MoveMap_Free. To query one, MoveMap_LoadCurrent reads a file into the single current image,
 * owned here, and MoveMap_IsReachable turns world x and z into a column and row of it. Loading
 * sets the two offsets together with the image, so they belong to the map in use. The Lua module
 * wraps load, release and query.
 */
#include "QuarnEngine/Quarn/SkillCollision/MoveMap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFileImage.h"
#include "base/Logging.h"

namespace
{
const unsigned char kMagic[4] = {'f', 'p', 'm', 'b'};
const uint32_t kVersion = 3;
const uint32_t kPayloadHeader = 20;
// A map larger than this is not a walkable-area bitmap but a damaged file.
const int64_t kMaxBitBytes = 256ll * 1024 * 1024;

AutoMove::CBitImage* g_pCurrent = nullptr;
int32_t g_iColumnOffset = 0;
int32_t g_iRowOffset = 0;
const double kCellsPerUnit = 1.0;

bool ReadU32(AFileImage& file, uint32_t& out)
{
    uint32_t got = 0;
    return file.Read(&out, 4, &got) && got == 4;
}
}

namespace AutoMove
{
CBitImage::~CBitImage()
{
    ReleaseBits();
}

void CBitImage::ReleaseBits()
{
    std::free(m_pBits);
    m_pBits = nullptr;
}

// Rounds a row up to whole bytes: a width of 10 gives 1 + 1 = 2. Negative sizes fail, while a zero
// side succeeds and leaves m_pBits null. The old bits are freed after the new ones exist, so a
// failed call leaves the image as it was.
bool CBitImage::Allocate(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return false;
    int32_t bytesPerRow = (width >> 3) + ((width & 7) ? 1 : 0);
    int64_t total = static_cast<int64_t>(bytesPerRow) * height;
    if (total > kMaxBitBytes)
        return false;
    // An image without cells has no bits: every point of it is unreachable.
    unsigned char* bits = nullptr;
    if (total > 0)
    {
        bits = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(total), 1));
        if (!bits)
            return false;
    }
    ReleaseBits();
    m_pBits = bits;
    m_iBytesPerRow = bytesPerRow;
    m_iRows = height;
    m_iWidth = width;
    m_iHeight = height;
    m_fScale = 1.0f;
    return true;
}

// The column limit is the padded row, so an image of width 10 also has columns 10 to 15. With 2
// bytes per row, cell (10, 1) is bit 10 & 7 = 2 of byte 1 * 2 + 1 = 3.
bool CBitImage::GetBit(int32_t x, int32_t y) const
{
    if (!m_pBits || x < 0 || y < 0 || x >= m_iBytesPerRow * 8 || y >= m_iRows)
        return false;
    return (m_pBits[static_cast<size_t>(y) * m_iBytesPerRow + (x >> 3)] >> (x & 7)) & 1;
}

bool CBitImage::SetBit(int32_t x, int32_t y, bool value)
{
    if (!m_pBits || x < 0 || y < 0 || x >= m_iBytesPerRow * 8 || y >= m_iRows)
        return false;
    unsigned char& b = m_pBits[static_cast<size_t>(y) * m_iBytesPerRow + (x >> 3)];
    if (value)
        b = static_cast<unsigned char>(b | (1u << (x & 7)));
    else
        b = static_cast<unsigned char>(b & ~(1u << (x & 7)));
    return true;
}
}

extern "C" AutoMove::CBitImage* MoveMap_Create(int32_t width, int32_t height)
{
    AutoMove::CBitImage* image = new AutoMove::CBitImage();
    if (!image->Allocate(width, height))
    {
        ErrorStringMsg("MoveMap_Create: bad size %d x %d", width, height);
        delete image;
        return nullptr;
    }
    return image;
}

extern "C" void MoveMap_SetBit(AutoMove::CBitImage* image, int32_t x, int32_t y, int32_t value)
{
    if (!image || !image->SetBit(x, y, value != 0))
        ErrorStringMsg("MoveMap_SetBit: cell (%d, %d) is outside the image", x, y);
}

extern "C" bool MoveMap_Save(AutoMove::CBitImage* image, const char* path)
{
    if (!image || !path)
        return false;
    FILE* fp = std::fopen(path, "wb");
    if (!fp)
        return false;
    // The cap in Allocate keeps this product within 32 bits. An image of 16 x 10 has 20 bytes of
    // bits, so payloadLen is 40 and the file takes 12 + 40 = 52 bytes.
    uint32_t bitBytes = static_cast<uint32_t>(image->m_iBytesPerRow) * static_cast<uint32_t>(image->m_iRows);
    uint32_t payloadLen = kPayloadHeader + bitBytes;
    bool written = std::fwrite(kMagic, 4, 1, fp) == 1;
    written = std::fwrite(&kVersion, 4, 1, fp) == 1 && written;
    written = std::fwrite(&payloadLen, 4, 1, fp) == 1 && written;
    std::vector<unsigned char> payload(payloadLen);
    std::memcpy(&payload[0], &image->m_iBytesPerRow, 4);
    std::memcpy(&payload[4], &image->m_iRows, 4);
    std::memcpy(&payload[8], &image->m_iWidth, 4);
    std::memcpy(&payload[12], &image->m_iHeight, 4);
    std::memcpy(&payload[16], &image->m_fScale, 4);
    if (bitBytes && image->m_pBits)
        std::memcpy(&payload[kPayloadHeader], image->m_pBits, bitBytes);
    written = std::fwrite(payload.data(), payload.size(), 1, fp) == 1 && written;
    // A write or the close can fail (a full disk): the file is not a map then.
    written = std::fclose(fp) == 0 && written;
    if (!written)
        ErrorStringMsg("MoveMap_Save: could not write %s", path);
    return written;
}

extern "C" void MoveMap_Free(AutoMove::CBitImage* image)
{
    if (!image)
        return;
    image->ReleaseBits();
    delete image;
}

extern "C" bool MoveMap_IsReachable(float x, float z)
{
    // With no map loaded every point counts as reachable, and that includes the time after a
    // failed load.
    if (!g_pCurrent)
        return true;
    // NaN makes every comparison below false and would get through to the integer cast.
    if (std::isnan(x) || std::isnan(z))
        return false;
    // Rounding down keeps negative points in their own cell: -0.5 becomes -1, where a cast would
    // give 0. With a column offset of 8 that point lands in column 7.
    double c = std::floor(kCellsPerUnit * x) + g_iColumnOffset;
    double r = std::floor(kCellsPerUnit * z) + g_iRowOffset;
    if (c < 0 || r < 0)
        return false;
    // The range is tested on doubles, because casting an infinite or huge value to int32_t is
    // undefined.
    if (c >= static_cast<double>(g_pCurrent->m_iBytesPerRow) * 8 || r >= g_pCurrent->m_iRows)
        return false;
    return g_pCurrent->GetBit(static_cast<int32_t>(c), static_cast<int32_t>(r));
}

bool MoveMap_LoadCurrent(const char* path)
{
    MoveMap_ReleaseCurrent();
    if (!path)
        return false;
    AutoMove::CBitImage* image = new AutoMove::CBitImage();
    AFileImage file;
    bool ok = false;
    uint32_t word = 0;
    uint32_t payloadLen = 0;
    if (file.Open(path, AFILE_OPENEXIST | AFILE_BINARY) && ReadU32(file, word))
    {
        bool layoutOk = true;
        // A file whose first word is 1 has no magic and no version; its payload length follows at
        // once.
        if (word != 1)
        {
            uint32_t version = 0;
            layoutOk = std::memcmp(&word, kMagic, 4) == 0 && ReadU32(file, version);
        }
        // The payload must hold its header and every row it declares.
        if (layoutOk && ReadU32(file, payloadLen) && payloadLen >= kPayloadHeader &&
            payloadLen <= file.GetFileLength() - file.GetPos())
        {
            std::vector<unsigned char> payload(payloadLen);
            uint32_t got = 0;
            if (file.Read(payload.data(), payloadLen, &got) && got == payloadLen)
            {
                int32_t bytesPerRow, rows, width, height;
                float scale;
                std::memcpy(&bytesPerRow, &payload[0], 4);
                std::memcpy(&rows, &payload[4], 4);
                std::memcpy(&width, &payload[8], 4);
                std::memcpy(&height, &payload[12], 4);
                std::memcpy(&scale, &payload[16], 4);
                // Multiplied in 64 bits, so that damaged sizes cannot wrap round and pass the
                // check below. The limit on bytesPerRow keeps the product with 8 in GetBit within
                // int32_t: 0x0FFFFFFF * 8 is 0x7FFFFFF8.
                int64_t bitBytes = static_cast<int64_t>(bytesPerRow) * rows;
                if (bytesPerRow > 0 && rows > 0 && bitBytes <= static_cast<int64_t>(payloadLen - kPayloadHeader) &&
                    bytesPerRow <= 0x0FFFFFFF)
                {
                    image->ReleaseBits();
                    image->m_pBits = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bitBytes)));
                    if (image->m_pBits)
                    {
                        std::memcpy(image->m_pBits, &payload[kPayloadHeader], static_cast<size_t>(bitBytes));
                        image->m_iBytesPerRow = bytesPerRow;
                        image->m_iRows = rows;
                        image->m_iWidth = width;
                        image->m_iHeight = height;
                        image->m_fScale = scale;
                        ok = true;
                    }
                }
                else
                    ErrorStringMsg("LoadReachableMap: %s declares %d rows of %d bytes in a payload of %u bytes", path, rows,
                                   bytesPerRow, payloadLen);
            }
        }
    }
    file.Close();
    if (!ok)
    {
        delete image;
        return false;
    }
    g_pCurrent = image;
    // Half a row in cells and half the rows put the world origin in the middle: 2 bytes per row
    // and 10 rows give offsets 8 and 5, so x runs from -8 up to but not including 8.
    g_iColumnOffset = image->m_iBytesPerRow * 4;
    g_iRowOffset = image->m_iRows / 2;
    return true;
}

void MoveMap_ReleaseCurrent()
{
    delete g_pCurrent;
    g_pCurrent = nullptr;
}

namespace
{
// A missing argument gives a null path, which still releases the current map and returns false.
int LoadReachableMap(lua_State* L)
{
    lua_pushboolean(L, MoveMap_LoadCurrent(lua_tostring(L, 1)));
    return 1;
}

int ReleaseReachableMap(lua_State*)
{
    MoveMap_ReleaseCurrent();
    return 0;
}

// A missing or non-numeric argument becomes 0 in lua_tonumber and raises no error.
int GetPixel(lua_State* L)
{
    lua_pushboolean(L, MoveMap_IsReachable(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2))));
    return 1;
}

const luaL_Reg kFuncs[] = {
    {"LoadReachableMap", LoadReachableMap},
    {"ReleaseReachableMap", ReleaseReachableMap},
    {"GetPixel", GetPixel},
    {nullptr, nullptr},
};
}

// The module table that luaL_register leaves on the stack is the return value.
extern "C" int luaopen_movemap(lua_State* L)
{
    luaL_register(L, "movemap", kFuncs);
    return 1;
}
