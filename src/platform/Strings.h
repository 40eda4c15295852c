#pragma once
#include <QString>
#include <QStringView>

namespace platform {

// The text without the blanks (spaces) before and after it; other characters stay.
inline QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b).toString();
}

}  // namespace platform
