#pragma once
// Values read from a file that lie outside what their record allows. Each one found is named
// in one line (the object's file, the object, the field, the value, the rule and what happens
// instead) and, unless the caller keeps it, replaced, so that nothing after the load works
// with a value its record cannot hold. A value that passes is left untouched and said nothing of.
#include <cstdint>
#include <string>

class Object;

class StoredValueCheck
{
public:
    explicit StoredValueCheck(const Object& object) : m_Object(object) {}

    // Each answers true when the value was kept. A value not finite, or outside the range,
    // becomes `fallback`.
    bool Finite(float& value, const char* field, float fallback) const;
    bool FiniteVector(float& x, float& y, float& z, const char* field, float fallbackX, float fallbackY,
                      float fallbackZ) const;
    template <class Vector>
    bool FiniteVector(Vector& value, const char* field, const Vector& fallback) const
    {
        return FiniteVector(value.x, value.y, value.z, field, fallback.x, fallback.y, fallback.z);
    }
    bool AtLeast(float& value, float low, const char* field, float fallback) const;
    bool Above(float& value, float low, const char* field, float fallback) const;
    bool Within(float& value, float low, float high, const char* field, float fallback) const;
    bool AboveAtMost(float& value, float low, float high, const char* field, float fallback) const;
    bool Within(int32_t& value, int32_t low, int32_t high, const char* field, int32_t fallback) const;
    // A value outside [low, high] is brought to the nearer bound, one not finite becomes
    // `fallback`.
    bool Clamped(float& value, float low, float high, const char* field, float fallback) const;

    // The line alone, an error of the object: "Damaged <Describe>: <field> is <value>, where it
    // must <rule>; <outcome>."
    void Report(const char* field, const std::string& value, const std::string& rule,
                const std::string& outcome) const;

    // "Class \"name\" in 'file'", without the file part for an object of no file.
    static std::string Describe(const Object& object);
    static std::string Number(float value);

private:
    const Object& m_Object;
};
