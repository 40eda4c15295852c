#pragma once
// Building blocks of the fixed-length records: every field is a run of bytes with alignment 1, so a record
// struct made of them has exactly the size and offsets of its layout on disk and is read and written whole.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Cp1252.h"

namespace platform {

// Text of a fixed width, one Windows-1252 byte per character, padded with blanks.
template <int N>
struct FixedText {
    char b[N];

    static constexpr int width = N;

    // The text as stored, trailing blanks included.
    QString text() const { return cp1252::decode(QByteArrayView(b, N)); }
    // The text without the blanks around it.
    QString trimmed() const
    {
        int s = 0, e = N;
        while (s < e && b[s] == ' ')
            ++s;
        while (e > s && b[e - 1] == ' ')
            --e;
        return cp1252::decode(QByteArrayView(b + s, e - s));
    }
    // Stores the text left-aligned, cut to N characters and padded with blanks.
    void set(QStringView s) { cp1252::encodeFixed(s, b, N, ' '); }
    void fill(char c) { std::memset(b, c, N); }
    void blank() { fill(' '); }
    bool isBlank() const
    {
        for (char c : b)
            if (c != ' ')
                return false;
        return true;
    }
    // True when every byte is a NUL, as a record read past the end of its file gives.
    bool isNul() const
    {
        for (char c : b)
            if (c != 0)
                return false;
        return true;
    }
    // NUL bytes count as blanks.
    void nulToBlank()
    {
        for (char& c : b)
            if (c == 0)
                c = ' ';
    }
};

template <int Bytes, typename T>
struct LittleEndian {
    unsigned char b[Bytes];

    operator T() const
    {
        std::make_unsigned_t<T> v = 0;
        for (int i = Bytes - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return static_cast<T>(v);
    }
    LittleEndian& operator=(T value)
    {
        auto v = static_cast<std::make_unsigned_t<T>>(value);
        for (int i = 0; i < Bytes; ++i) {
            b[i] = static_cast<unsigned char>(v & 0xFF);
            v >>= 8;
        }
        return *this;
    }
};

// Integer: signed 16-bit little-endian.
using LeInt16 = LittleEndian<2, std::int16_t>;
// Long: signed 32-bit little-endian.
using LeInt32 = LittleEndian<4, std::int32_t>;

// Double: 8-byte IEEE value, little-endian.
struct LeDouble {
    unsigned char b[8];
    operator double() const
    {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | b[i];
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    LeDouble& operator=(double d)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<unsigned char>(v & 0xFF);
            v >>= 8;
        }
        return *this;
    }
};

// A record type that can be read and written whole.
template <typename R>
concept FixedRecord = std::is_trivially_copyable_v<R> && std::is_standard_layout_v<R> && alignof(R) == 1;

}  // namespace platform
