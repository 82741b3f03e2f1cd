#pragma once
// GroundProbe: the ground queries of the movement code and the scripts (the height under a
// point, whether straight and circular paths stay on walkable cells of the walk map) and
// the compact forms of directions and numbers that movement reports and scripts carry.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"

namespace Game::GroundProbe
{
// The layer mask of CastDown; 0 (hits nothing) until the scripts set it.
extern int32_t groundMask;
int32_t GetGroundMask();
void SetGroundMask(int32_t mask);

// The scenes' ground layer, by name (HeightAt's mask, the orbit camera's ray).
inline constexpr const char* kGroundLayerName = "Ground";

// The physics queries, installed by the module that owns the physics scene. A ray or a
// sphere swept along a direction over a distance against a layer mask; on a hit, the hit
// point's height goes to hitY. Until installed nothing is hit.
typedef bool (*RayCast)(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
                        float& hitY);
typedef bool (*SphereCast)(const Vector3f& origin, float radius, const Vector3f& direction, float distance,
                           int32_t layerMask, float& hitY);
// The mask of one named layer (the engine's LayerMask.GetMask); unset: layer 8.
typedef int32_t (*LayerMaskOf)(const char* name);
void SetCasters(RayCast ray, SphereCast sphere);
void SetLayerMaskOf(LayerMaskOf resolver);
bool HasCasters();
bool HasLayerMaskOf();
int32_t GroundLayerMask();
// Where the path checks ask whether a point's cell is walkable; null: the walk map (a test
// seam over that default).
typedef bool (*WalkableQuery)(float x, float z);
void SetWalkableQuery(WalkableQuery query);
bool IsWalkable(float x, float z);

// The ground height below (x, y, z): a ray (radius 0) or a sphere sweep straight down over
// y + 50 units against groundMask; 0 when nothing is hit or y < 0.
float CastDown(float x, float y, float z, float radius);
// The same from (x, 500, z) over 550 units against the ground layer's mask; y is unused.
float HeightAt(float x, float y, float z, float radius);

// Samples half a unit apart from `from` towards `to` (only x and z count), each step
// checked against the walk map; `last` follows each accepted sample. The end point is
// checked as the last step too, so a path ending on a blocked cell fails.
bool LineWalkable(const Vector3f& from, const Vector3f& to, Vector3f& last);
// Samples one unit of arc apart around the centre from `from` towards `to`.
bool ArcWalkable(const Vector3f& from, const Vector3f& to, const Vector3f& centre);

// 16-bit angles: 65536 units a turn, 0 along +x, 16384 along the ground plane's second axis.
Vector3f AnglesToDirection16(uint16_t yaw, uint16_t pitch);
Vector3f Angle16ToDirection(uint16_t angle);
Vector3f Angle8ToDirection(uint8_t angle);
uint16_t DirectionToAngle16(float x, float y);
uint8_t DirectionToAngle8(float x, float y);
// v × 256 (+0.5, truncated toward zero).
int32_t ToFixedPoint8(float value);
float FromFixedPoint8(int32_t value);

// Ground-plane offset and direction between two points.
Vector3f FlatDelta(const Vector3f& from, const Vector3f& to);
Vector3f FlatDirection(const Vector3f& from, const Vector3f& to);
Vector3f FlatDirectionOr(const Vector3f& from, const Vector3f& to, const Vector3f& fallback);

// UTF-16 text to and from UTF-8; malformed input decodes to U+FFFD.
std::vector<uint8_t> Utf8Bytes(const std::u16string& text);
std::u16string Utf8String(const std::vector<uint8_t>& bytes);
} // namespace Game::GroundProbe
