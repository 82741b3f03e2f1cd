// Script assets, the script manager and the scripts of game objects:
//   MovraManager assemblies=<assembly>,...
//   MovraScript name=N class=C [namespace=S] [assembly=A] [order=N]
//   gameobject ... components=MovraBehaviour,... script=<script asset>[,...] [fields=...] [fields2=...]
//              [trigger="<kind>:<game object>.<method>[:<mode>[=<value>]];..."]
// fields=<field>:<value>;... sets the serialised fields of the first script instance, fields2=,
// fields3=, ... those of the later ones. A reference field takes @<game object> (an earlier one of
// this file), @<game object>/<class> (its component of that native or script class) or
// asset:<object name> (a named object of the description); a list of serializable class items
// takes list:<file> (see SetScriptListField), an array of references the references separated by
// commas (@A,@B/<class>,asset:<name>), a list of whole numbers N,N,..., a nested
// serializable object object:<file>:<list field> (see SetScriptObjectField). An event trigger
// script takes one trigger entry per item, answering that event kind (enter, exit, down, up,
// click, drag, drop, scroll, updateselected, select, deselect, move, initdrag, begindrag,
// enddrag, submit, cancel) with a stored call to the method of the named earlier game object's
// script; the mode is event (the default: the event's data), none, int, float, string or bool
// with its value.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ScriptSerialization/ScriptLayoutHash.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/PathUtilities.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/UI/EventSystems/EventTrigger.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
// A script asset names its class by class, namespace and assembly.
bool InitScript(MovraScript& script, const std::map<std::string, std::string>& fields, int lineNumber)
{
    // Yields an empty string for a key that is absent, so a missing field and an empty one are
    // treated alike below.
    auto value = [&](const char* key) { auto found = fields.find(key); return found == fields.end() ? std::string() : found->second; };
    if (value("class").empty())
        return Fail(lineNumber, "MovraScript needs class=<class name>");
    script.Init("", value("class"), value("namespace"), value("assembly"), false);
    script.RebuildFromNames();
    // order=N: the script's execution order (its behaviours update after those of lower orders).
    if (const std::string order = value("order"); !order.empty())
    {
        // strtol leaves end at the first character it did not use: at the start when there are no
        // digits, at the "x" for "12x". Both are refused. A number too large for long comes back
        // as the limit of long, which the range test rejects too.
        char* end = nullptr;
        const long parsed = std::strtol(order.c_str(), &end, 10);
        if (end == order.c_str() || *end != '\0' || parsed < -32768 || parsed > 32767)
            return Fail(lineNumber, "MovraScript order must be a whole number from -32768 to 32767");
        script.SetExecutionOrder(static_cast<int32_t>(parsed));
    }
    // Names that lead to no class are caught here, before the layout hash is computed from that
    // class.
    if (script.GetClass() == nullptr)
        return Fail(lineNumber, "no script class " + script.GetFullClassName() + " in " + value("assembly"));
    // Bundles made from this file record the layout, so a player with another layout of the
    // class refuses them.
    script.SetPropertiesHash(ComputeScriptLayoutHash(script.GetClass()));
    return true;
}

