#pragma once
// Skill hit shapes: a rectangle, a fan or a circle in the horizontal plane (y is up),
// placed at a position and facing a direction, tested against circular targets; with
// partial sweeps (progress) and the direction in which a hit pushes the target. The Lua
// module "SkillCollision" creates shapes and tests them.
#include <cstdint>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

struct SkillVector3
{
    float x;
    float y;
    float z;
};

struct SkillShapeParam
{
    int32_t sweepKind;
    float length;
    float width;
};

struct SkillShapeDesc
{
    int32_t type;
    float value1;
    float value2;
    float value3;
    int32_t sweepKind; // 5 chooses one of 0 to 4 at random
};

enum
{
    SKILL_SHAPE_RECT = 0,
    SKILL_SHAPE_FAN = 1,
    SKILL_SHAPE_CYCLE = 2,
};

class CVTSkillCollisionObject
{
public:
    CVTSkillCollisionObject() = default;
    virtual ~CVTSkillCollisionObject() = default;

    int32_t m_iType = 0; // 0: circle, the only kind the shapes accept
    SkillVector3 m_vPos = {0, 0, 0};
    SkillVector3 m_vDir = {1, 0, 0};
};

class CVTSkillCollisionObjectCycle : public CVTSkillCollisionObject
{
public:
    float m_fRadius = 0;
};

class CVTSkillCollisionShape
{
public:
    virtual ~CVTSkillCollisionShape() = default;
    virtual CVTSkillCollisionShape* Clone() const = 0;
    virtual bool IsCollided(const CVTSkillCollisionObject* pObj) const = 0;
    virtual SkillVector3 GetCollideDir(const SkillVector3& target) const = 0;

    // Null for a type other than 0, 1 or 2.
    static CVTSkillCollisionShape* Create(int32_t type, const SkillShapeParam& param);
    static CVTSkillCollisionShape* Create(const SkillShapeDesc& desc);

    bool SetPosAndDir(const SkillVector3& pos, const SkillVector3& dir);
    bool GetCenterAndExt(SkillVector3& center, SkillVector3& ext) const;

    static bool _IsFanCollidedWithObject(const SkillVector3& apex, const SkillVector3& dir,
                                         const CVTSkillCollisionObject* pObj, float radius, float halfAngle);
    static bool _IsCycleNearObject(const SkillVector3& center, const CVTSkillCollisionObject* pObj, float radius);

    int32_t m_iType = 0;
    int32_t m_iSweepKind = 0;
    SkillVector3 m_vPos = {0, 0, 0};
    SkillVector3 m_vDir = {0, 0, 1};
    float m_fProgress = 1.0f;
    float m_fHeightOffset = 0.0f;
    float m_fLength = 0.0f;
    float m_fWidth = 0.0f;

protected:
    explicit CVTSkillCollisionShape(int32_t type) : m_iType(type) {}
    CVTSkillCollisionShape(const CVTSkillCollisionShape&) = default;
};

class CVTSkillCollisionShapeRect : public CVTSkillCollisionShape
{
public:
    CVTSkillCollisionShapeRect() : CVTSkillCollisionShape(SKILL_SHAPE_RECT) {}
    CVTSkillCollisionShape* Clone() const override { return new CVTSkillCollisionShapeRect(*this); }
    bool IsCollided(const CVTSkillCollisionObject* pObj) const override;
    SkillVector3 GetCollideDir(const SkillVector3& target) const override;
};

class CVTSkillCollisionShapeFan : public CVTSkillCollisionShape
{
public:
    CVTSkillCollisionShapeFan() : CVTSkillCollisionShape(SKILL_SHAPE_FAN) {}
    CVTSkillCollisionShape* Clone() const override { return new CVTSkillCollisionShapeFan(*this); }
    bool IsCollided(const CVTSkillCollisionObject* pObj) const override;
    SkillVector3 GetCollideDir(const SkillVector3& target) const override;
};

class CVTSkillCollisionShapeCycle : public CVTSkillCollisionShape
{
public:
    CVTSkillCollisionShapeCycle() : CVTSkillCollisionShape(SKILL_SHAPE_CYCLE) {}
    CVTSkillCollisionShape* Clone() const override { return new CVTSkillCollisionShapeCycle(*this); }
    bool IsCollided(const CVTSkillCollisionObject* pObj) const override;
    SkillVector3 GetCollideDir(const SkillVector3& target) const override;
};

extern "C" int luaopen_SkillCollision(lua_State* L);
