// Input values of procedural materials and the steps of one computation: which inputs and
// outputs go to the kit, image inputs, and the animated "$time" input.
#include <cmath>
#include <cstring>

#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// These kit types take whole numbers. SetInputValue brings their scalars to whole values when it
// stores them, and ApplyInputs converts them to int32_t before the push.
bool IsIntegerInputType(int internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

bool IsSizeOrSeed(const std::string& name)
{
    // While kConstSizeSeed is set, ApplyInputs leaves these two inputs out. Setting either through
    // SetInputValue ends that state.
    return name == "$outputsize" || name == "$randomseed";
}

// The image format of a kit format an image input may ask for; false for the others.
bool ImageFormatOfKitFormat(int kitFormat, int& textureFormat, int& wideBytesPerPixel)
{
    // Zero means that the kit reads the image's own pixels. Formats 16 and 24 are extracted with
    // one byte per channel and widened afterwards; 8 and 6 are their bytes per pixel at two bytes
    // per channel.
    wideBytesPerPixel = 0;
    switch (kitFormat)
    {
    case 0: textureFormat = kTexFormatRGBA32; return true;
    case 1: textureFormat = 10; return true;
    case 8: textureFormat = kTexFormatRGB24; return true;
    case 9: textureFormat = 11; return true;
    case 12: textureFormat = kTexFormatAlpha8; return true;
    case 16: textureFormat = kTexFormatRGBA32; wideBytesPerPixel = 8; return true;
    case 17: textureFormat = 12; return true;
    case 24: textureFormat = kTexFormatRGB24; wideBytesPerPixel = 6; return true;
    default: return false;
    }
}
}

// Stores a value under the input lock and marks the input modified if it differs. No computation
// is requested here: the caller does that, as UpdateTimeInput does. Unknown names are ignored.
void ProceduralMaterial::SetInputValue(const std::string& name, const ProctexValue& value)
{
    MutexLocker lock(GetProctexInputMutex());
    ProctexInput* input = FindInput(name);
    if (input == nullptr)
        return;
    bool changed = false;
    if (input->type == 8)
    {
        // A texture counts as changed even when the same one is set again.
        input->value.texture = value.texture;
        changed = true;
    }
    else
    {
        const int n = ProctexComponentCount(input->internalType);
        if (input->type == 7 && !input->enumValues.empty())
        {
            ProctexValue chosen = value;
            // The lookup uses the truncated first scalar. With items 1 and 4, a value of 3.7 looks
            // for 3, finds nothing and becomes 1, the first item. A value of 4.6 finds 4 and is
            // stored as 4.6.
            const int v = static_cast<int>(std::trunc(chosen.scalar[0]));
            bool known = false;
            for (const ProctexEnumItem& item : input->enumValues)
                known = known || item.value == v;
            if (!known)
                chosen.scalar[0] = static_cast<float>(input->enumValues.front().value);
            const int count = n > 0 ? n : 1;
            // The comparison is by bytes, so 0.0 and -0.0 count as different. At least one scalar
            // is compared and stored, even for a kit type without components.
            if (std::memcmp(input->value.scalar, chosen.scalar, sizeof(float) * static_cast<size_t>(count)) != 0)
            {
                std::memcpy(input->value.scalar, chosen.scalar, sizeof(float) * static_cast<size_t>(count));
                changed = true;
            }
        }
        else if (n == 0)
        {
            // These kit types carry no components: there is nothing to compare or store.
            WarningStringObject(FormatString("Ignored a value for proctex input '%s' of type %d", name.c_str(),
                                             input->internalType),
                                GetInstanceID());
        }
        else
        {
            // Works on a copy, because the caller's value is const and the comparison below needs
            // the stored scalars untouched.
            float scalar[4];
            std::memcpy(scalar, value.scalar, sizeof(scalar));
            const bool integer = IsIntegerInputType(input->internalType);
            const bool clamped = (input->flags & ProctexInput::kFlagClamped) != 0;
            for (int i = 0; i < n; ++i)
            {
                if (integer)
                {
                    // For 2.6 this gives 3. The limits are truncated as well, so clamping cannot
                    // bring a fraction back: with a maximum of 2.9 the result is 2.
                    float x = std::trunc(scalar[i] + 0.5f);
                    if (clamped)
                        x = std::min(std::max(x, std::trunc(input->minimum)), std::trunc(input->maximum));
                    scalar[i] = x;
                }
                else if (clamped)
                {
                    if (scalar[i] < input->minimum)
                        scalar[i] = input->minimum;
                    else if (scalar[i] > input->maximum)
                        scalar[i] = input->maximum;
                }
            }
            if (std::memcmp(input->value.scalar, scalar, sizeof(float) * static_cast<size_t>(n)) != 0)
            {
                std::memcpy(input->value.scalar, scalar, sizeof(float) * static_cast<size_t>(n));
                changed = true;
            }
        }
    }
    if (changed)
    {
        // Modified makes pass 0 push the value and pass 1 push the hint, and it stays set until
        // pass 1. The material-wide kInputsChanged is kept only for behaviours 4 and 5.
        input->flags |= ProctexInput::kFlagModified;
        if (m_LoadingBehavior == 4 || m_LoadingBehavior == 5)
            SetFlag(kInputsChanged);
    }
    // The linked data was built with size and seed left out of the inputs, so it is dropped and
    // the material packed anew. The flag goes first, so that ApplyInputs stops skipping the two
    // names. ReleaseLinkedData also marks all inputs dirty, which gets their values into the new
    // handle. This happens even if the value set is the one already stored.
    if (HasFlag(kConstSizeSeed) && IsSizeOrSeed(name))
    {
        ClearFlag(kConstSizeSeed);
        ReleaseLinkedData();
        PackProctex({this});
    }
}

