#include "Runtime/Serialize/BinaryTransfer.h"

#include "Runtime/Serialize/TransferString.h"
#include "base/Logging.h"

void BinaryWriteTransfer::TransferString(std::string& data)
{
    if (!IsSwapping())
    {
        TransferWriteString(m_Writer, data);
        return;
    }
    WriteInt32(static_cast<int32_t>(data.size()));
    m_Writer.Write(data.data(), data.size());
}

void BinaryReadTransfer::TransferString(std::string& data)
{
    TransferReadString(*this, data);
}

void BinaryReadTransfer::ReadRawAligned(size_t length, void* destination)
{
    if (length == 0)
        return;
    if (destination)
        m_Reader.Read(destination, length);
    else
        m_Reader.Skip(length);
    m_Reader.Align();
}

bool BinaryReadTransfer::CheckStoredCount(int32_t count, size_t minItemSize)
{
    if (m_Reader.IsOutOfRange())
        return false;
    const size_t left = m_Reader.BytesLeft();
    const size_t itemSize = minItemSize ? minItemSize : 1;
    if (count >= 0 && static_cast<size_t>(count) <= left / itemSize)
        return true;
    ErrorString(FormatString("The file '%s' is corrupted! Remove it and launch movra again!\n"
                             "[Stored length out of bounds! %d items of %zu bytes > %zu bytes left]",
                             m_Reader.GetSourceName().c_str(), count, itemSize, left));
    m_Reader.MarkOutOfRange();
    return false;
}

void BinaryReadTransfer::ReportNoResourceImageForm(const char* typeName)
{
    ErrorString(FormatString("The file '%s' is corrupted! Remove it and launch movra again!\n"
                             "[An array of '%s' cannot lie in a resource image]",
                             m_Reader.GetSourceName().c_str(), typeName));
}
