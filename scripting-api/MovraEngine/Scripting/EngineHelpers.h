#pragma once
// The engine-image helpers native code calls by class and method name: the attribute
// queries of adding script components, stack traces and exception reports for the log,
// and the unhandled-exception catcher; with the engine image's attribute classes.
#include <cstdint>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace MovraEngine
{
// Only one component of the class (or of the topmost class carrying it) per game object.
struct SingleInstanceComponentAttribute : tressel::Attribute
{
};
// Components that adding the script adds first; any of the three may be null.
struct RequiredComponentsAttribute : tressel::Attribute
{
    tressel::TypeObject* m_Type0;
    tressel::TypeObject* m_Type1;
    tressel::TypeObject* m_Type2;
};
// The script also runs in edit mode.
struct EditModeScriptAttribute : tressel::Attribute
{
};
// Marks a member that ends in an internal call.
struct InternalCallMarkerAttribute : tressel::Attribute
{
};
// Names a type a member works with (the type is not kept).
struct TypeTagAttribute : tressel::Attribute
{
    void Construct(tressel::TypeObject*) {}
};
struct FieldTooltipAttribute : tressel::Attribute
{
    tressel::String* tooltip;
    void Construct(tressel::String* text) { tooltip = text; }
};
struct FieldSpacingAttribute : tressel::Attribute
{
    float height;
    void Construct(float value) { height = value; }
};
struct FieldRangeAttribute : tressel::Attribute
{
    float min;
    float max;
    void Construct(float low, float high)
    {
        min = low;
        max = high;
    }
};
struct FieldLinesAttribute : tressel::Attribute
{
    int32_t lines;
    void Construct(int32_t value) { lines = value; }
};
struct FieldLineRangeAttribute : tressel::Attribute
{
    int32_t minLines;
    int32_t maxLines;
    void Construct(int32_t low, int32_t high)
    {
        minLines = low;
        maxLines = high;
    }
};

// Declares a RequiredComponentsAttribute on a script class (from its ClassDef's describe
// function); each declaration is one attribute, in declaration order.
void DeclareRequiredComponents(tressel::Class* script, tressel::Class* first, tressel::Class* second = nullptr,
                               tressel::Class* third = nullptr);
// The RequiredComponentsAttribute instances declared on the class itself, in order.
tressel::ArrayOf<RequiredComponentsAttribute*>* GetRequiredComponentsAttributes(tressel::Class* klass);

struct ComponentMenuPathAttribute;
// Declares the menu label and order under which a component class is offered (from its
// ClassDef's describe function); a second declaration replaces the first.
void DeclareComponentMenu(tressel::Class* script, const char* path, int32_t order = 0);
// The class's own menu attribute, made by its constructor; null when it declares none.
ComponentMenuPathAttribute* GetComponentMenuAttribute(tressel::Class* klass);
// Declares the tooltip the editor shows for a serialized field.
void DeclareFieldTooltip(tressel::Field* field, const char* text);
// The field's tooltip attribute, made by its constructor; null when it declares none.
FieldTooltipAttribute* GetFieldTooltipAttribute(const tressel::Field* field);

// Attributes with values on a class or one of its fields (a null field: the class itself),
// declared from the class's describe function: the member then carries the attribute's class,
// and each query makes a new instance by the attribute's constructor with the declared values.
void DeclareAttribute(tressel::Class* owner, tressel::Field* field, tressel::Class* attribute,
                      std::function<tressel::Object*()> make);
// A new instance of the declared attribute of that class; null when none was declared.
tressel::Object* NewDeclaredAttribute(tressel::Class* owner, const tressel::Field* field, tressel::Class* attribute);

// Attributes with values on a method or property of a class, named as registered: a method by
// its name (every overload of it) or by its name and parameter types ("Play()",
// "Move(System.Int32,System.Single)": that overload only), a property by its own name (its get_
// and set_ methods).
// Declared from the class's describe function, after the member's methods: they then carry the
// attribute's class, and each query makes a new instance with the declared values. A member the
// class does not register is reported and declares nothing.
void DeclareMemberAttribute(tressel::Class* owner, const char* member, tressel::Class* attribute,
                            std::function<tressel::Object*()> make);
// A new instance of the attribute declared on the member (a property also answers under its
// get_ and set_ names; a member the class inherits answers with the base's declaration); null
// when none was declared.
tressel::Object* NewDeclaredMemberAttribute(tressel::Class* owner, const char* member, tressel::Class* attribute);
// Marks a member kept for older callers (a null member: the class itself) with the text naming
// what replaces it.
void DeclareObsolete(tressel::Class* owner, const char* member, const char* text, bool isError = false);
// The member's (or, for a null member, the class's) obsolete attribute, made by its constructor;
// null when none was declared.
tressel::ObsoleteAttribute* GetObsoleteAttribute(tressel::Class* owner, const char* member);

namespace detail
{
// Texts are kept as bytes and become strings when an instance is made.
inline std::string HeldArgument(const char* text) { return text ? text : ""; }
template <class V> V HeldArgument(V value) { return value; }
inline tressel::String* PassedArgument(const std::string& text) { return tressel::NewString(text.c_str()); }
template <class V> V PassedArgument(V value) { return value; }
} // namespace detail

template <class A, class... Args>
void DeclareAttributeWith(tressel::Class* owner, tressel::Field* field, Args... arguments)
{
    DeclareAttribute(owner, field, tressel::ClassOf<A>(),
                     [held = std::make_tuple(detail::HeldArgument(arguments)...)]() -> tressel::Object* {
                         auto* made = static_cast<A*>(tressel::NewObject(tressel::ClassOf<A>()));
                         std::apply([made](const auto&... values) { made->Construct(detail::PassedArgument(values)...); },
                                    held);
                         return made;
                     });
}

struct AttributeHelperEngine : tressel::Object
{
    static tressel::TypeObject* GetParentTypeDisallowingMultipleInclusion(tressel::TypeObject* type);
    static tressel::ArrayOf<tressel::TypeObject*>* GetRequiredComponents(tressel::TypeObject* type);
    static bool CheckIsEditorScript(tressel::TypeObject* type);
};

struct StackTraceUtility : tressel::Object
{
    static tressel::String* s_ProjectFolder;

    static void StaticConstruct();
    static void SetProjectFolder(tressel::String* folder);
    static tressel::String* ExtractStackTrace();
    static bool IsSystemFrameLine(tressel::Object* line);
    static tressel::String* ExtractStringFromException(tressel::Object* exception);
    static void ExtractStringFromExceptionInternal(tressel::Object* exception, tressel::String*& message,
                                                   tressel::String*& stackTrace);
    static tressel::String* PostprocessStacktrace(tressel::String* trace, bool stripEngineInternalInformation);
    // The frames captured (innermost first), one line each.
    static std::string FormatCapturedStack(const std::vector<tressel::StackFrame>& frames);
};

struct UnhandledExceptionHandler : tressel::Object
{
    static void RegisterUECatcher();
    static void HandleUnhandledException(tressel::Object* sender, tressel::Object* arguments);
    static void PrintException(tressel::String* title, tressel::Exception* exception);
    static void NativeUnhandledExceptionHandler();
};
} // namespace MovraEngine
