#include "UserTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace shell {

namespace {

QString path() { return platform::Paths::dataFile(UserTableFile); }

}  // namespace

int ReadUserTable(UserTable& table)
{
    const auto lines = platform::TextFile::readLines(path());
    if (!lines || lines->size() < UserTableLines) {
        for (int u = 1; u <= Users; ++u)
            table.row[u] = UserRow{};
        return 1;
    }
    for (int u = 1; u <= Users; ++u) {
        const int first = (u - 1) * UserFields;
        table.row[u] = UserRow{lines->at(first), lines->at(first + 1), lines->at(first + 2), lines->at(first + 3),
                               lines->at(first + 4)};
    }
    return 0;
}

bool WriteUserTable(const UserTable& table)
{
    QStringList lines;
    lines.reserve(UserTableLines);
    for (int u = 1; u <= Users; ++u) {
        const UserRow& r = table.row[u];
        lines << r.Name << r.Password << r.Level << r.Reserved << r.Flags;
    }
    return platform::TextFile::writeLines(path(), lines);
}

bool DeleteUserTable()
{
    const QString file = path();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(file);
}

UserTable AdministratorDefaults()
{
    UserTable table;
    table.row[1] = UserRow{DefaultAdministratorName, DefaultAdministratorPassword, QStringLiteral("9"), QString(),
                           QString(500, QLatin1Char('0'))};
    return table;
}

std::optional<QString> ScramblePassword(const QString& typed)
{
    const QString p = platform::trimBlanks(typed);
    const qsizetype n = p.size();
    if (n > LongestPassword)
        return std::nullopt;
    QString out;
    out.reserve(n + 1);
    out += cp1252::toUnicode(static_cast<unsigned char>(n + 64));
    for (qsizetype i = 1; i <= n; ++i) {
        const int code = cp1252::fromUnicode(p[i - 1]);
        // A control character could turn into a line break of the file; a code past 255 has no character.
        if (code < 0x20 || code + 2 * i > 255)
            return std::nullopt;
        out += cp1252::toUnicode(static_cast<unsigned char>(code + 2 * i));
    }
    return out;
}

QString UnscramblePassword(const QString& stored)
{
    const QString s = platform::trimBlanks(stored);
    if (s.size() <= 1)
        return QString();
    QString out;
    out.reserve(s.size() - 1);
    for (qsizetype j = 1; j < s.size(); ++j) {
        const int code = cp1252::fromUnicode(s[j]) - 2 * int(j);
        out += code >= 0x20 ? cp1252::toUnicode(static_cast<unsigned char>(code)) : QChar(u'?');
    }
    return out;
}

bool HasNoPassword(const QString& stored) { return stored.size() <= 1; }

int FindUserByPassword(const UserTable& table, const QString& entry)
{
    const auto scrambled = ScramblePassword(entry);
    if (!scrambled)
        return 0;
    for (int u = 1; u <= Users; ++u) {
        const QString& stored = table.row[u].Password;
        if (!HasNoPassword(stored) && stored == *scrambled)
            return u;
    }
    return 0;
}

QString userCaption(int user, const QString& name)
{
    return QStringLiteral(" %1 ").arg(user, 2, 10, QLatin1Char('0')) + name;
}

}  // namespace shell