namespace
{
// The object a reference field's text names: @<game object>[/<class>] or asset:<name>.
Object* FindReferencedObject(Builder& builder, const std::map<std::string, GameObject*>& gameObjects,
                             const std::string& text)
{
    // rfind with position 0 only matches at the start of the text, so it works as a prefix test; 6
    // is the length of "asset:".
    if (text.rfind("asset:", 0) == 0)
    {
        auto found = builder.byName.find(text.substr(6));
        return found == builder.byName.end() ? nullptr : found->second;
    }
    if (text.empty() || text[0] != '@')
        return nullptr;
    // For "@Panel/Button" the slash is at 6, so 5 characters from position 1 give the game object
    // "Panel", and the rest after the slash gives the class "Button". Without a slash, everything
    // after the @ is the game object's name.
    const size_t slash = text.find('/');
    auto owner = gameObjects.find(text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    if (owner == gameObjects.end())
        return nullptr;
    if (slash == std::string::npos)
        return owner->second;
    const std::string className = text.substr(slash + 1);
    // The first matching component in component order wins, so a second one of the same class
    // cannot be reached by this notation. A script component is compared by its script class only,
    // never by its native class name, and one without an instance matches nothing.
    for (int i = 0; i < owner->second->GetComponentCount(); ++i)
    {
        Component* component = owner->second->GetComponentAtIndex(i);
        if (component == nullptr)
            continue;
        MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(component);
        if ((behaviour != nullptr && behaviour->GetInstance() != nullptr &&
             className == ScriptApi::ClassName(behaviour->GetScriptClass())) ||
            (behaviour == nullptr && className == component->GetClassName()))
            return component;
    }
    return nullptr;
}

// A reference field naming an asset that a later line of the description makes: set once
// the whole description is read.
struct PendingScriptReference
{
    // The object that holds the field. It can be a list item or a nested object as well as the
    // script instance of a behaviour, because SetScriptField queues entries for all of them.
    ScriptingObjectPtr instance;
    ScriptingFieldPtr field;
    std::string name;
    // The whole text with its "asset:" prefix, kept for the messages; the prefix is cut off when
    // the name is looked up.
    std::string text;
    // The line the field stood on, so that a failure found at the end still points to its origin.
    int lineNumber;
};
// The one queue shared by SetScriptField, which adds to it, and the closing step, which works it
// off. As a local static it is created on first use.
std::vector<PendingScriptReference>& PendingScriptReferences()
{
    static std::vector<PendingScriptReference> pending;
    return pending;
}

// Stores a native object in a reference field by way of its scripting wrapper. The wrapper's class
// must be the field's class or derive from it; this check is what keeps the raw write below from
// putting an object of the wrong type into the field. A missing wrapper counts as a mismatch.
bool StoreScriptReference(Object* object, ScriptingObjectPtr instance, ScriptingFieldPtr field,
                          const std::string& name, const std::string& text, int lineNumber)
{
    ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
    ScriptingClassPtr wanted = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
    if (wrapper == nullptr || wanted == nullptr || !ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), wanted))
        return Fail(lineNumber, "field " + name + " cannot hold \"" + text + "\"");
    *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field)) =
        wrapper;
    return true;
}

// Runs as the closing step "scripts", when objects made by later lines are in byName as well. The
// first name that is still unknown, or whose object does not fit its field, ends the step with a
// failure.
bool ResolvePendingScriptReferences(Builder& builder)
{
    for (const PendingScriptReference& entry : PendingScriptReferences())
    {
        // Cutting 6 characters needs no test here, because SetScriptField queues nothing but texts
        // that begin with "asset:".
        auto found = builder.byName.find(entry.text.substr(6));
        if (found == builder.byName.end())
            return Fail(entry.lineNumber, "field " + entry.name + " names nothing known: \"" + entry.text + "\"");
        if (!StoreScriptReference(found->second, entry.instance, entry.field, entry.name, entry.text,
                                  entry.lineNumber))
            return false;
    }
    // Emptied after success so that the entries are not applied again by another run of this step.
    PendingScriptReferences().clear();
    return true;
}

// Declared ahead because the calls are mutual: SetScriptField hands lists and nested objects to
// the functions below, and these set each field of an item through SetScriptField again. Items can
// therefore contain lists and objects of their own.
bool SetScriptField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects,
                    ScriptingObjectPtr instance, const std::string& name, const std::string& text, int lineNumber);

// The list field at `address` made of the items the lines describe, one item a line as
// <field>:<value>;... (`source` names where the lines come from in messages).
bool FillScriptList(Builder& builder, const std::map<std::string, GameObject*>& gameObjects, uint8_t* address,
                    ScriptingFieldPtr field, const std::string& name, const std::vector<std::string>& lines,
                    const std::string& source, int lineNumber)
{
    ScriptingClassPtr listClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
    // The item class is the list's generic argument. Value types are refused because the array
    // built below holds object references, and classes not marked serializable are refused as
    // well.
    ScriptingClassPtr itemClass = listClass != nullptr ? listClass->genericArgument : nullptr;
    if (listClass == nullptr || itemClass == nullptr || itemClass->valueType ||
        (ScriptApi::ClassFlags(itemClass) & tressel::kTypeSerializable) == 0)
        return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
    // The items go straight into the managed array, where the collector sees them.
    auto* array = static_cast<tressel::ArrayOf<ScriptingObjectPtr>*>(
        ScriptApi::NewArray(itemClass, static_cast<int>(lines.size())));
    // One item is made for each line, so the number of lines fixes the array's length in advance
    // and i stays within it.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        ScriptingObjectPtr item = ScriptApi::NewObject(itemClass);
        // The item is placed before its fields are set, because setting a string, array or nested
        // object allocates further managed objects while the item is still being filled.
        array->Items()[i] = item;
        for (const std::string& entry : SplitString(lines[i].data(), lines[i].size(), ';'))
        {
            // Only the first colon separates name from value, so the value may contain more of
            // them: "icon:asset:Coin" sets the field "icon" to "asset:Coin".
            const size_t colon = entry.find(':');
            if (colon == std::string::npos)
                return Fail(lineNumber, source + ": expected <field>:<value>, found " + entry);
            if (!SetScriptField(builder, gameObjects, item, entry.substr(0, colon), entry.substr(colon + 1),
                                lineNumber))
                return false;
        }
    }
    auto* list = reinterpret_cast<tressel::List<ScriptingObjectPtr>*>(ScriptApi::NewObject(listClass));
    // The list is built by hand from its array and its count. Both come from the number of lines,
    // so the array has no spare places, and the finished list replaces whatever the field held
    // instead of adding to it.
    list->items = array;
    list->size = static_cast<int32_t>(lines.size());
    *reinterpret_cast<ScriptingObjectPtr*>(address) = reinterpret_cast<ScriptingObjectPtr>(list);
    return true;
}


