#include "QuarnEngine/Quarn/AFile/ADirImage.h"

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"

bool ADir::Open(const char*)
{
    return false;
}

bool ADir::Close()
{
    return true;
}

bool ADir::FindNext(AFileFindData&)
{
    return false;
}

bool ADirImage::Open(const char* szPath)
{
    return OpenInLayer(0, szPath);
}

bool ADirImage::OpenInLayer(int layer, const char* szPath)
{
    std::string rel;
    af_GetLayerRelativePath(layer, szPath ? szPath : "", rel);
    if (!rel.empty() && (rel.back() == '\\' || rel.back() == '/'))
        rel.pop_back();
    std::string withSep = rel + "/";
    m_pck = g_AFilePackMan.FindPackage(layer, withSep.c_str());
    m_bDiskMode = m_pck == nullptr;
    if (m_bDiskMode)
        return ADir::Open(rel.c_str());
    if (m_bOpened)
        Close();
    A_ASSERT(m_pck);
    AFilePackage::directory* dir = m_pck->GetDirEntry(withSep.c_str());
    if (!dir)
        return false;
    m_pDir = dir;
    m_iNext = 0;
    m_bOpened = true;
    return true;
}

bool ADirImage::FindNext(AFileFindData& data)
{
    if (m_bDiskMode)
        return ADir::FindNext(data);
    if (!m_bOpened || !m_pDir)
        return false;
    AFilePackage::directory* dir = static_cast<AFilePackage::directory*>(m_pDir);
    AFilePackage::entry* e = dir->GetItem(static_cast<int>(m_iNext));
    if (!e)
        return false;
    m_iNext++;
    data.name = e->GetName();
    data.bDirectory = e->IsContainer() ? 1 : 0;
    data.dwLength = 0;
    if (!e->IsContainer())
    {
        int idx = e->GetIndex();
        if (idx >= 0 && idx < m_pck->GetFileNumber())
            data.dwLength = m_pck->GetFileEntryByIndex(idx)->dwLength;
    }
    return true;
}

bool ADirImage::Close()
{
    if (m_bDiskMode)
        return ADir::Close();
    if (!m_bOpened)
        return false;
    m_pDir = nullptr;
    m_iNext = 0;
    m_bOpened = false;
    return true;
}
