// The library's fixed messages and errors of the indexed set and the object pool.
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/Core/ObjectPool.h"
#include "scripting-api/UI/Core/UniqueIndexedList.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
// Adds nothing to its base; it gives the ClassDef below a type to register, which ClassOf then
// finds when the error is raised.
struct NotImplementedException : tressel::SystemException
{
};
tressel::ClassDef<NotImplementedException, tressel::SystemException> s_NotImplemented(kUIImageName, "System",
                                                                                     "NotImplementedException");
} // namespace

namespace detail
{
void RaiseInsertNotSupported()
{
    tressel::RaiseException("System", "NotSupportedException",
                            "Insert at a position is not supported: this list keeps no order of its own.");
}

// Raised through the class registered above, whereas the other two errors are raised by namespace
// and name.
void RaiseEnumerationNotImplemented()
{
    tressel::RaiseExceptionOfClass(tressel::ClassOf<NotImplementedException>(),
                                   "This list has no enumerator; iterate by index.");
}

void RaiseIndexOutOfRange()
{
    tressel::RaiseException("System", "ArgumentOutOfRangeException",
                            "Index was out of range. Must be non-negative and less than the size of the collection.");
}

// Logs and returns where its neighbours raise, so the caller carries on and has to refuse the
// second release itself.
void LogAlreadyReleased()
{
    Debug::LogError(tressel::NewString(
        "Trying to release an object to the pool that has already been released to the pool."));
}

// Empty, but a call to it keeps this object file, and so the exception's registration, in the
// link.
void LinkCoreSupport() {}
} // namespace detail
} // namespace MovraEngine::UI