// list:<file>: a list of serializable class items read from a file of the record folder
// (written by a tool beside its records), one item a line as <field>:<value>;...
bool SetScriptListField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects, uint8_t* address,
                        ScriptingFieldPtr field, const std::string& name, const std::string& text, int lineNumber)
{
    // SetScriptField sends every generic field here that is not a list of whole numbers, whatever
    // its text looks like, so the prefix has to be tested before its 5 characters are cut off.
    if (text.rfind("list:", 0) != 0)
        return Fail(lineNumber, "field " + name + " needs list:<file>, not \"" + text + "\"");
    // Filled by ReadRecordLines and passed on as the source, so that a malformed item is reported
    // with the file it came from.
    std::string path;
    std::vector<std::string> lines;
    if (!ReadRecordLines(builder, text.substr(5), path, lines))
        return Fail(lineNumber, "cannot read the list " + path);
    return FillScriptList(builder, gameObjects, address, field, name, lines, path, lineNumber);
}

// Appends the numbers of a comma-separated text: "3,5,8" adds three. An empty text is not split at
// all and succeeds with nothing added. On a bad part it returns false with the earlier numbers
// already appended, so callers use the result only after success.
bool ParseWholeNumbers(const std::string& text, std::vector<int32_t>& numbers)
{
    if (!text.empty())
        for (const std::string& part : SplitString(text.data(), text.size(), ','))
        {
            int32_t number = 0;
            if (!ParseWholeNumber(part, number))
                return false;
            numbers.push_back(number);
        }
    return true;
}

// An array of whole numbers: N,N,... (empty for none).
bool SetScriptIntArrayField(uint8_t* address, ScriptingClassPtr itemClass, const std::string& name,
                            const std::string& text, int lineNumber)
{
    // Everything is parsed before the managed array is made, so a bad text leaves the field as it
    // was.
    std::vector<int32_t> numbers;
    if (!ParseWholeNumbers(text, numbers))
        return Fail(lineNumber, "field " + name + " needs whole numbers N,N,..., not \"" + text + "\"");
    // The array has exactly as many elements as there are numbers; an empty text gives the field
    // an array of length 0, not null.
    auto* array =
        static_cast<tressel::ArrayOf<int32_t>*>(ScriptApi::NewArray(itemClass, static_cast<int>(numbers.size())));
    for (size_t i = 0; i < numbers.size(); ++i)
        array->Items()[i] = numbers[i];
    *reinterpret_cast<ScriptingObjectPtr*>(address) = reinterpret_cast<ScriptingObjectPtr>(array);
    return true;
}

// A list of whole numbers: N,N,... (empty for none).
bool SetScriptIntListField(uint8_t* address, ScriptingFieldPtr field, const std::string& name, const std::string& text,
                           int lineNumber)
{
    // Used without a null test: SetScriptField calls this only after finding that the field's type
    // has a list class whose generic argument is a 32-bit whole number.
    ScriptingClassPtr listClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
    std::vector<int32_t> numbers;
    if (!ParseWholeNumbers(text, numbers))
        return Fail(lineNumber, "field " + name + " needs whole numbers N,N,..., not \"" + text + "\"");
    auto* array = static_cast<tressel::ArrayOf<int32_t>*>(
        ScriptApi::NewArray(listClass->genericArgument, static_cast<int>(numbers.size())));
    for (size_t i = 0; i < numbers.size(); ++i)
        array->Items()[i] = numbers[i];
    auto* list = reinterpret_cast<tressel::List<int32_t>*>(ScriptApi::NewObject(listClass));
    // The list takes over the array, and size must be the count of numbers, since a new list does
    // not know how many elements of the array are in use.
    list->items = array;
    list->size = static_cast<int32_t>(numbers.size());
    *reinterpret_cast<ScriptingObjectPtr*>(address) = reinterpret_cast<ScriptingObjectPtr>(list);
    return true;
}

