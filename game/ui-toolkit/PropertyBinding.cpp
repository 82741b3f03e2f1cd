/*
 * Registers two script classes: PropertyReference, which pairs a component with a property name,
 * and PropertyBinding, a behaviour that passes a value between two such references. Start, Update,
 * LateUpdate and FixedUpdate lead to UpdateTarget; the update field picks which of them act,
 * direction picks which way the value goes, and lastValue lets the two-way mode see which side
 * changed. The Convert overloads all end in the one that takes a value and two classes, and
 * UpdateTarget does not use them. PropertyReference's own Get and Set log an error and give null
 * or false.
 */
#include "game/ui-toolkit/PropertyBinding.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
constexpr const char* kPropertyHashText = "PropertyBinding";
constexpr const char* kPropertySeparator = ".";
constexpr const char* kPropertyNoName = "[property]";

// Null equals only null, so null and empty text differ. The length test comes first because
// compare reads that many characters from both.
bool SameText(tressel::String* a, tressel::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length &&
           std::char_traits<char16_t>::compare(a->Chars(), b->Chars(), static_cast<size_t>(a->length)) == 0;
}

std::string Trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n\v\f") - begin + 1);
}

// A 32-bit integer: optional sign and decimal digits, white space around; no overflow.
bool ParseInt32(const std::string& text, int32_t& value)
{
    const std::string t = Trimmed(text);
    if (t.empty())
        return false;
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size())
        return false;
    int64_t magnitude = 0;
    for (; i < t.size(); ++i)
    {
        if (t[i] < '0' || t[i] > '9')
            return false;
        magnitude = magnitude * 10 + (t[i] - '0');
        // The limit is one above INT32_MAX because -2147483648 is valid; testing it after each
        // digit keeps the 64-bit magnitude from overflowing. Without a minus sign, 2147483648 gets
        // past this test and is turned down by the one below.
        if (magnitude > 2147483648LL)
            return false;
    }
    const int64_t signedValue = t[0] == '-' ? -magnitude : magnitude;
    if (signedValue > INT32_MAX)
        return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

bool ParseFloat(const std::string& text, float& value)
{
    const std::string t = Trimmed(text);
    // strtof would also read hexadecimal numbers such as 0x1p3, so texts with these letters are
    // refused. The words inf and nan still parse.
    if (t.empty() || t.find_first_of("xXpP") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(t.c_str(), &end);
    // The whole text must be used up, so "1.5kg" fails. A range error counts only when the result
    // is infinite: "1e50" fails, while "1e-50" is accepted as a value at or near zero.
    if (end != t.c_str() + t.size() || (errno == ERANGE && std::isinf(parsed)))
        return false;
    value = parsed;
    return true;
}

// The value's own equality: texts by content, boxed values by their bytes, other objects
// by identity.
bool ValuesEqual(tressel::Object* a, tressel::Object* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->klass != b->klass)
        return false;
    if (a->klass == tressel::ClassOf<tressel::String>())
        return SameText(static_cast<tressel::String*>(a), static_cast<tressel::String*>(b));
    // Bytes decide, so 0.0f and -0.0f count as different, while a NaN equals another with the same
    // bits and does not look like a change on every pass.
    if (tressel::ClassIsValueType(a->klass))
        return std::memcmp(tressel::Unbox(a), tressel::Unbox(b),
                           static_cast<size_t>(tressel::ClassValueSize(a->klass))) == 0;
    return a == b;
}

tressel::Class* StringClass() { return tressel::ClassOf<tressel::String>(); }
tressel::Class* IntClass() { return tressel::ClassOf<int32_t>(); }
tressel::Class* FloatClass() { return tressel::ClassOf<float>(); }

tressel::ClassDef<PropertyReference> s_Reference(kToolkitImage, kToolkitNamespace, "PropertyReference",
                                                 [](tressel::ClassBuilder<PropertyReference>& c)
                                                 {
                                                     c.Field("target", &PropertyReference::target,
                                                             tressel::kFieldPrivate);
                                                     c.Field("name", &PropertyReference::name,
                                                             tressel::kFieldPrivate);
                                                     c.Constructor<static_cast<void (PropertyReference::*)()>(
                                                         &PropertyReference::Ctor)>();
                                                     c.Constructor<static_cast<void (PropertyReference::*)(
                                                         MovraEngine::Component*, tressel::String*)>(
                                                         &PropertyReference::Ctor)>();
                                                     c.Method<&PropertyReference::get_target>("get_target");
                                                     c.Method<&PropertyReference::set_target>("set_target");
                                                     c.Method<&PropertyReference::get_name>("get_name");
                                                     c.Method<&PropertyReference::set_name>("set_name");
                                                     c.Method<&PropertyReference::IsValid>("IsValid");
                                                     c.Method<&PropertyReference::IsEnabled>("IsEnabled");
                                                     c.Method<&PropertyReference::Get>("Get");
                                                     c.Method<&PropertyReference::Set>("Set");
                                                     c.Method<&PropertyReference::GetPropertyTypeObject>(
                                                         "GetPropertyType");
                                                     c.Method<&PropertyReference::Bind>("Bind");
                                                     c.Method<&PropertyReference::Clear>("Clear");
                                                     c.Method<&PropertyReference::Reset>("Reset");
                                                     c.Method<&PropertyReference::Describe>("Describe");
                                                     // Three methods share one script name and differ by
                                                     // their parameters. Their C++ names are distinct
                                                     // from the overloaded Convert, so no cast is needed
                                                     // to pick one.
                                                     c.Method<&PropertyReference::ConvertTypes>("Convert");
                                                     c.Method<&PropertyReference::ConvertValue>("Convert");
                                                     c.Method<&PropertyReference::ConvertFrom>("Convert");
                                                     c.Virtual<&PropertyReference::Equals>("Equals");
                                                     c.Virtual<&PropertyReference::GetHashCode>("GetHashCode");
                                                     c.Virtual<&PropertyReference::ToString>("ToString");
                                                 });