// Hands a value to the processing system instead of storing it here. The inner scope releases the
// input mutex before the system is called, so the two are not held together through this call.
void ProceduralMaterial::QueueInputValue(const std::string& name, const ProctexValue& value)
{
    {
        MutexLocker lock(GetProctexInputMutex());
        if (FindInput(name) == nullptr)
            return;
    }
    ProctexValue passed;
    // Only the four scalars travel through the queue; the texture is passed as zero.
    std::memcpy(passed.scalar, value.scalar, sizeof(passed.scalar));
    passed.texture = 0;
    if (ProctexSystem* system = GetProctexSystem())
        system->QueueInput(this, name, passed);
}

void ProceduralMaterial::UpdateTimeInput(float time)
{
    if (m_AnimationUpdateRate < 1)
        return;
    // The rate is an interval in milliseconds. With a rate of 40 and a last time of 2.0, a time of
    // 2.03 does nothing and 2.05 starts an update. A time before the last one updates at once, so
    // the animation continues after the clock was set back. A rate below 1 switches this off.
    if (time < m_LastTime || time > m_LastTime + static_cast<float>(m_AnimationUpdateRate) / 1000.0f)
    {
        m_LastTime = time;
        ProctexValue value;
        value.scalar[0] = time;
        // The value is queued before the generation is requested, so that the computation can pick
        // up the new time.
        QueueInputValue("$time", value);
        RequestGeneration();
    }
}

// Central entry for asking for new outputs. A copy that still shares its source's textures gets
// its own first, and InstantiateOutputs does the queueing in that case, hence the return. While
// playing, behaviour 3 is not queued on either path.
void ProceduralMaterial::RequestGeneration()
{
    if (HasFlag(kOutputsNotOwn))
    {
        InstantiateOutputs();
        return;
    }
    if (IsWorldPlaying() && m_LoadingBehavior == 3)
        return;
    if (ProctexSystem* system = GetProctexSystem())
        system->QueueProctex(this);
}