// object:<file>:<list field>: a nested serializable object read from a file of the record folder
// (a tool's output): the first line sets the object's own fields as <field>:<value>;..., every
// further line is one item of its list field. The object the constructor made is filled in place.
bool SetScriptObjectField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects, uint8_t* address,
                          ScriptingFieldPtr field, const std::string& name, const std::string& text, int lineNumber)
{
    ScriptingClassPtr klass = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
    // Checked before the file is read, because the object may have to be created from this class
    // and its list field is looked up in it.
    if (klass == nullptr || klass->valueType || (ScriptApi::ClassFlags(klass) & tressel::kTypeSerializable) == 0)
        return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
    // The caller has already matched the prefix; 7 is the length of "object:".
    const std::string spec = text.substr(7);
    // The last colon divides file from list field, so the file part may contain colons itself. For
    // "object:menu.txt:items" the remaining text is "menu.txt:items", the colon is at 8, and the
    // parts are "menu.txt" and "items". A colon at either end would leave one part empty and is
    // refused.
    const size_t colon = spec.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == spec.size())
        return Fail(lineNumber, "field " + name + " needs object:<file>:<list field>, not \"" + text + "\"");
    std::string path;
    std::vector<std::string> lines;
    // An empty file is refused here because lines[0] is read below. A file of one line is accepted
    // and gives a list without items.
    if (!ReadRecordLines(builder, spec.substr(0, colon), path, lines) || lines.empty())
        return Fail(lineNumber, "cannot read the object " + path);
    // A reference to the pointer inside the owning object, so an object created here is in the
    // field at once. An existing object is kept, and fields the file does not name retain their
    // values.
    auto*& object = *reinterpret_cast<ScriptingObjectPtr*>(address);
    if (object == nullptr)
        object = ScriptApi::NewObject(klass);
    for (const std::string& entry : SplitString(lines[0].data(), lines[0].size(), ';'))
    {
        const size_t at = entry.find(':');
        if (at == std::string::npos)
            return Fail(lineNumber, path + ": expected <field>:<value>, found " + entry);
        // The object's own fields follow the same rules as those of a script, including references
        // that wait for the closing step.
        if (!SetScriptField(builder, gameObjects, object, entry.substr(0, at), entry.substr(at + 1), lineNumber))
            return false;
    }
    const std::string listName = spec.substr(colon + 1);
    ScriptingFieldPtr listField = ScriptApi::FieldByName(klass, listName.c_str());
    // The field must be of a generic type before FillScriptList takes its generic argument as the
    // item class.
    if (listField == nullptr || ScriptApi::TypeCode(ScriptApi::FieldType(listField)) != tressel::kTypeCodeGenericInst)
        return Fail(lineNumber, "the object of field " + name + " has no list field " + listName);
    // The first line has been used for the object's own fields; of a file with four lines, three
    // are left as items.
    lines.erase(lines.begin());
    // The address is counted from the nested object, to which the list field belongs, not from the
    // script instance. The joined name, such as "menu.items", tells in messages which list is
    // meant.
    return FillScriptList(builder, gameObjects, reinterpret_cast<uint8_t*>(object) + ScriptApi::FieldOffset(listField),
                          listField, name + "." + listName, lines, path, lineNumber);
}

// An array of references: the items as a reference field takes them (@<game object>[/<class>]
// or asset:<name>, named by earlier lines), separated by commas; empty for none.
bool SetScriptReferenceArrayField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects,
                                  uint8_t* address, ScriptingFieldPtr field, const std::string& name,
                                  const std::string& text, int lineNumber)
{
    // For an array field this is the class of its elements, against which each wrapper is checked
    // below.
    ScriptingClassPtr itemClass = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
    if (itemClass == nullptr || itemClass->valueType)
        return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
    // An empty text means an array of length 0. It is handled apart from splitting so that no
    // empty item has to be looked up.
    const std::vector<std::string> items =
        text.empty() ? std::vector<std::string>() : SplitString(text.data(), text.size(), ',');
    // The items go straight into the managed array, where the collector sees them.
    auto* array = static_cast<tressel::ArrayOf<ScriptingObjectPtr>*>(
        ScriptApi::NewArray(itemClass, static_cast<int>(items.size())));
    for (size_t i = 0; i < items.size(); ++i)
    {
        // The lookup happens at once and nothing is queued, so an "asset:" name made by a later
        // line fails here, whereas a single reference field would wait for it.
        Object* object = FindReferencedObject(builder, gameObjects, items[i]);
        if (object == nullptr)
            return Fail(lineNumber, "field " + name + " names nothing known: \"" + items[i] + "\"");
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        // Each element needs the check that StoreScriptReference makes for a single field, because
        // it is written to the array directly.
        if (wrapper == nullptr || !ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), itemClass))
            return Fail(lineNumber, "field " + name + " cannot hold \"" + items[i] + "\"");
        array->Items()[i] = wrapper;
    }
    *reinterpret_cast<ScriptingObjectPtr*>(address) = reinterpret_cast<ScriptingObjectPtr>(array);
    return true;
}

