/*
 * Registers the buffer class and implements its release. Explicit disposal and the finaliser both
 * run through Dispose(bool), where m_Ptr decides whether there is still something to free.
 */
#include "scripting-api/MovraEngine/Rendering/ComputeBuffer.h"

#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"

namespace MovraEngine
{
namespace
{
tressel::ClassDef<ComputeBuffer> s_ComputeBuffer(kEngineImageName, "MovraEngine", "ComputeBuffer",
                                                 [](tressel::ClassBuilder<ComputeBuffer>& c) {
    c.Implements<tressel::IDisposable>();
    c.Field("m_Ptr", &ComputeBuffer::m_Ptr, tressel::kFieldPrivate);
    // Two overloads share the name Dispose, so the cast picks the one meant; only the version
    // without parameters is public.
    c.Method<static_cast<void (ComputeBuffer::*)()>(&ComputeBuffer::Dispose)>("Dispose");
    c.Method<static_cast<void (ComputeBuffer::*)(bool)>(&ComputeBuffer::Dispose)>("Dispose", kPrivateMethod);
    c.Method<&ComputeBuffer::DestroyBuffer>("DestroyBuffer", kPrivateMethod);
    c.Finalizer<&ComputeBuffer::Finalize>();
}, tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

void ComputeBuffer::Dispose()
{
    // Release comes first: if it throws, finalisation is not suppressed and m_Ptr is still set, so
    // the finaliser can try again.
    Dispose(true);
    tressel::SuppressFinalize(this);
}

void ComputeBuffer::Dispose(bool)
{
    // A released buffer is not handed to the native side again: a second Dispose, or the
    // finaliser after Dispose, releases nothing.
    if (m_Ptr == nullptr)
        return;
    // The native call receives the object and not the pointer, so m_Ptr is cleared only
    // afterwards.
    DestroyBuffer(this);
    m_Ptr = nullptr;
}

void ComputeBuffer::Finalize() { Dispose(false); }

void ComputeBuffer::DestroyBuffer(ComputeBuffer* buffer)
{
    InternalCall<"MovraEngine.ComputeBuffer::DestroyBuffer(MovraEngine.ComputeBuffer)", void(ComputeBuffer*)>(buffer);
}

namespace detail
{
// Empty on purpose: referring to it links in this object file and its registration.
void LinkComputeBuffer() {}
} // namespace detail
} // namespace MovraEngine
