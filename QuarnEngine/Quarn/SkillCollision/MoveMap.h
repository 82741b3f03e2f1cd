#pragma once
// The walkable-area bitmap: one bit per world unit, centred on the world origin. The Lua
// module "movemap" loads the current map's bitmap; the flat entries build, save and query.
#include <cstdint>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

namespace AutoMove
{
class CBitImage
{
public:
    CBitImage() = default;
    virtual ~CBitImage();
    CBitImage(const CBitImage&) = delete;
    CBitImage& operator=(const CBitImage&) = delete;

    void ReleaseBits();
    // False when the size is not positive or too large.
    bool Allocate(int32_t width, int32_t height);
    bool GetBit(int32_t x, int32_t y) const;
    bool SetBit(int32_t x, int32_t y, bool value);

    int32_t m_iBytesPerRow = 0;
    int32_t m_iRows = 0;
    unsigned char* m_pBits = nullptr;
    float m_fScale = 1.0f;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
};
}

extern "C"
{
AutoMove::CBitImage* MoveMap_Create(int32_t width, int32_t height);
void MoveMap_SetBit(AutoMove::CBitImage* image, int32_t x, int32_t y, int32_t value);
bool MoveMap_Save(AutoMove::CBitImage* image, const char* path);
void MoveMap_Free(AutoMove::CBitImage* image);
bool MoveMap_IsReachable(float x, float z);

int luaopen_movemap(lua_State* L);
}

// Loads a bitmap through the package layers as the current image; false leaves none.
bool MoveMap_LoadCurrent(const char* path);
void MoveMap_ReleaseCurrent();