tressel::ClassDef<PropertyBinding, MovraEngine::MovraBehaviour> s_Binding(
    kToolkitImage, kToolkitNamespace, "PropertyBinding",
    [](tressel::ClassBuilder<PropertyBinding>& c)
    {
        c.Field("source", &PropertyBinding::source);
        c.Field("bindTarget", &PropertyBinding::bindTarget);
        c.Field("direction", &PropertyBinding::direction);
        c.Field("update", &PropertyBinding::update);
        c.Field("editMode", &PropertyBinding::editMode);
        c.Field("lastValue", &PropertyBinding::lastValue, tressel::kFieldPrivate);
        c.Method<&PropertyBinding::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&PropertyBinding::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&PropertyBinding::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
        c.Method<&PropertyBinding::FixedUpdate>("FixedUpdate", MovraEngine::kPrivateMethod);
        c.Method<&PropertyBinding::UpdateTarget>("UpdateTarget");
    });
} // namespace

PropertyReference* PropertyReference::New(MovraEngine::Component* target, tressel::String* name)
{
    auto* reference = static_cast<PropertyReference*>(tressel::NewObject(tressel::ClassOf<PropertyReference>()));
    reference->target = target;
    reference->name = name;
    return reference;
}

bool PropertyReference::IsValid()
{
    return MovraEngine::Object::op_Implicit(target) && tressel::StringLengthOrZero(name) > 0;
}

// A component that is not a Behaviour has no enabled flag to read here and counts as enabled.
// UpdateTarget does not ask this.
bool PropertyReference::IsEnabled()
{
    if (!MovraEngine::Object::op_Implicit(target))
        return false;
    if (auto* behaviour = MovraEngine::AsInstance<MovraEngine::Behaviour>(target))
        return behaviour->get_enabled();
    return true;
}

tressel::Class* PropertyReference::GetPropertyType() { return tressel::ClassOf<tressel::Object>(); }

// Null equals a reference that is not valid, so an unset reference compares equal to null.
// Otherwise target and name text must match; a null name and an empty one differ, although both
// are invalid.
bool PropertyReference::Equals(tressel::Object* other)
{
    if (other == nullptr)
        return !IsValid();
    if (!tressel::IsInstanceOf(other, tressel::ClassOf<PropertyReference>()))
        return false;
    auto* reference = static_cast<PropertyReference*>(other);
    return MovraEngine::Object::op_Equality(target, reference->target) && SameText(name, reference->name);
}

// One constant for all instances: equal references must have equal hashes, and Bind or Clear can
// change an instance while it serves as a key. The price is that all of them collide in a hash
// table.
int32_t PropertyReference::GetHashCode()
{
    static const int32_t hash = tressel::StringHashCode(tressel::NewString(kPropertyHashText));
    return hash;
}

void PropertyReference::Bind(MovraEngine::Component* target, tressel::String* name)
{
    this->target = target;
    this->name = name;
}

void PropertyReference::Clear()
{
    target = nullptr;
    name = nullptr;
}

tressel::String* PropertyReference::ToString() { return Describe(target, name); }

// Builds a short label: a component of class A.B.Panel with the name width becomes "Panel.width",
// and with no name "Panel[property]". Without a component the result is null, and so is that of
// ToString.
tressel::String* PropertyReference::Describe(MovraEngine::Component* component, tressel::String* propertyName)
{
    if (!MovraEngine::Object::op_Implicit(component))
        return nullptr;
    std::string type = tressel::ClassFullName(component->klass);
    const size_t dot = type.rfind('.');
    if (dot != std::string::npos && dot > 0)
        type = type.substr(dot + 1);
    if (tressel::StringLengthOrZero(propertyName) > 0)
        type += kPropertySeparator + tressel::StringToUtf8(propertyName);
    else
        type += kPropertyNoName;
    return tressel::NewString(type.c_str());
}

// Reads nothing from the target: the result is null whatever name is bound. Set likewise drops its
// value and returns false.
tressel::Object* PropertyReference::Get()
{
    MovraEngine::Debug::LogError(tressel::NewString(kPropertyAccessError));
    return nullptr;
}

bool PropertyReference::Set(tressel::Object*)
{
    MovraEngine::Debug::LogError(tressel::NewString(kPropertyAccessError));
    return false;
}

