#pragma once
// A growable array of plain items (the package code stores pointers) with an explicit
// grow step. Index errors are programming errors, checked by assertions.
#include <cstring>
#include <type_traits>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"

template <class T, class ARG_T = const T&>
class AArray
{
    static_assert(std::is_trivially_copyable_v<T>, "AArray holds plain items");

public:
    explicit AArray(int iSize = 0, int iGrowBy = 16)
    {
        m_iGrowBy = iGrowBy > 0 ? iGrowBy : 16;
        if (iSize > 0)
            SetSize(iSize, 0);
    }
    AArray(const AArray&) = delete;
    AArray& operator=(const AArray&) = delete;
    virtual ~AArray() { a_Free(m_pData); }

    void SetSize(int iSize, int iGrowBy)
    {
        A_ASSERT(iSize >= 0);
        if (iSize < 0)
            return;
        if (iGrowBy != 0)
            m_iGrowBy = iGrowBy;
        if (iSize == 0)
        {
            a_Free(m_pData);
            m_pData = nullptr;
            m_iNumElem = 0;
            m_iMaxNum = 0;
            return;
        }
        if (iSize > m_iMaxNum)
        {
            T* pNew = static_cast<T*>(a_Allocate(sizeof(T) * static_cast<size_t>(iSize)));
            std::memset(static_cast<void*>(pNew), 0, sizeof(T) * static_cast<size_t>(iSize));
            if (m_pData)
            {
                int iKeep = m_iNumElem < iSize ? m_iNumElem : iSize;
                std::memcpy(static_cast<void*>(pNew), m_pData, sizeof(T) * static_cast<size_t>(iKeep));
                a_Free(m_pData);
            }
            m_pData = pNew;
            m_iNumElem = iSize;
            m_iMaxNum = iSize;
            return;
        }
        m_iNumElem = iSize;
    }

    void Allocate(int iSize)
    {
        A_ASSERT(iSize >= 0);
        if (iSize <= 0)
            return;
        T* pNew = static_cast<T*>(a_Allocate(sizeof(T) * static_cast<size_t>(m_iMaxNum + iSize)));
        if (m_pData)
        {
            std::memcpy(static_cast<void*>(pNew), m_pData, sizeof(T) * static_cast<size_t>(m_iNumElem));
            a_Free(m_pData);
        }
        m_pData = pNew;
        m_iMaxNum += iSize;
    }

    int Add(ARG_T item)
    {
        if (m_iNumElem >= m_iMaxNum)
            Allocate(m_iGrowBy);
        m_pData[m_iNumElem] = item;
        return m_iNumElem++;
    }

    void RemoveAt(int iIndex, int iCount = 1)
    {
        if (iCount == 0)
            return;
        A_ASSERT(iIndex >= 0 && iIndex < m_iNumElem);
        A_ASSERT(iIndex + iCount <= m_iNumElem);
        if (iIndex < 0 || iIndex >= m_iNumElem || iCount < 0 || iIndex + iCount > m_iNumElem)
            return;
        int iMove = m_iNumElem - (iIndex + iCount);
        if (iMove > 0)
            std::memmove(static_cast<void*>(m_pData + iIndex), m_pData + iIndex + iCount,
                         sizeof(T) * static_cast<size_t>(iMove));
        m_iNumElem -= iCount;
    }

    T& operator[](int i)
    {
        A_ASSERT(i >= 0 && i < m_iNumElem);
        return m_pData[i];
    }
    const T& operator[](int i) const
    {
        A_ASSERT(i >= 0 && i < m_iNumElem);
        return m_pData[i];
    }

    int GetSize() const { return m_iNumElem; }
    int GetCapacity() const { return m_iMaxNum; }
    T* GetData() { return m_pData; }

private:
    T* m_pData = nullptr;
    int m_iNumElem = 0;
    int m_iMaxNum = 0;
    int m_iGrowBy = 16;
};
