#pragma once
// MOVRA_ADDRESS_SANITIZER is 1 where AddressSanitizer instruments the file (gcc says so with a
// macro, clang with a feature test), 0 elsewhere.
#if defined(__SANITIZE_ADDRESS__)
#define MOVRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOVRA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MOVRA_ADDRESS_SANITIZER
#define MOVRA_ADDRESS_SANITIZER 0
#endif
