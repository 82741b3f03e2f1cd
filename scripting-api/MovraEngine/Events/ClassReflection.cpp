/*
 * Finds classes and methods by name for the engine events and decides whether arguments fit
 * parameters. Type names are cut down to a type and a simple assembly name before the class
 * library is asked. Method lookup goes through one class's own methods and tests each parameter
 * with ParameterAccepts; climbing to parent classes is left to the caller.
 */
#include "scripting-api/MovraEngine/Events/ClassReflection.h"

#include "platform/tressel/CoreLibrary.h"

namespace MovraEngine::Reflection
{
namespace
{
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}
} // namespace

tressel::Class* GetTypeNoThrow(const std::string& assemblyQualifiedName)
{
    // For "Game.Door, Main, Version=1.0" the type name is "Game.Door", the assembly "Main" and the
    // query "Game.Door, Main". With no comma, find gives npos, substr takes the whole text and the
    // query is the type name alone.
    const size_t comma = assemblyQualifiedName.find(',');
    const std::string typeName = Trim(assemblyQualifiedName.substr(0, comma));
    if (typeName.empty())
        return nullptr;
    std::string query = typeName;
    if (comma != std::string::npos)
    {
        // The simple assembly name; version, culture and key token are not compared.
        const size_t next = assemblyQualifiedName.find(',', comma + 1);
        const std::string assembly = Trim(assemblyQualifiedName.substr(comma + 1, next == std::string::npos
                                                                                       ? std::string::npos
                                                                                       : next - comma - 1));
        if (assembly.empty())
            return nullptr;
        query += ", " + assembly;
    }
    try
    {
        return tressel::FindClassByTypeName(query.c_str());
    }
    catch (const tressel::ManagedException&)
    {
        return nullptr;
    }
}

bool ParameterAccepts(const tressel::Class* parameter, const tressel::Class* argument)
{
    if (parameter == nullptr || argument == nullptr)
        return false;
    // The System.Object test accepts value types too, so an int32 argument fits an Object
    // parameter here. A caller that needs the two kept apart must check with IsPrimitive.
    return parameter == argument || parameter == tressel::ClassOf<tressel::Object>() ||
           tressel::IsSubclassOf(argument, parameter);
}

tressel::Method* FindDeclaredInstanceMethod(tressel::Class* klass, const std::string& name,
                                            const std::vector<tressel::Class*>& argumentTypes)
{
    if (klass == nullptr)
        return nullptr;
    // The first fit in declaration order wins, not the closest one: with Set(Object) declared
    // before Set(String), a String argument finds Set(Object). The result points into
    // klass->methods, so it holds only while that container keeps its elements in place.
    for (tressel::Method& method : klass->methods)
    {
        if (method.name != name || method.genericDefinition || (method.flags & tressel::kMethodStatic) != 0)
            continue;
        if (method.params.size() != argumentTypes.size())
            continue;
        bool accepts = true;
        for (size_t i = 0; accepts && i < argumentTypes.size(); ++i)
        {
            const tressel::Type* type = method.params[i];
            accepts = type != nullptr && !type->byRef && ParameterAccepts(type->klass, argumentTypes[i]);
        }
        if (accepts)
            return &method;
    }
    return nullptr;
}

bool IsPrimitive(const tressel::Class* klass)
{
    // Enums are turned away before the type code is looked at, so an enum never counts as the
    // integer it is stored as.
    if (klass == nullptr || !klass->valueType || klass->enumType)
        return false;
    switch (klass->typeCode)
    {
    case tressel::kTypeCodeBoolean:
    case tressel::kTypeCodeChar:
    case tressel::kTypeCodeI1:
    case tressel::kTypeCodeU1:
    case tressel::kTypeCodeI2:
    case tressel::kTypeCodeU2:
    case tressel::kTypeCodeI4:
    case tressel::kTypeCodeU4:
    case tressel::kTypeCodeI8:
    case tressel::kTypeCodeU8:
    case tressel::kTypeCodeR4:
    case tressel::kTypeCodeR8:
    case tressel::kTypeCodeI:
    case tressel::kTypeCodeU:
        return true;
    default:
        return false;
    }
}

tressel::Method* BaseVirtual(tressel::Class* owner, const char* name, int parameterCount)
{
    // The search stays in `owner` itself, so the name must be declared there and not inherited.
    return tressel::FindMethod(owner, name, parameterCount, tressel::kFindInstanceOnly | tressel::kFindThisClassOnly)
        .method;
}
} // namespace MovraEngine::Reflection