// Sets one serialised field of a script instance from its text.
bool SetScriptField(Builder& builder, const std::map<std::string, GameObject*>& gameObjects,
                    ScriptingObjectPtr instance, const std::string& name, const std::string& text, int lineNumber)
{
    // Fields of the script's base classes count too.
    ScriptingFieldPtr field = nullptr;
    // The search goes from the instance's own class up through its parents and stops at the first
    // hit, so a field of a derived class hides one of the same name in a base class.
    for (ScriptingClassPtr klass = ScriptApi::ObjectClass(instance); klass != nullptr && field == nullptr;
         klass = ScriptApi::ClassParent(klass))
        field = ScriptApi::FieldByName(klass, name.c_str());
    if (field == nullptr)
        return Fail(lineNumber, "the script has no field " + name);
    // The cases below write raw memory at this address. The type code selects the case, so that
    // what is written has the size and kind the field was declared with.
    uint8_t* address = reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field);
    switch (ScriptApi::TypeCode(ScriptApi::FieldType(field)))
    {
    case tressel::kTypeCodeR4:
    {
        float number = 0.0f;
        // Parsed into a local variable first, so the field keeps its value when the text is
        // refused.
        if (!ParseReal(text, number))
            return Fail(lineNumber, "field " + name + " needs a number, not \"" + text + "\"");
        *reinterpret_cast<float*>(address) = number;
        return true;
    }
    case tressel::kTypeCodeI4:
    {
        int32_t number = 0;
        if (!ParseWholeNumber(text, number))
            return Fail(lineNumber, "field " + name + " needs a whole number, not \"" + text + "\"");
        *reinterpret_cast<int32_t*>(address) = number;
        return true;
    }
    // The texts "1" and "true" store true, exactly as spelled here; every other text stores false
    // and is not reported.
    case tressel::kTypeCodeBoolean:
        *reinterpret_cast<bool*>(address) = text == "1" || text == "true";
        return true;
    // The text is taken as it stands, colons included. It cannot contain a semicolon, because the
    // callers have already split their input there.
    case tressel::kTypeCodeString:
        *reinterpret_cast<ScriptingStringPtr*>(address) = ScriptApi::NewString(text.c_str());
        return true;
    case tressel::kTypeCodeValueType:
    {
        // Enumerations take their whole number; vectors, colours and rectangles their
        // comma-separated components.
        ScriptingClassPtr klass = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
        // An enumeration arrives as a value type too, so it must be told apart before the class
        // name is looked up in the table of float structures.
        if (klass != nullptr && klass->enumType)
        {
            int32_t number = 0;
            if (!ParseWholeNumber(text, number))
                return Fail(lineNumber, "field " + name + " needs a whole number, not \"" + text + "\"");
            *reinterpret_cast<int32_t*>(address) = number;
            return true;
        }
        // Each of these structures is written as a run of consecutive floats, and the number is
        // how many it has. A value type whose class name is not in this table is refused.
        static const std::map<std::string, size_t> s_FloatCounts = {
            {"Vector2", 2}, {"Vector3", 3}, {"Vector4", 4}, {"Color", 4}, {"Rect", 4}};
        auto count = klass != nullptr ? s_FloatCounts.find(ScriptApi::ClassName(klass)) : s_FloatCounts.end();
        if (count == s_FloatCounts.end())
            return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
        const std::vector<std::string> parts = SplitString(text.data(), text.size(), ',');
        // The count must match before anything is written, because the loop below writes one float
        // for each part. "1,0.5,0" fits a Vector3; for a Vector2 it would run past the end of the
        // field.
        if (parts.size() != count->second)
            return Fail(lineNumber, "field " + name + " needs " + std::to_string(count->second) + " numbers");
        float* target = reinterpret_cast<float*>(address);
        for (size_t i = 0; i < parts.size(); ++i)
            if (!ParseReal(parts[i], target[i]))
                return Fail(lineNumber, "field " + name + " needs numbers, not \"" + text + "\"");
        return true;
    }
    case tressel::kTypeCodeClass:
    {
        // Tested before the reference lookup, which does not know this notation and would find
        // nothing.
        if (text.rfind("object:", 0) == 0)
            return SetScriptObjectField(builder, gameObjects, address, field, name, text, lineNumber);
        Object* object = FindReferencedObject(builder, gameObjects, text);
        // Only "asset:" names may wait for later lines. A name with @ must be found now, since the
        // closing step looks in byName and does not have the map of game objects.
        if (object == nullptr && text.rfind("asset:", 0) == 0)
        {
            // The field stays unset until the closing step. Returning true only says that the text
            // was accepted; an unknown name is reported then, with this line number.
            PendingScriptReferences().push_back({instance, field, name, text, lineNumber});
            return true;
        }
        if (object == nullptr)
            return Fail(lineNumber, "field " + name + " names nothing known: \"" + text + "\"");
        return StoreScriptReference(object, instance, field, name, text, lineNumber);
    }
    case tressel::kTypeCodeSzArray:
    {
        ScriptingClassPtr itemClass = ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field));
        // Arrays of 32-bit whole numbers have their own form; all other arrays are taken as
        // references, where item classes that are value types are refused.
        if (itemClass != nullptr && itemClass->typeCode == tressel::kTypeCodeI4)
            return SetScriptIntArrayField(address, itemClass, name, text, lineNumber);
        return SetScriptReferenceArrayField(builder, gameObjects, address, field, name, text, lineNumber);
    }
    case tressel::kTypeCodeGenericInst:
    {
        ScriptingClassPtr listClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
        // Told apart by the generic argument: a list of 32-bit whole numbers is written in the
        // line itself, while any other generic type needs a file of items.
        if (listClass != nullptr && listClass->genericArgument != nullptr &&
            listClass->genericArgument->typeCode == tressel::kTypeCodeI4)
            return SetScriptIntListField(address, field, name, text, lineNumber);
        return SetScriptListField(builder, gameObjects, address, field, name, text, lineNumber);
    }
    default:
        return Fail(lineNumber, "field " + name + " has a type the builder cannot set");
    }
}

