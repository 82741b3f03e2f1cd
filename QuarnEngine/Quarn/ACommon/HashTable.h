#pragma once
// A chained hash table keyed by strings (AString by default). Bucket counts come from
// the classic list of 28 primes; new nodes go to the head of their chain.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <new>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"
#include "QuarnEngine/Quarn/ACommon/AString.h"
#include "QuarnEngine/Quarn/ACommon/PointerVector.h"

// The first prime of the list greater than n (the last prime when none is).
uint64_t a_HashNextPrime(uint64_t n);

struct AStringHash
{
    uint64_t operator()(const AString& s) const { return a_HashString(s); }
};

// Zero-terminated wide texts as keys (the data tables' instance); the table keeps the pointers.
struct AWideTextHash
{
    uint64_t operator()(const wchar_t* s) const { return a_HashWideString(s); }
};
struct AWideTextEqual
{
    bool operator()(const wchar_t* a, const wchar_t* b) const { return std::wcscmp(a, b) == 0; }
};

template <class Key, class Value, class Hash = AStringHash, class Equal = std::equal_to<Key>>
class HashTable
{
public:
    struct Node
    {
        Node* pNext;
        Value value;
        Key key;
    };

    explicit HashTable(size_t nExpected = 100)
    {
        m_Buckets.Assign(static_cast<int>(a_HashNextPrime(nExpected)), nullptr);
    }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    ~HashTable() { Clear(); }

    Value* Find(const Key& key)
    {
        Node* n = m_Buckets[BucketOf(key, m_Buckets.size())];
        for (; n; n = n->pNext)
            if (Equal()(n->key, key))
                return &n->value;
        return nullptr;
    }

    // Returns the value stored under the key, adding the given one when the key is new.
    // bAdded tells which happened.
    Value& FindOrAdd(const Key& key, const Value& value, bool* bAdded = nullptr)
    {
        Resize(m_nCount + 1);
        size_t b = BucketOf(key, m_Buckets.size());
        for (Node* n = m_Buckets[static_cast<int>(b)]; n; n = n->pNext)
        {
            if (Equal()(n->key, key))
            {
                if (bAdded)
                    *bAdded = false;
                return n->value;
            }
        }
        Node* n = new (a_Allocate(sizeof(Node))) Node{m_Buckets[static_cast<int>(b)], value, key};
        m_Buckets[static_cast<int>(b)] = n;
        m_nCount++;
        if (bAdded)
            *bAdded = true;
        return n->value;
    }

    void Resize(size_t nNeeded)
    {
        size_t nOld = static_cast<size_t>(m_Buckets.size());
        if (nNeeded <= nOld)
            return;
        size_t nNew = static_cast<size_t>(a_HashNextPrime(nNeeded));
        if (nNew <= nOld)
            return;
        PointerVector<Node*> fresh;
        fresh.Assign(static_cast<int>(nNew), nullptr);
        for (size_t i = 0; i < nOld; i++)
        {
            Node* n = m_Buckets[static_cast<int>(i)];
            while (n)
            {
                Node* next = n->pNext;
                size_t b = BucketOf(n->key, nNew);
                n->pNext = fresh[static_cast<int>(b)];
                fresh[static_cast<int>(b)] = n;
                n = next;
            }
        }
        m_Buckets.Assign(static_cast<int>(nNew), nullptr);
        for (size_t i = 0; i < nNew; i++)
            m_Buckets[static_cast<int>(i)] = fresh[static_cast<int>(i)];
    }

    void Clear()
    {
        for (int i = 0; i < m_Buckets.size(); i++)
        {
            Node* n = m_Buckets[i];
            while (n)
            {
                Node* next = n->pNext;
                n->~Node();
                a_Free(n);
                n = next;
            }
            m_Buckets[i] = nullptr;
        }
        m_nCount = 0;
    }

    size_t size() const { return m_nCount; }
    size_t BucketCount() const { return static_cast<size_t>(m_Buckets.size()); }

    // Walks bucket by bucket, each chain from its head.
    class Iterator
    {
    public:
        Iterator(HashTable* t, int bucket, Node* node) : m_pTable(t), m_iBucket(bucket), m_pNode(node) {}
        static Iterator Begin(HashTable* t)
        {
            Iterator it(t, 0, nullptr);
            it.SkipEmpty();
            return it;
        }
        static Iterator End(HashTable* t) { return Iterator(t, t->m_Buckets.size(), nullptr); }
        bool operator==(const Iterator& o) const { return m_pNode == o.m_pNode; }
        bool operator!=(const Iterator& o) const { return m_pNode != o.m_pNode; }
        Node* operator->() const { return m_pNode; }
        Node& operator*() const { return *m_pNode; }
        Iterator& operator++()
        {
            if (m_pNode && m_pNode->pNext)
            {
                m_pNode = m_pNode->pNext;
                return *this;
            }
            m_iBucket++;
            m_pNode = nullptr;
            SkipEmpty();
            return *this;
        }

    private:
        void SkipEmpty()
        {
            while (m_iBucket < m_pTable->m_Buckets.size())
            {
                m_pNode = m_pTable->m_Buckets[m_iBucket];
                if (m_pNode)
                    return;
                m_iBucket++;
            }
            m_pNode = nullptr;
        }
        HashTable* m_pTable;
        int m_iBucket;
        Node* m_pNode;
    };

    Iterator begin() { return Iterator::Begin(this); }
    Iterator end() { return Iterator::End(this); }

private:
    size_t BucketOf(const Key& key, size_t nBuckets) const
    {
        return static_cast<size_t>(Hash()(key) % nBuckets);
    }

    PointerVector<Node*> m_Buckets;
    size_t m_nCount = 0;
};