// Runs one computation in a fixed order: the cache, input values, outputs, input hints, output
// hints, then the start. Returns false only when there was nothing to compute; a broken material
// and one served wholly from the cache return true. The processing system must exist, as its
// pointer is used untested.
bool ProceduralMaterial::StartComputation(std::map<ProceduralTexture*, KitTexture>& outputs)
{
    if (HasFlag(kBroken))
        return true;
    std::set<uint32_t> cached;
    if (ReadCachedTextures(cached))
    {
        // The cache supplied all outputs, so the dirty state has been dealt with without a push.
        // The modified mark is left alone.
        for (ProctexInput& input : m_Inputs)
            input.flags &= ~static_cast<uint32_t>(ProctexInput::kFlagDirty);
        return true;
    }
    ProctexSystem* system = GetProctexSystem();
    system->BeginMaterialBudget();
    std::set<uint32_t> altered;
    bool changed = false;
    ApplyInputs(changed, 0, altered);
    // A readable material asks for all its outputs, whichever inputs changed, and starts the
    // computation even if nothing is reported as changed.
    if (HasFlag(kReadable))
        for (ProceduralTexture* output : m_Outputs)
            if (output != nullptr)
                altered.insert(output->GetPackageUID());
    // If no output is left after this step, altered is emptied. Pass 1 of ApplyInputs may still
    // set changed, but the second ApplyOutputs then finds an empty list and sets it back to false.
    // An input that affects no output, or only cached ones, therefore starts no computation unless
    // the material is readable.
    ApplyOutputs(changed, 0, altered, cached);
    ApplyInputs(changed, 1, altered);
    ApplyOutputs(changed, 1, altered, cached);
    KitHandle* handle = GetKitHandle();
    if (HasFlag(kReadable) || changed)
    {
        if (KitCompute(handle, 0) != 0)
            ErrorStringObject("Failed to start proctex computation", GetInstanceID());
        KitFlush(handle);
        WriteCachedTextures(outputs, cached);
        return true;
    }
    KitFlush(handle);
    return false;
}

// Pass 0 pushes values and collects the UIDs of the affected outputs; pass 1 pushes hints and
// reports the change. Pass 0 leaves the input flags set because pass 1 decides by them and then
// clears them, so both passes have to run, in this order.
void ProceduralMaterial::ApplyInputs(bool& changed, int pass, std::set<uint32_t>& altered)
{
    KitHandle* handle = GetKitHandle();
    const bool constants = HasFlag(kConstSizeSeed);
    size_t imageIndex = 0;
    for (ProctexInput& input : m_Inputs)
    {
        if (constants && IsSizeOrSeed(input.name))
            continue;
        const bool image = input.internalType == 5;
        if (pass == 0)
        {
            if ((input.flags & (ProctexInput::kFlagModified | ProctexInput::kFlagDirty)) != 0)
            {
                int result = 0;
                if (input.internalType >= 0 && input.internalType <= 3)
                    result = KitPushInput(handle, 0, input.internalIndex, input.internalType, input.value.scalar,
                                          nullptr);
                else if (IsIntegerInputType(input.internalType))
                {
                    // The scalars are stored as floats, but these types are pushed as integers.
                    // All four are converted, whatever the component count.
                    int32_t ints[4];
                    for (int i = 0; i < 4; ++i)
                        ints[i] = static_cast<int32_t>(input.value.scalar[i]);
                    result = KitPushInput(handle, 0, input.internalIndex, input.internalType, ints, nullptr);
                }
                else if (image)
                {
                    // What is pushed is the address of the slot's description, not the pixels.
                    // ApplyTextureInput is what fills the slot with pixels.
                    if (imageIndex < m_TextureInputSlots.size())
                        result = KitPushInput(handle, 0, input.internalIndex, 5,
                                              &m_TextureInputSlots[imageIndex].description, nullptr);
                    else
                        ErrorStringObject("failed to apply proctex input image", GetInstanceID());
                }
                else
                    ErrorStringObject("unsupported proctex input type", GetInstanceID());
                if (result != 0)
                    ErrorStringObject("Failed to apply proctex input", GetInstanceID());
                // Runs after a failed push as well, so the affected outputs are still requested.
                altered.insert(input.alteredTexturesUID.uids.begin(), input.alteredTexturesUID.uids.end());
            }
        }
        else
        {
            if ((input.flags & (ProctexInput::kFlagModified | ProctexInput::kFlagHintRequested)) != 0)
            {
                // An input with kFlagNoHint skips only the push. It still counts as a change and
                // still loses its modified mark.
                if ((input.flags & ProctexInput::kFlagNoHint) == 0 &&
                    KitPushInput(handle, 0x800, input.internalIndex, input.internalType, nullptr, nullptr) != 0)
                    ErrorStringObject("Failed to apply proctex input as hint", GetInstanceID());
                changed = true;
                input.flags &= ~static_cast<uint32_t>(ProctexInput::kFlagModified);
            }
            // Dirty alone, as after loading, reports a change without pushing a hint.
            if ((input.flags & ProctexInput::kFlagDirty) != 0)
            {
                changed = true;
                input.flags &= ~static_cast<uint32_t>(ProctexInput::kFlagDirty);
            }
        }
        // Counts image inputs that were not pushed too; otherwise a later image input would be
        // given the slot of an earlier one.
        if (image)
            ++imageIndex;
    }
}

