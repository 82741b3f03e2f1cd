// The engine's global allocation operators: the plain forms never answer null.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "base/AddressSanitizer.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

using MemoryTestSupport::MemoryTest;

// Under AddressSanitizer a request past its largest block ends the process unless its allocator
// may answer null, as the system's does: these tests are about what the operators do then.
#if MOVRA_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
// ThreadSanitizer's allocator likewise.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

TEST_F(MemoryTest, PlainNewThrowsBadAllocWhereTheNothrowFormsAnswerNull)
{
    // More than any heap here gives; volatile so that no call is folded away.
    volatile size_t huge = size_t(1) << 40;
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_THROW(::operator delete[](::operator new[](huge)), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
    // The failure was reported before the throw, naming the size.
    EXPECT_NE(Output().find("Trying to allocate: 1099511627776B"), std::string::npos) << Output();
    // Ordinary requests are served as before.
    void* small = ::operator new(24);
    ASSERT_NE(small, nullptr);
    ::operator delete(small);
}
