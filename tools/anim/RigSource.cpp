/*
 * Turns rig text into a list of nodes, and that list into an engine skeleton with its bind pose.
 * ParseRig splits each line into words and branches on the first: a node line appends a node, an
 * axes line fills a node already in the list, and a human line is kept unread with its line
 * number. A node's index in the list becomes its index in the skeleton, so BuildRigSkeleton relies
 * on the order that ParseRig produced. A failed parse stops at the first bad line and leaves the
 * rig partly filled.
 */
#include "tools/anim/RigSource.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Runtime/Animation/AnimationBinding.h"

namespace AnimTool
{
namespace
{
// Everything from the first '#' is dropped, even in the middle of a word, so "hip#1" reads as
// "hip". Without a '#', find returns npos and substr keeps the whole line. A blank or comment-only
// line gives no words, which ParseRig skips.
std::vector<std::string> RigWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line.substr(0, line.find('#')));
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

bool RigNumber(const std::string& text, float& value)
{
    char* end = nullptr;
    const double parsed = strtod(text.c_str(), &end);
    // The whole word must be a number, so "1.5x" fails because `end` stops at the x. strtod also
    // accepts "nan" and "inf", which the finite test turns away. On failure `value` keeps what it
    // had.
    if (text.empty() || !end || *end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > 1e6)
        return false;
    value = static_cast<float>(parsed);
    return true;
}

// Reads `count` numbers from words[at...] into `out`.
bool RigNumbers(const std::vector<std::string>& words, size_t at, size_t count, float* out)
{
    // Checked before any word is read, so the indexing below stays in range.
    if (at + count > words.size())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!RigNumber(words[at + i], out[i]))
            return false;
    return true;
}

// Accepts x, y, z, w with a length within 0.001 of 1, then divides the remaining error out. "0 0
// 0.7071 0.7071" passes and is rescaled; "0 0 0.7 0.7" has length 0.98995 and is refused. Four
// zeros are refused too, so the division never sees a zero length.
bool RigRotation(const float* q, Kelvo::float4& out)
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (std::fabs(length - 1.0f) > 1e-3f)
        return false;
    out = {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
    return true;
}

std::string RigLineError(int line, const std::string& message) { return "line " + std::to_string(line) + ": " + message; }

bool ParseAxesLine(const std::vector<std::string>& words, Kelvo::Axes& axes, std::string& message)
{
    // axes NODE type T pre 4 post 4 sign 3 min 3 max 3 length 1
    struct Field
    {
        const char* key;
        size_t count;
    };
    static const Field kFields[] = {{"type", 1}, {"pre", 4}, {"post", 4}, {"sign", 3}, {"min", 3}, {"max", 3}, {"length", 1}};
    size_t at = 2;
    for (const Field& field : kFields)
    {
        float v[4] = {};
        // The returns here use the comma operator: the message is assigned first, then false is
        // the value returned.
        if (at >= words.size() || words[at] != field.key || !RigNumbers(words, at + 1, field.count, v))
            return message = std::string("axes needs ") + field.key + " and " + std::to_string(field.count) +
                             (field.count == 1 ? " number" : " numbers"),
                   false;
        at += 1 + field.count;
        const std::string key = field.key;
        if (key == "type")
        {
            // The value was read as a float, so 2.5 has to be turned away here; the range also
            // keeps the cast to unsigned well defined.
            if (v[0] != std::floor(v[0]) || v[0] < 0 || v[0] > 100)
                return message = "axes type must be a small whole number", false;
            axes.m_Type = static_cast<uint32_t>(v[0]);
        }
        else if (key == "pre" || key == "post")
        {
            if (!RigRotation(v, key == "pre" ? axes.m_PreQ : axes.m_PostQ))
                return message = "axes " + key + " must be a unit quaternion", false;
        }
        else if (key == "sign")
            axes.m_Sgn = {v[0], v[1], v[2], 1.0f};
        else if (key == "min")
            axes.m_Limit.m_Min = {v[0], v[1], v[2], 0.0f};
        else if (key == "max")
            axes.m_Limit.m_Max = {v[0], v[1], v[2], 0.0f};
        else
            axes.m_Length = v[0];
    }
    if (at != words.size())
        return message = "unexpected \"" + words[at] + "\" after the axes", false;
    return true;
}
} // namespace

