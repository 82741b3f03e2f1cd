#pragma once
// A stand-in procedural-texture kit: a linker that turns packages of small pattern graphs into
// linked bytes, and an engine that computes the outputs of linked bytes on the calling thread.
//
// Package format (text, one record a line, "#" starts a comment line):
//   proctex-package 1
//   graph NAME
//   input UID NAME INTERNALTYPE V0 V1 V2 V3      (kit input types: 0-3 float, 4 int, 5 image,
//                                               8-10 int with 2-4 components)
//   output UID GENERATOR TINT PARAM             (TINT, PARAM: input names or "-")
//   end
// Generators, each a deterministic pattern tinted by the colour input TINT:
//   checker (PARAM: cells per side), bricks (PARAM: mortar width in 1/100 of a brick height),
//   gradient (vertical), noise (value noise; PARAM: cells per side), image (TINT names an
//   image input; the picture is fetched through the image-input callbacks).
// Inputs named "$outputsize" (log2 width, log2 height), "$randomseed" and "$time" feed every
// output of their graph: size, noise seed, and a horizontal shift of the pattern.
//
// Real packages of other kits are refused (a non-zero result), never parsed further.
#include <cstddef>
#include <cstdint>

// The texture record exchanged with the kit (16 bytes).
struct KitTexture
{
    void* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;  // 0 = 8-bit RGBA, the only format the stand-in computes
    uint8_t channelOrder; // 0 = RGBA
    uint8_t mipCount;     // 0 = the full chain
    uint8_t reserved;
};
static_assert(sizeof(KitTexture) == 16, "the kit's texture record is 16 bytes");

// What the engine asks of an image input and what the image-input callback hands back.
struct KitImageDescription
{
    KitTexture texture;
    int32_t requestedWidth;
    int32_t requestedHeight;
    uint8_t requestedFormat;
    uint8_t requestedMipCount;
    uint8_t requestBytes[6];
};
static_assert(sizeof(KitImageDescription) == 32, "the image description is 32 bytes");

// The resource record of a handle (112 bytes).
struct KitResources
{
    uint8_t zero0[4];
    uint8_t processors[32]; // 9: use fully, 1: do not use
    uint8_t zero1[36];
    uint64_t memoryBudget; // bytes, 0 = no limit
    uint8_t zero2[32];
};
static_assert(sizeof(KitResources) == 112, "the resource record is 112 bytes");

struct KitOutputDescription
{
    uint32_t uid;
    uint32_t pixelFormat;
    uint32_t mipmaps;
};

struct KitInputDescription
{
    uint32_t uid;
    uint32_t internalType;
};

struct KitContext;
struct KitHandle;
struct KitLinkerContext;
struct KitLinkerHandle;

enum KitResult
{
    kKitOk = 0,
    kKitErrorInvalid = 1,
    kKitErrorFormat = 2,
    kKitErrorUnknown = 3,
    kKitErrorMemory = 4,
};

enum KitCallbackType
{
    kKitCallbackOutputCompleted = 2,
    kKitCallbackOutOfBudget = 3,
    kKitCallbackMalloc = 5,
    kKitCallbackFree = 6,
    kKitCallbackInputImageLock = 9,
    kKitCallbackInputImageUnlock = 10,
};

typedef void (*KitCallback)();
typedef void (*KitOutputCompletedFunction)(KitHandle* handle, uint32_t outputIndex);
typedef void (*KitOutOfBudgetFunction)();
typedef void* (*KitMallocFunction)(size_t size, size_t alignment);
typedef void (*KitFreeFunction)(void* block);
typedef void (*KitInputImageLockFunction)(KitHandle* handle, int ignored, uint32_t inputIndex, int ignored2,
                                          KitImageDescription* request);
typedef void (*KitInputImageUnlockFunction)(KitImageDescription* request);

template <class F>
KitCallback ToKitCallback(F function)
{
    return reinterpret_cast<KitCallback>(function);
}

// Engine side.
int KitCreateContext(KitContext** out, void* userData, uint32_t version, int reserved);
int KitSetCallback(KitContext* context, int type, KitCallback function);
int KitDestroyContext(KitContext* context);
int KitHandleInit(KitHandle** out, KitContext* context, const void* linkedBytes, size_t length, void* reserved);
int KitHandleRelease(KitHandle* handle);
int KitGetInputDescription(KitHandle* handle, uint32_t index, KitInputDescription* out);
// flags 0: set the value; 0x800: a hint, no value. Values: 4 floats (types 0-3), 4 int32 (4, 8-10).
int KitPushInput(KitHandle* handle, uint32_t flags, uint32_t index, int type, const void* value, void* userData);
// flags bit 2: the list holds UIDs; bit 0x800: hints only (nothing is computed for them).
int KitPushOutputs(KitHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, void* userData);
int KitSetResources(KitHandle* handle, int reserved, const KitResources* resources, void* reserved2, int reserved3);
// Synchronous (flags 0): applies queued resources and computes the pushed outputs.
int KitCompute(KitHandle* handle, int flags);
int KitFlush(KitHandle* handle);
int KitDescribeOutput(KitHandle* handle, uint32_t outputIndex, KitOutputDescription* out);
// flags 2: select by UID; the caller owns the fetched pixel buffer (freed with the free callback).
int KitFetchOutputs(KitHandle* handle, uint32_t flags, uint32_t uid, uint32_t count, KitTexture* out);

// Linker side.
enum KitLinkerCollisionKind
{
    kKitCollisionOutput = 0,
    kKitCollisionInput = 1,
};
typedef void (*KitLinkerCallback)(void* userData, int kind, uint32_t oldUid, uint32_t newUid);
int KitLinkerContextInit(KitLinkerContext** out, uint32_t version, int target);
int KitLinkerSetCallback(KitLinkerContext* context, int kind, KitLinkerCallback function);
int KitLinkerContextRelease(KitLinkerContext* context);
int KitLinkerHandleInit(KitLinkerHandle** out, KitLinkerContext* context);
int KitLinkerHandleRelease(KitLinkerHandle* handle);
int KitLinkerPushAssemblyMemory(KitLinkerHandle* handle, const void* bytes, size_t length);
// channels: 4 records of (int32 source UID, int32 channel, float level0, float level1) then int32
// useLevels (68 bytes).
int KitLinkerShuffledOutput(KitLinkerHandle* handle, uint32_t* outUid, int pixelFormat, int mipmaps, int reserved,
                            const void* shuffle);
int KitLinkerFixInput(KitLinkerHandle* handle, uint32_t uid, const int32_t values[4]);
enum
{
    kKitSelectSelect = 1,
    kKitSelectReset = 2,
};
int KitLinkerSelectOutputs(KitLinkerHandle* handle, int mode, uint32_t uid);
// The bytes stay owned by the handle until it is released. With nothing selected every graph
// output is linked as it is.
int KitLinkerLink(KitLinkerHandle* handle, const void** outBytes, size_t* outLength);

// Counters of the stand-in, for tests and the demo log: outputs computed since start.
uint64_t KitGetComputedOutputCount();
// Test knob: when not 0, every output claims this many bytes against the handle's memory budget.
void KitSetSimulatedMemoryUse(uint64_t bytes);
uint64_t KitGetSimulatedMemoryUse();
