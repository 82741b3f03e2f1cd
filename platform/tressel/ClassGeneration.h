#pragma once
// The count of changes to class relations: it moves whenever a class's place in the hierarchy
// is set (a class described, an array or generic instance made). An answer about two classes
// remembered under one count holds while the count stays.
#include <atomic>
#include <cstdint>

namespace tressel
{
namespace detail
{
extern std::atomic<uint32_t> g_ClassHierarchyGeneration;
} // namespace detail

inline uint32_t ClassHierarchyGeneration()
{
    return detail::g_ClassHierarchyGeneration.load(std::memory_order_acquire);
}
} // namespace tressel