// An exact, case-sensitive linear search. The -1 for a missing name is also the value a root has
// as its parent, so callers must tell the two apart.
int FindRigNode(const Rig& rig, const std::string& name)
{
    for (size_t i = 0; i < rig.nodes.size(); ++i)
        if (rig.nodes[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool ParseRig(const std::string& text, Rig& rig, std::string& error)
{
    rig.nodes.clear();
    rig.human.clear();
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    while (std::getline(stream, line))
    {
        ++number;
        const std::vector<std::string> words = RigWords(line);
        if (words.empty())
            continue;
        if (words[0] == "node")
        {
            // Six words leave the rotation out, ten give it in full; nothing between is accepted.
            if (words.size() != 6 && words.size() != 10)
                return error = RigLineError(number, "node takes NAME PARENT X Y Z [QX QY QZ QW]"), false;
            RigNode node;
            node.name = words[1];
            if (FindRigNode(rig, node.name) != -1)
                return error = RigLineError(number, "node \"" + node.name + "\" is named twice"), false;
            if (words[2] == "-")
            {
                if (!rig.nodes.empty())
                    return error = RigLineError(number, "only the first node is the root"), false;
            }
            else
            {
                // The search sees only nodes already in the list, so a parent's index is lower
                // than its child's. This rules out cycles and a node that is its own parent.
                node.parent = FindRigNode(rig, words[2]);
                if (node.parent == -1)
                    return error = RigLineError(number, "the parent \"" + words[2] + "\" of \"" + node.name +
                                                            "\" is not an earlier node"),
                           false;
            }
            if (rig.nodes.empty() && node.parent != -1)
                return error = RigLineError(number, "the first node is the root (parent \"-\")"), false;
            // The defaults end in the identity rotation. A six-word line overwrites only the first
            // three values, so 0 0 0 1 remains for the check below.
            float v[7] = {0, 0, 0, 0, 0, 0, 1};
            if (!RigNumbers(words, 3, words.size() - 3, v))
                return error = RigLineError(number, "node \"" + node.name + "\" has a malformed number"), false;
            node.bind.t = {v[0], v[1], v[2], 0.0f};
            if (!RigRotation(v + 3, node.bind.q))
                return error = RigLineError(number, "the rotation of \"" + node.name + "\" is not a unit quaternion"), false;
            if (node.parent == -1)
                node.path = "";
            else
            {
                // The root's name is left out of paths: a child "Hips" of the root has the path
                // "Hips", and its child "Spine" has "Hips/Spine". The reference points into
                // rig.nodes, so it must not be used after the push_back below, which may move the
                // nodes.
                const std::string& parentPath = rig.nodes[static_cast<size_t>(node.parent)].path;
                node.path = parentPath.empty() ? node.name : parentPath + "/" + node.name;
            }
            // The id depends on the path alone: renaming a node changes its id and those of the
            // nodes below it, while renaming the root changes none.
            node.id = node.parent == -1 ? AnimationAttributeHash(std::string()) : AnimationAttributeHash(node.path);
            rig.nodes.push_back(node);
        }
        else if (words[0] == "axes")
        {
            if (words.size() < 2)
                return error = RigLineError(number, "axes names a node"), false;
            // The node line must come before its axes line, as later nodes are not in the list
            // yet.
            const int index = FindRigNode(rig, words[1]);
            if (index == -1)
                return error = RigLineError(number, "axes of an unknown node \"" + words[1] + "\""), false;
            RigNode& node = rig.nodes[static_cast<size_t>(index)];
            if (node.hasAxes)
                return error = RigLineError(number, "\"" + node.name + "\" has axes twice"), false;
            std::string message;
            if (!ParseAxesLine(words, node.axes, message))
                return error = RigLineError(number, message), false;
            // Set only once the whole line has parsed, so half-written axes are not marked as
            // present.
            node.hasAxes = true;
        }
        else if (words[0] == "human")
        {
            if (words.size() < 3)
                return error = RigLineError(number, "human takes a setting and its values"), false;
            rig.human.push_back({number, std::vector<std::string>(words.begin() + 1, words.end())});
        }
        else
            return error = RigLineError(number, "unknown line \"" + words[0] + "\""), false;
    }
    if (rig.nodes.empty())
        return error = "the rig has no nodes", false;
    return true;
}

// Expects a rig that ParseRig accepted, with parents before children. On success the caller
// receives both the skeleton and the pose; on failure the result is null and *bindPose is left
// untouched.
Kelvo::Skeleton* BuildRigSkeleton(const Rig& rig, Kelvo::memory::Allocator& allocator, Kelvo::SkeletonPose** bindPose)
{
    uint32_t axesCount = 0;
    for (const RigNode& node : rig.nodes)
        axesCount += node.hasAxes ? 1 : 0;
    Kelvo::Skeleton* skeleton =
        Kelvo::Skeleton::Create(static_cast<uint32_t>(rig.nodes.size()), axesCount, allocator);
    if (!skeleton)
        return nullptr;
    Kelvo::SkeletonPose* pose = Kelvo::SkeletonPose::Create(*skeleton, allocator);
    // A pose whose count differs from the skeleton's is treated as a failed allocation, since the
    // loop below writes one transform per node.
    if (!pose || pose->m_Count != skeleton->m_Count)
    {
        Kelvo::SkeletonPose::Destroy(pose, allocator);
        Kelvo::Skeleton::Destroy(skeleton, allocator);
        return nullptr;
    }
    // The arrays lie where the allocator put them, outside the records.
    Kelvo::Node* nodes = skeleton->m_Node.Get();
    uint32_t* ids = skeleton->m_ID.Get();
    Kelvo::Axes* axes = skeleton->m_AxesArray.Get();
    Kelvo::xform* bind = pose->m_X.Get();
    int32_t nextAxes = 0;
    for (size_t i = 0; i < rig.nodes.size(); ++i)
    {
        const RigNode& source = rig.nodes[i];
        nodes[i].m_ParentId = source.parent;
        nodes[i].m_AxesId = -1;
        if (source.hasAxes)
        {
            // Axes are packed in node order. With four nodes of which 1 and 3 have axes, the axes
            // ids are -1, 0, -1, 1, and the count made above matches the slots filled.
            nodes[i].m_AxesId = nextAxes;
            memcpy(static_cast<void*>(axes + nextAxes++), &source.axes, sizeof(Kelvo::Axes));
        }
        ids[i] = source.id;
        bind[i] = source.bind;
    }
    *bindPose = pose;
    return skeleton;
}
} // namespace AnimTool