void ProceduralMaterial::ApplyOutputs(bool& changed, int pass, std::set<uint32_t>& altered,
                                      const std::set<uint32_t>& cached)
{
    if (pass == 0)
    {
        for (ProceduralTexture* output : m_Outputs)
        {
            // A data width of zero means that the output has no pixels yet, so it is requested
            // even if no input touches it.
            if (output != nullptr && output->GetDataWidth() == 0)
            {
                altered.insert(output->GetPackageUID());
                changed = true;
            }
        }
    }
    // The map belongs to the processing system and is shared between materials. It is refilled on
    // each call and so describes only the material being computed now.
    std::map<uint32_t, ProceduralTexture*>& map = GetProctexSystem()->GetOutputMap();
    map.clear();
    std::vector<uint32_t> list;
    for (ProceduralTexture* output : m_Outputs)
    {
        if (output == nullptr)
            continue;
        const uint32_t packageUid = output->GetPackageUID();
        // Two UIDs are in play: inputs and cache name outputs by package UID, while the kit handle
        // and the map use the current one. An output with package UID 0x10 and current UID 0x25 is
        // matched by 0x10 and pushed as 0x25.
        if (altered.count(packageUid) != 0 && cached.count(packageUid) == 0)
        {
            map[output->GetCurrentUID()] = output;
            list.push_back(output->GetCurrentUID());
        }
    }
    // Emptying both values tells the steps that follow in StartComputation that no output needs
    // work.
    if (list.empty())
    {
        altered.clear();
        changed = false;
        return;
    }
    if (KitPushOutputs(GetKitHandle(), pass == 0 ? 2 : 0x802, list.data(), static_cast<uint32_t>(list.size()),
                       nullptr) != 0)
        ErrorStringObject("Failed to apply proctex texture outputs", GetInstanceID());
}

// Frees the pixel images but keeps the slots with their source textures. The descriptions then
// still hold old pixel pointers; ApplyTextureInput treats a missing image as a reason to rebuild
// the description, so an old pointer is not handed out again.
void ProceduralMaterial::FreeTextureInputImages()
{
    for (TextureInputSlot& slot : m_TextureInputSlots)
        slot.image.reset();
}

void ProctexApplyTextureInput(ProceduralMaterial* material, uint32_t inputIndex, KitImageDescription* request)
{
    material->ApplyTextureInput(inputIndex, request);
}