// script=<script asset name>[,...] and fields=, fields2=, ... of a game object's script behaviours.
bool ApplyScript(Builder& builder, GameObject& gameObject, const std::map<std::string, std::string>& fields,
                 const std::map<std::string, GameObject*>& gameObjects, int lineNumber)
{
    // Without script= there is nothing to do, and the line is accepted unless it has fields=,
    // which would have no instance to go to.
    auto script = fields.find("script");
    if (script == fields.end())
        return fields.count("fields") == 0 || Fail(lineNumber, "fields= needs script=");
    std::vector<MovraBehaviour*> behaviours;
    // Gathers the script components in component order and passes over native ones. The position
    // in this list, not in the game object, decides which script name and which fields text a
    // component gets.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(gameObject.GetComponentAtIndex(i)))
            behaviours.push_back(behaviour);
    const std::vector<std::string> scripts = SplitString(script->second.data(), script->second.size(), ',');
    if (behaviours.empty())
        return Fail(lineNumber, "script= needs a MovraBehaviour component");
    // Fewer scripts than behaviours are accepted; the behaviours left over are not touched here.
    if (scripts.size() > behaviours.size())
        return Fail(lineNumber, "script= names more scripts than the game object has MovraBehaviour components");
    for (size_t index = 0; index < scripts.size(); ++index)
    {
        auto asset = builder.byName.find(scripts[index]);
        // An object of another kind under that name becomes null through the cast and gets the
        // same message as a name that does not exist.
        MovraScript* scriptAsset = asset == builder.byName.end() ? nullptr : dynamic_cast<MovraScript*>(asset->second);
        if (scriptAsset == nullptr)
            return Fail(lineNumber, "unknown script asset " + scripts[index]);
        MovraBehaviour* behaviour = behaviours[index];
        // The script has to be set before the instance is fetched, because the fields below are
        // written into the instance of that script.
        behaviour->SetScript(scriptAsset->GetInstanceID());
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr)
            return Fail(lineNumber, "the script " + scripts[index] + " has no instance");
        // The first script reads "fields" without a number and the later ones count from 2: index
        // 1 reads "fields2" and index 2 reads "fields3". A script without such an entry keeps the
        // values its instance already has.
        auto values = fields.find(index == 0 ? std::string("fields") : "fields" + std::to_string(index + 1));
        if (values == fields.end())
            continue;
        for (const std::string& item : SplitString(values->second.data(), values->second.size(), ';'))
        {
            // Divided at the first colon, so "target:@Door/Collider" and "icon:asset:Coin" both
            // keep their full value.
            const size_t colon = item.find(':');
            if (colon == std::string::npos)
                return Fail(lineNumber, "expected <field>:<value>, found " + item);
            if (!SetScriptField(builder, gameObjects, instance, item.substr(0, colon), item.substr(colon + 1),
                                lineNumber))
                return false;
        }
    }
    return true;
}

