#include "Runtime/ScriptingBindings/Input/ScriptMessageDelivery.h"

#include "Runtime/Input/SendMessageQueue.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/tressel/Registration.h"

namespace
{
ScriptingObjectPtr ManagedArgument(const ScriptMessageValue& value)
{
    switch (value.type)
    {
    case ScriptMessageValue::kInt:
    {
        const int32_t number = value.intValue;
        return tressel::Box(tressel::ClassOf<int32_t>(), &number);
    }
    case ScriptMessageValue::kFloat:
    {
        const float number = value.floatValue;
        return tressel::Box(tressel::ClassOf<float>(), &number);
    }
    case ScriptMessageValue::kString:
        return ScriptApi::NewStringWithLength(value.text.c_str(), value.text.GetLength());
    case ScriptMessageValue::kArray:
    {
        // One object slot per element, each element made the way a whole argument is.
        const int32_t count = value.elements.GetCount();
        ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<tressel::Object>(), count);
        for (int32_t i = 0; i < count; ++i)
            ScriptApi::SetArrayElementRef(array, i, ManagedArgument(value.elements[i]));
        return array;
    }
    default:
        return nullptr;
    }
}

bool SendQueuedMessage(Movra::GameObject& target, const char* methodName, const ScriptMessage& message)
{
    return SendMessageToGameObject(target, methodName, ManagedArgument(message.argument));
}
} // namespace

void InstallScriptMessageDelivery()
{
    SetSendMessageToGameObject(&SendQueuedMessage);
}