// Answers a kit request for the pixels of one image input in the size and format asked for. The
// request receives a copy of the slot's description, but the pixels stay owned by the slot, so the
// slot must keep its image while the kit reads them. The error returns leave the request
// unwritten.
void ProceduralMaterial::ApplyTextureInput(uint32_t inputIndex, KitImageDescription* request)
{
    TextureInputSlot* slot = nullptr;
    size_t imageIndex = 0;
    for (const ProctexInput& input : m_Inputs)
    {
        if (input.internalIndex == inputIndex)
        {
            // Only an image input has a slot: another kind would be handed the next image's slot.
            if (input.internalType == 5 && imageIndex < m_TextureInputSlots.size())
                slot = &m_TextureInputSlots[imageIndex];
            break;
        }
        // Only image inputs before the match are counted, which gives the slot number that
        // ResolveReferences assigned.
        if (input.internalType == 5)
            ++imageIndex;
    }
    if (slot == nullptr || request == nullptr)
    {
        ErrorStringObject("Failed to push Proctex texture input", GetInstanceID());
        return;
    }
    int textureFormat = 0, wideBytes = 0;
    const int kitFormat = request->requestedFormat;
    if (!ImageFormatOfKitFormat(kitFormat, textureFormat, wideBytes))
    {
        ErrorStringObject("Failed to push Proctex texture input : unsupported format", GetInstanceID());
        return;
    }
    const int width = request->requestedWidth, height = request->requestedHeight;
    // The description stores both sizes in 16 bits, so a larger request would be cut by the casts
    // below: 65536 would become 0.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
    {
        ErrorStringObject("Failed to push Proctex texture input", GetInstanceID());
        return;
    }
    KitImageDescription& description = slot->description;
    // Storage is kept between requests of equal size and format, so that an input pushed
    // repeatedly does not allocate each time. Only the storage is reused: the pixels are extracted
    // again on each call.
    if (slot->image == nullptr || description.texture.width != width || description.texture.height != height ||
        description.texture.pixelFormat != kitFormat)
    {
        description = *request;
        description.texture.width = static_cast<uint16_t>(width);
        description.texture.height = static_cast<uint16_t>(height);
        description.texture.pixelFormat = static_cast<uint8_t>(kitFormat);
        description.texture.mipCount = request->requestedMipCount;
        description.texture.channelOrder = 0;
        if (slot->image == nullptr)
            slot->image = std::make_unique<Image>();
        slot->image->ReshapeStorage(width, height, textureFormat, true);
        // Swapping with an empty temporary gives the memory back, which clear() would not do. A
        // change from a wide format to a narrow one thus leaves no unused buffer.
        std::vector<uint16_t>().swap(slot->buffer16);
        if (wideBytes != 0)
        {
            // Counted in 16-bit values, not bytes. A 256 by 128 image in format 16 has eight bytes
            // and so four values per pixel, 131072 in all.
            const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * (wideBytes / 2);
            try
            {
                slot->buffer16.assign(values, 0);
            }
            catch (const std::bad_alloc&)
            {
                ErrorString("Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                return;
            }
            description.texture.pixels = slot->buffer16.data();
        }
        else
            description.texture.pixels = slot->image->GetImageData();
    }
    Image& image = *slot->image;
    Texture2D* source =
        static_cast<Texture2D*>(ObjectIfDerived(FindObjectByInstanceId(slot->sourceTexture), Texture2D::kClassId));
    // No source texture is a normal case and gives transparent black. Only extracted pixels are
    // flipped vertically; the two fills have one colour and need no flip.
    if (source == nullptr)
        image.ClearImage(ColorRGBA32(0, 0, 0, 0), 3);
    else if (source->ExtractImage(image, 0))
        image.FlipImageY();
    else
    {
        ErrorStringObject("Incorrect ProceduralMaterial input", GetInstanceID());
        if (source->GetRawImageData() != nullptr)
            ErrorStringObject("ProceduralMaterial: Texture input is compressed in undecompressable format, you "
                              "should switch it to RAW, then reimport the material",
                              source->GetInstanceID());
        else
            ErrorStringObject("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport",
                              source->GetInstanceID());
        // Opaque red makes the failure visible in the outputs, while the kit still gets a valid
        // image and the computation goes on.
        image.ClearImage(ColorRGBA32(255, 0, 0, 255), 3);
    }
    if (wideBytes != 0)
    {
        const int channels = wideBytes / 2;
        // Bytes per pixel in the extracted image, which has one byte per channel: four for format
        // 16, three for format 24.
        const int bpp = kitFormat == 16 ? 4 : 3;
        for (int y = 0; y < height; ++y)
        {
            // The source row is found through GetRowPtr, while buffer16 is packed without gaps.
            // For width 4 and four channels, channel 1 of the pixel at x 2, y 1 goes to index (1 *
            // 4 + 2) * 4 + 1 = 25. Multiplying by 257 spreads a byte over the full 16-bit range: 0
            // stays 0, 128 becomes 32896 and 255 becomes 65535.
            const uint8_t* row = image.GetRowPtr(y);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                    slot->buffer16[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                                       static_cast<size_t>(channels) +
                                   static_cast<size_t>(c)] =
                        static_cast<uint16_t>(row[x * bpp + c] * 257);
        }
    }
    *request = description;
}
