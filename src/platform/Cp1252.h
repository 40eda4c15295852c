#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, by its own table. The five bytes the code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// map to the C1 controls of the same value and back, so every byte survives a round trip.
namespace cp1252 {

QChar toUnicode(unsigned char byte);
// The byte for a character, or -1 when the code page cannot hold it.
int fromUnicode(QChar c);
bool canEncode(QChar c);
bool canEncode(QStringView s);

QString decode(QByteArrayView bytes);
// Characters the code page cannot hold become '?'.
QByteArray encode(QStringView text);
// Encodes into exactly `width` bytes: cut to the first `width` characters, padded with `pad`.
void encodeFixed(QStringView text, char* out, int width, char pad = ' ');

// Upper-casing by the fixed table of the code page: a-z, à-þ except ÷, š→Š, œ→Œ, ž→Ž, ÿ→Ÿ; ß and µ stay.
unsigned char upperByte(unsigned char byte);
QChar upper(QChar c);
QString upper(QStringView text);

}  // namespace cp1252