// trigger="<kind>:<game object>.<method>[:<mode>[=<value>]];...": the entries of the event
// trigger script on this game object, in that order, each with one stored call.
bool ApplyTriggerEntries(GameObject& gameObject, const std::string& text,
                         const std::map<std::string, GameObject*>& gameObjects, int lineNumber)
{
    namespace UI = MovraEngine::UI;
    using MovraEngine::Events::StoredCall;
    using MovraEngine::Events::StoredCallMode;
    // The first script of the game object that passes the test.
    auto scriptOf = [](GameObject& owner, auto accepts) -> ScriptingObjectPtr
    {
        // Components are visited in order, and those without a script instance are skipped, so the
        // test is never called with null.
        for (int i = 0; i < owner.GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_cast<MovraBehaviour*>(owner.GetComponentAtIndex(i)))
                if (behaviour->GetInstance() != nullptr && accepts(behaviour->GetInstance()))
                    return behaviour->GetInstance();
        return nullptr;
    };
    // The test goes by the instance's class, so the trigger script may stand anywhere among the
    // components.
    auto isTrigger = [](ScriptingObjectPtr script) { return MovraEngine::AsInstance<UI::EventTrigger>(script) != nullptr; };
    auto* trigger = static_cast<UI::EventTrigger*>(scriptOf(gameObject, isTrigger));
    if (trigger == nullptr)
        return Fail(lineNumber, "trigger= needs an event trigger script");
    // The position in this table is converted to EventTriggerKind below, so the order must follow
    // that enumeration: "click" is at 4 and becomes the kind with the value 4.
    static const char* const kKinds[] = {"enter", "exit", "down", "up", "click", "drag", "drop", "scroll",
                                         "updateselected", "select", "deselect", "move", "initdrag",
                                         "begindrag", "enddrag", "submit", "cancel"};
    // Here too the position is the value, this time of StoredCallMode. "object" is refused further
    // down but has to keep its place, otherwise "int" would move from 3 to 2 and every later mode
    // would shift with it.
    static const char* const kModes[] = {"event", "none", "object", "int", "float", "string", "bool"};
    // A new list replaces the entries the trigger had, so afterwards it holds only those of this
    // text.
    trigger->delegates = tressel::NewList<UI::EventTriggerEntry*>();
    for (const std::string& item : SplitString(text.data(), text.size(), ';'))
    {
        // "click:Menu.Open:int=3" gives "click", "Menu.Open" and "int=3". Because every colon
        // separates, a string value with a colon in it makes a fourth part and is refused.
        const std::vector<std::string> parts = SplitString(item.data(), item.size(), ':');
        // The last dot divides game object from method, so the game object's name may contain
        // dots. The number of parts is tested first because parts[1] may not exist.
        const size_t dot = parts.size() >= 2 ? parts[1].rfind('.') : std::string::npos;
        if (parts.size() < 2 || parts.size() > 3 || dot == std::string::npos)
            return Fail(lineNumber,
                        "trigger entries are <kind>:<game object>.<method>[:<mode>[=<value>]], not " + item);
        const auto kind = std::find(std::begin(kKinds), std::end(kKinds), parts[0]);
        if (kind == std::end(kKinds))
            return Fail(lineNumber, "unknown trigger kind " + parts[0]);
        auto target = gameObjects.find(parts[1].substr(0, dot));
        const std::string method = parts[1].substr(dot + 1);
        // The target is the first script of that game object whose class has the method.
        ScriptingObjectPtr targetScript =
            target == gameObjects.end()
                ? nullptr
                : scriptOf(*target->second, [&](ScriptingObjectPtr script)
                           { return tressel::FindMethod(script->klass, method.c_str(), -1).method != nullptr; });
        // An unknown game object and a script without the method both end up here as null and
        // share one message.
        if (targetScript == nullptr)
            return Fail(lineNumber, "trigger target " + parts[1] + " is no method of an earlier game object's script");
        // The first = ends the mode, so "string=a=b" has the mode "string" and the value "a=b". An
        // entry with two parts has the mode "event" and an empty value.
        const std::string modeText = parts.size() == 3 ? parts[2].substr(0, parts[2].find('=')) : "event";
        const std::string value =
            parts.size() == 3 && parts[2].find('=') != std::string::npos ? parts[2].substr(parts[2].find('=') + 1) : "";
        const auto mode = std::find(std::begin(kModes), std::end(kModes), modeText);
        if (mode == std::end(kModes) || modeText == "object")
            return Fail(lineNumber, "unknown stored call mode " + modeText);
        UI::EventTriggerEntry* entry = UI::EventTriggerEntry::New();
        entry->eventID = static_cast<UI::EventTriggerKind>(kind - std::begin(kKinds));
        auto* call = static_cast<StoredCall*>(tressel::NewObject(tressel::ClassOf<StoredCall>()));
        // Comes before the switch, whose cases write through m_Arguments, a member that is not
        // assigned here.
        call->Construct();
        call->m_Target = static_cast<MovraEngine::Object*>(targetScript);
        call->m_MethodName = tressel::NewString(method.c_str());
        call->m_Mode = static_cast<StoredCallMode>(mode - std::begin(kModes));
        call->m_CallState = MovraEngine::Events::StoredCallState::On;
        bool valid = true;
        switch (call->m_Mode)
        {
        case StoredCallMode::IntArgument:
            valid = ParseWholeNumber(value, call->m_Arguments->m_IntArgument);
            break;
        case StoredCallMode::FloatArgument:
            valid = ParseReal(value, call->m_Arguments->m_FloatArgument);
            break;
        case StoredCallMode::StringArgument:
            call->m_Arguments->m_StringArgument = tressel::NewString(value.c_str());
            break;
        case StoredCallMode::BoolArgument:
            // Unlike a bool field of a script, the argument must be exactly 0 or 1; "true" is
            // refused.
            valid = value == "0" || value == "1";
            call->m_Arguments->m_BoolArgument = value == "1";
            break;
        // The modes "event" and "none" carry no value, so "click:Menu.Open:none=3" is an error
        // instead of a value silently dropped.
        default:
            valid = value.empty();
            break;
        }
        if (!valid)
            return Fail(lineNumber, "bad value for the " + modeText + " stored call: \"" + value + "\"");
        // The call and its entry are linked in only once the value has passed, and appending keeps
        // the entries in the order of the text.
        tressel::ListAdd(entry->callback->m_StoredCalls->m_Calls, call);
        tressel::ListAdd(trigger->delegates, entry);
    }
    return true;
}

