#pragma once
// A vector of pointers (or other plain items) with the common layer's growth rule:
// capacity 5 first, then count + count / 2 + 3.
#include <cstring>
#include <type_traits>

#include "QuarnEngine/Quarn/ACommon/ACommon.h"

template <class T>
class PointerVector
{
    static_assert(std::is_trivially_copyable_v<T>, "PointerVector holds plain items");

public:
    PointerVector() = default;
    PointerVector(const PointerVector&) = delete;
    PointerVector& operator=(const PointerVector&) = delete;
    ~PointerVector() { Free(); }

    void push_back(const T& item)
    {
        T value = item; // the item may live in our own storage
        Grow();
        _data[_cur_size] = value;
        _cur_size++;
        _finish = _data + _cur_size;
    }

    void insert(int pos, const T& item)
    {
        A_ASSERT(pos >= 0 && pos <= _cur_size);
        T value = item;
        Grow();
        if (pos < _cur_size)
            std::memmove(static_cast<void*>(_data + pos + 1), _data + pos, sizeof(T) * static_cast<size_t>(_cur_size - pos));
        _data[pos] = value;
        _cur_size++;
        _finish = _data + _cur_size;
    }

    void erase(int pos)
    {
        A_ASSERT(pos >= 0 && pos < _cur_size);
        if (pos < 0 || pos >= _cur_size)
            return;
        if (pos + 1 < _cur_size)
            std::memmove(static_cast<void*>(_data + pos), _data + pos + 1, sizeof(T) * static_cast<size_t>(_cur_size - pos - 1));
        _cur_size--;
        _finish = _data + _cur_size;
    }

    T& operator[](int pos)
    {
        A_ASSERT(pos >= 0 && pos < _cur_size);
        return _data[pos];
    }
    const T& operator[](int pos) const
    {
        A_ASSERT(pos >= 0 && pos < _cur_size);
        return _data[pos];
    }

    void Assign(int count, const T& value)
    {
        Free();
        if (count <= 0)
            return;
        _data = static_cast<T*>(a_Allocate(sizeof(T) * static_cast<size_t>(count)));
        for (int i = 0; i < count; i++)
            _data[i] = value;
        _max_size = count;
        _cur_size = count;
        _finish = _data + count;
    }

    void Free()
    {
        a_Free(_data);
        _data = nullptr;
        _finish = nullptr;
        _max_size = 0;
        _cur_size = 0;
    }

    void clear()
    {
        _cur_size = 0;
        _finish = _data;
    }

    int size() const { return _cur_size; }
    int capacity() const { return _max_size; }
    bool empty() const { return _cur_size == 0; }
    T* begin() { return _data; }
    T* end() { return _finish; }

private:
    void Grow()
    {
        if (_cur_size != _max_size)
            return;
        int iNew = _cur_size + 1 < 5 ? 5 : _cur_size + _cur_size / 2 + 3;
        T* p = static_cast<T*>(a_Allocate(sizeof(T) * static_cast<size_t>(iNew)));
        if (_data)
        {
            std::memcpy(static_cast<void*>(p), _data, sizeof(T) * static_cast<size_t>(_cur_size));
            a_Free(_data);
        }
        _data = p;
        _max_size = iNew;
        _finish = _data + _cur_size;
    }

    T* _data = nullptr;
    T* _finish = nullptr;
    int _max_size = 0;
    int _cur_size = 0;
};
