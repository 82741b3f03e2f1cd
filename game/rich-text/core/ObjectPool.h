#pragma once
// Recycled objects of the rich-text engine. Whoever takes an object from a pool disposes it
// when done; disposing returns it to its pool, and a second dispose does nothing. Pools reuse
// objects oldest first and grow by a step that doubles each time they run dry, so laying out
// and drawing allocates nothing once the pools are warm. Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace MarkupEngine
{
class ObjectPool;

class PoolableObject
{
public:
    PoolableObject() = default;
    PoolableObject(const PoolableObject&) = delete;
    PoolableObject& operator=(const PoolableObject&) = delete;
    virtual ~PoolableObject() = default;

    // Returns the object to the pool it was taken from; nothing when it is not taken.
    void Dispose();
    // Run when the object is handed out and when it goes back.
    virtual void OnAcquire() {}
    virtual void OnRelease() {}

    // The release callback: the pool that handed the object out, null while it is free.
    void ReleaseCallback(ObjectPool* pool) { m_ReleaseCallback = pool; }
    bool IsTaken() const { return m_ReleaseCallback != nullptr; }

private:
    ObjectPool* m_ReleaseCallback = nullptr;
};

class ObjectPool
{
public:
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    // Destroys every item the pool made; an item still taken logs a warning first.
    virtual ~ObjectPool();

    PoolableObject* Get();
    int32_t FreeCount() const { return static_cast<int32_t>(m_Free.size()); }
    int32_t GrowthStep() const { return m_GrowthStep; }

protected:
    // A count below 1 counts as 1. A subclass calls Fill() once its own constructor has run,
    // since Create is not reachable from this constructor.
    explicit ObjectPool(int32_t count);
    void Fill();
    virtual PoolableObject* Create() = 0;

private:
    friend class PoolableObject;
    void Release(PoolableObject* object);
    void CreateInto(int32_t n);

    std::deque<PoolableObject*> m_Free;
    std::vector<std::unique_ptr<PoolableObject>> m_Items;
    int32_t m_GrowthStep;
};

// The singleton pool of one item class: 16 ready items, created on first use and kept for
// the rest of the process.
template <class T> class TypedPool final : public ObjectPool
{
public:
    explicit TypedPool(int32_t count) : ObjectPool(count) { Fill(); }
    static TypedPool& Instance()
    {
        static TypedPool* instance = new TypedPool(16);
        return *instance;
    }
    static T* Take() { return static_cast<T*>(Instance().Get()); }

private:
    PoolableObject* Create() override { return new T(); }
};

// A text builder that is always empty when taken.
class PooledStringBuilder : public PoolableObject
{
public:
    void OnRelease() override { m_Builder.clear(); }
    void Append(char16_t unit) { m_Builder.push_back(unit); }
    void Append(std::u16string_view text) { m_Builder.append(text); }
    std::u16string ToString() const { return m_Builder; }
    static std::u16string& Builder(PooledStringBuilder& instance) { return instance.m_Builder; }

private:
    std::u16string m_Builder;
};
using PooledStringBuilderPool = TypedPool<PooledStringBuilder>;

// The class name of an object for diagnostics.
std::string RunTimeClassName(const PoolableObject& object);
} // namespace MarkupEngine
