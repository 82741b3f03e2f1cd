/*
 * Lends out recycled objects from a queue and takes them back when they are disposed. m_Items owns
 * the objects until the pool is destroyed, while m_Free only points at the idle ones. A set
 * release callback marks an object as taken.
 */
#include "game/rich-text/core/ObjectPool.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "game/rich-text/core/RichTextSettings.h"

namespace MarkupEngine
{
void PoolableObject::Dispose()
{
    if (m_ReleaseCallback != nullptr)
        m_ReleaseCallback->Release(this);
}

ObjectPool::ObjectPool(int32_t count) : m_GrowthStep(count >= 1 ? count : 1) {}

ObjectPool::~ObjectPool()
{
    for (const std::unique_ptr<PoolableObject>& item : m_Items)
        if (item->IsTaken())
        {
            RichTextSettings::Log(kLogWarning, "pooled object destroyed without being disposed: {0}",
                                  {RunTimeClassName(*item)});
            item->ReleaseCallback(nullptr);
        }
}

void ObjectPool::Fill() { CreateInto(m_GrowthStep); }

void ObjectPool::CreateInto(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        m_Items.emplace_back(Create());
        // The raw pointer stays valid when m_Items grows, since only the owning pointers move.
        m_Free.push_back(m_Items.back().get());
    }
}

PoolableObject* ObjectPool::Get()
{
    if (m_Free.empty())
    {
        CreateInto(m_GrowthStep);
        // The first Fill leaves the step alone, so a pool of 16 grows to 32 and then to 64
        // objects.
        m_GrowthStep *= 2;
    }
    PoolableObject* object = m_Free.front();
    m_Free.pop_front();
    object->ReleaseCallback(this);
    object->OnAcquire();
    return object;
}

void ObjectPool::Release(PoolableObject* object)
{
    if (object == nullptr)
        return;
    // Cleared before OnRelease, so a nested Dispose of this object cannot queue it twice.
    object->ReleaseCallback(nullptr);
    object->OnRelease();
    m_Free.push_back(object);
}

std::string RunTimeClassName(const PoolableObject& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    std::free(readable);
    return name;
}
} // namespace MarkupEngine
