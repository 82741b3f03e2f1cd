// Two-level segregated fit pool: constant-time allocation and free over one
// contiguous region whose start holds the control structure. No lock; the owner
// serialises access.
#pragma once
#include <cstddef>

typedef void* tlsf_t;
typedef void (*tlsf_walker)(void* block, size_t size, int used, void* user);

enum
{
    kTlsfControlSize = 6536,
    kTlsfPoolOverhead = 16,
    kTlsfBlockSizeMin = 24,
    kTlsfMinimumPoolSize = 6576,
};

// Makes a pool over the region; the control structure's address is the handle.
// Null (with a message) when the region is too small or too large.
tlsf_t tlsf_create(void* memory, size_t bytes);
// The owner frees the region.
void tlsf_destroy(tlsf_t tlsf);
void* tlsf_malloc(tlsf_t tlsf, size_t size);
void tlsf_free(tlsf_t tlsf, void* block);
void* tlsf_realloc(tlsf_t tlsf, void* block, size_t size);
// Usable bytes of a used block.
size_t tlsf_block_size(const void* block);
// Visits every physical block; without a walker each block is printed.
void tlsf_walk(tlsf_t tlsf, tlsf_walker walker, void* user);
// 0 when consistent, otherwise minus the number of failed conditions.
int tlsf_check(tlsf_t tlsf);
