// The Lua module "SkillCollision": shapes as full userdata that own their native shape.
#include "QuarnEngine/Quarn/SkillCollision/VT_SkillCollisionShape.h"

namespace
{
const char kShapeMeta[] = "*SkillCollision.Shape";

// Raises a Lua error if the value is not a table or a field is not a number, so the callers run it
// before they allocate anything.
SkillVector3 CheckVector(lua_State* L, int idx)
{
    luaL_checktype(L, idx, LUA_TTABLE);
    static const char* const kFields[] = {"x", "y", "z"};
    float v[3];
    for (int i = 0; i < 3; i++)
    {
        lua_getfield(L, idx, kFields[i]);
        v[i] = static_cast<float>(luaL_checknumber(L, -1));
        lua_pop(L, 1);
    }
    return SkillVector3{v[0], v[1], v[2]};
}

// The target lives on the stack for this one test. A userdata whose pointer is null counts as not
// collided.
int ShapeIsCollided(lua_State* L)
{
    CVTSkillCollisionShape** pp = static_cast<CVTSkillCollisionShape**>(luaL_checkudata(L, 1, kShapeMeta));
    SkillVector3 pos = CheckVector(L, 2);
    float radius = static_cast<float>(luaL_checknumber(L, 3));
    CVTSkillCollisionObjectCycle target;
    target.m_iType = 0;
    target.m_vPos = pos;
    target.m_vDir = SkillVector3{1, 0, 0};
    target.m_fRadius = radius;
    lua_pushboolean(L, *pp && (*pp)->IsCollided(&target));
    return 1;
}

// Clearing the pointer turns a second call into a delete of null, which does nothing.
int ShapeGc(lua_State* L)
{
    CVTSkillCollisionShape** pp = static_cast<CVTSkillCollisionShape**>(luaL_checkudata(L, 1, kShapeMeta));
    delete *pp;
    *pp = nullptr;
    return 0;
}

const luaL_Reg kShapeMethods[] = {
    {"IsCollided", ShapeIsCollided},
    {nullptr, nullptr},
};

int CreateShape(lua_State* L)
{
    // The arguments are checked while nothing native exists yet, because a Lua error jumps
    // straight out of this function.
    int32_t type = LuaCheckInt32(L, 1);
    SkillShapeDesc desc = {type, static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)),
                           static_cast<float>(luaL_checknumber(L, 4)), 0};
    SkillVector3 pos = CheckVector(L, 5);
    SkillVector3 dir = CheckVector(L, 6);
    if (type < SKILL_SHAPE_RECT || type > SKILL_SHAPE_CYCLE)
        luaL_argerror(L, 1, "shape type must be 0, 1 or 2");
    // The userdata exists before the shape so that a failed allocation leaks nothing.
    CVTSkillCollisionShape** pp = static_cast<CVTSkillCollisionShape**>(lua_newuserdata(L, sizeof(CVTSkillCollisionShape*)));
    *pp = nullptr;
    // True just for the first shape; later calls push the metatable that is already filled.
    if (luaL_newmetatable(L, kShapeMeta))
    {
        lua_newtable(L);
        luaL_register(L, nullptr, kShapeMethods);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, ShapeGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    // The metatable is in place by now, so ShapeGc can run on the userdata at any point from here:
    // it finds null if creation stops early, and the shape once the pointer is stored.
    CVTSkillCollisionShape* shape = CVTSkillCollisionShape::Create(desc);
    shape->SetPosAndDir(pos, dir);
    shape->m_fProgress = 1.0f;
    shape->m_fHeightOffset = 0.0f;
    *pp = shape;
    return 1;
}

const luaL_Reg kSkillCollisionFunctions[] = {
    {"CreateShape", CreateShape},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_SkillCollision(lua_State* L)
{
    luaL_register(L, "SkillCollision", kSkillCollisionFunctions);
    return 1;
}