FieldResult ApplyMovraManagerField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "assemblies")
        return Refuse(line.lineNumber, "unknown MovraManager field " + key);
    auto& manager = static_cast<MovraManager&>(line.object);
    manager.GetAssemblyNames() = SplitList(value);
    // Called after the assignment so that it runs with the new assembly names.
    manager.OnAfterLoad(0);
    return FieldResult::kApplied;
}

// The script's class fields are read together once the line is done (InitScript).
FieldResult CheckMovraScriptField(ObjectLine& line, const std::string& key, const std::string&)
{
    // Only the name of the field is judged here. InitScript looks up just the keys it needs and
    // would pass over a misspelt one without a word, so unknown keys have to be refused at this
    // point.
    if (key != "class" && key != "namespace" && key != "assembly" && key != "order")
        return Refuse(line.lineNumber, "unknown MovraScript field " + key);
    return FieldResult::kApplied;
}

// The initialiser registers everything this file handles, and the chain ends at the first
// registration that returns false. The script handler is registered ahead of the trigger handler
// of the same stage, which searches the game object for an instance of the event trigger script.
[[maybe_unused]] const bool s_ScriptsRegistered =
    RegisterObjectKind<MovraManager>(ApplyMovraManagerField) &&
    RegisterObjectKind<MovraScript>(CheckMovraScriptField,
                                    [](ObjectLine& line) {
                                        return InitScript(static_cast<MovraScript&>(line.object), line.fields,
                                                          line.lineNumber);
                                    }) &&
    RegisterGameObjectFields({"script", "fields"}, GameObjectStage::kAttaching,
                             [](GameObjectLine& line) {
                                 return ApplyScript(line.builder, line.gameObject, line.fields, line.gameObjects,
                                                    line.lineNumber);
                             }) &&
    RegisterGameObjectFields({"trigger"}, GameObjectStage::kAttaching,
                             [](GameObjectLine& line) {
                                 return ApplyTriggerEntries(line.gameObject, line.fields["trigger"], line.gameObjects,
                                                            line.lineNumber);
                             }) &&
    RegisterClosingStep("scripts", ResolvePendingScriptReferences);
} // namespace
} // namespace demodata