tressel::TypeObject* PropertyReference::GetPropertyTypeObject()
{
    return static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(GetPropertyType()));
}

bool PropertyReference::ConvertTypes(tressel::TypeObject* from, tressel::TypeObject* to)
{
    return Convert(tressel::ClassFromSystemType(from), tressel::ClassFromSystemType(to));
}

bool PropertyReference::ConvertValue(tressel::Object*& value, tressel::TypeObject* to)
{
    return Convert(value, tressel::ClassFromSystemType(to));
}

bool PropertyReference::ConvertFrom(tressel::Object*& value, tressel::TypeObject* from, tressel::TypeObject* to)
{
    return Convert(value, tressel::ClassFromSystemType(from), tressel::ClassFromSystemType(to));
}

// Asks about the classes alone by passing a null value. The answer is true for equal classes and
// for any class to text, but false for text to int or float, since parsing needs a value.
bool PropertyReference::Convert(tressel::Class* from, tressel::Class* to)
{
    tressel::Object* none = nullptr;
    return Convert(none, from, to);
}

// A null value is taken to have the wanted class already, so it succeeds and stays null, even when
// text is wanted.
bool PropertyReference::Convert(tressel::Object*& value, tressel::Class* to)
{
    return Convert(value, value != nullptr ? value->klass : to, to);
}

// On failure value is left as it was. For a value that is not null, from has to be its real class,
// because the casts and Unbox below rely on it.
bool PropertyReference::Convert(tressel::Object*& value, tressel::Class* from, tressel::Class* to)
{
    if (from == to)
        return true;
    // Comes before the null test because null has a text form of its own, kPropertyNullText.
    if (to == StringClass())
    {
        value = value != nullptr ? MovraEngine::ObjectToString(value) : tressel::NewString(kPropertyNullText);
        return true;
    }
    if (value == nullptr)
        return false;
    if (to == IntClass())
    {
        if (from == StringClass())
        {
            int32_t parsed = 0;
            if (!ParseInt32(tressel::StringToUtf8(static_cast<tressel::String*>(value)), parsed))
                return false;
            value = tressel::Box(IntClass(), &parsed);
            return true;
        }
        if (from == FloatClass())
        {
            const float f = *static_cast<float*>(tressel::Unbox(value));
            // nearbyint follows the current rounding mode, by default halves to even: 2.5 becomes
            // 2 and 3.5 becomes 4. The range test is written negated so that NaN, which fails both
            // comparisons, is refused too; casting it or a value out of range would be undefined.
            const float rounded = std::nearbyint(f);
            // Values an integer cannot hold do not convert.
            if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
                return false;
            int32_t converted = static_cast<int32_t>(rounded);
            value = tressel::Box(IntClass(), &converted);
            return true;
        }
        return false;
    }
    if (to == FloatClass())
    {
        // Only text is parsed into a float; a boxed int is refused.
        if (from != StringClass())
            return false;
        float parsed = 0.0f;
        if (!ParseFloat(tressel::StringToUtf8(static_cast<tressel::String*>(value)), parsed))
            return false;
        value = tressel::Box(FloatClass(), &parsed);
        return true;
    }
    return false;
}

// Runs one pass whatever update holds. The value 0 means just this once, so the behaviour then
// switches itself off; 1, 2 and 3 pick Update, LateUpdate or FixedUpdate for later passes.
void PropertyBinding::Start()
{
    UpdateTarget();
    if (update == 0)
        set_enabled(false);
}

void PropertyBinding::Update()
{
    if (update == 1)
        UpdateTarget();
}

void PropertyBinding::LateUpdate()
{
    if (update == 2)
        UpdateTarget();
}

void PropertyBinding::FixedUpdate()
{
    if (update == 3)
        UpdateTarget();
}

// direction 0 copies source to bindTarget, 1 copies back and 2 keeps both in step; any other value
// does nothing. The result of Set is not looked at.
void PropertyBinding::UpdateTarget()
{
    if (source == nullptr || bindTarget == nullptr || !source->IsValid() || !bindTarget->IsValid())
        return;
    if (direction == 0)
        bindTarget->Set(source->Get());
    else if (direction == 1)
        source->Set(bindTarget->Get());
    else if (direction == 2 && source->GetPropertyType() == bindTarget->GetPropertyType())
    {
        // The source is checked first and wins if both sides changed. With lastValue 5, source 6
        // and target 7, the target is set to 6; had the source stayed 5, it would be set to 7. A
        // null lastValue also sends the source across.
        tressel::Object* current = source->Get();
        if (lastValue == nullptr || !ValuesEqual(lastValue, current))
        {
            lastValue = current;
            bindTarget->Set(current);
        }
        else
        {
            current = bindTarget->Get();
            if (!ValuesEqual(lastValue, current))
            {
                // Updated along with the write, so that a source which takes the value does not
                // look changed on the next pass.
                lastValue = current;
                source->Set(current);
            }
        }
    }
}
// The call does nothing, but a reference to it makes the linker take this object file from a
// static library, and with it the two ClassDef objects that register the classes.
void detail::LinkPropertyBinding() {}
} // namespace XUI
