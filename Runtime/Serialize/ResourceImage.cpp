/*
 * Loads a side file whole into one labelled buffer that the image owns and frees, or just records
 * its path.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Memory/MemoryManager.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"

namespace
{
enum { kLabelResource = 41 };
}

ResourceImage::~ResourceImage()
{
    if (m_Owned)
        FreeWithLabel(m_Owned, kLabelResource);
}

bool ResourceImage::Construct(const std::string& imagePath, bool keepPathOnly)
{
    path = imagePath;
    if (keepPathOnly)
        return true;
    const int64_t fileSize = GetFileSize(imagePath);
    // A size past 32 bits cannot be held by the image: refused rather than truncated.
    if (fileSize < 0 || fileSize > static_cast<int64_t>(UINT32_MAX))
    {
        ErrorString("Resource image couldn't be loaded completely");
        return false;
    }
    size = static_cast<uint32_t>(fileSize);
    // An empty file still gets a one-byte buffer, so a null pointer here can only mean that the
    // allocation failed.
    m_Owned = static_cast<uint8_t*>(AllocateWithLabel(size ? size : 1, 16, kLabelResource, 0, __FILE__, __LINE__));
    data = m_Owned;
    if (m_Owned == nullptr)
        return false;
    File file;
    // After a short read, data and size stay set and the destructor frees the buffer, so callers
    // must go by the result.
    if (!file.Open(imagePath, kFileReadMode, kFileOpenSilent) || file.Read(0, m_Owned, size) != size)
    {
        ErrorString("Resource image couldn't be loaded completely");
        return false;
    }
    return true;
}
