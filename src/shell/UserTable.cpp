/*
 * Reads, merges and writes the table of users, a text file with a fixed run of lines for each
 * user, and converts their passwords to and from the stored form. A window keeps the table as it
 * was read beside its edited copy and passes both to StoreUserTable, which compares them with the
 * file as it is at that moment. Passwords are held scrambled in the file and looked up in that
 * form. NoUserTable supplies the rows to merge against when the file gives no table.
 */
#include "UserTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <map>

#include "platform/Cp1252.h"
#include "platform/GuardedFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace shell {

namespace {

QString path() { return platform::Paths::dataFile(UserTableFile); }

}  // namespace

// The table as lines, rows 1 to 99 (ReadUserTable's reading: fewer lines than a table give an empty one).
static int TableFromLines(const std::optional<QStringList>& lines, UserTable& table)
{
    // A short file is not read in part: the rows are blanked, so nothing of an earlier reading
    // remains, and 1 tells the caller that there is no table.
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

// The order of the fields must stay that of TableFromLines, which tells them apart by position
// alone.
static QStringList LinesOf(const UserTable& table)
{
    QStringList lines;
    lines.reserve(UserTableLines);
    for (int u = 1; u <= Users; ++u) {
        const UserRow& r = table.row[u];
        lines << r.Name << r.Password << r.Level << r.Reserved << r.Flags;
    }
    return lines;
}

// Two rows the same as the file holds them (a value is written as one line).
static bool SameRow(const UserRow& a, const UserRow& b)
{
    using platform::TextFile::singleLine;
    return singleLine(a.Name) == singleLine(b.Name) && singleLine(a.Password) == singleLine(b.Password) &&
           singleLine(a.Level) == singleLine(b.Level) && singleLine(a.Reserved) == singleLine(b.Reserved) &&
           singleLine(a.Flags) == singleLine(b.Flags);
}

int ReadUserTable(UserTable& table) { return TableFromLines(platform::TextFile::readLines(path()), table); }

// A three-way merge by user: `read` is the common starting point, `mine` the edited copy, and the
// file the other side. Each pass takes the lock, reads the file afresh and then either writes or
// asks about the conflicts and starts again. `stored` may be null; it is filled only after a
// successful write.
UserTableStore StoreUserTable(const UserTable& read, const UserTable& mine, UserTable* stored)
{
    const QString file = path();
    // The users changed on both sides that the user was asked about, with the other copy's row as it was then,
    // and the answer: true keeps the other's.
    std::map<int, UserRow> asked;
    bool keepTheirs = false;
    for (;;) {
        UserTable out;
        QList<int> conflicts;
        {
            // Reading, comparing and writing happen within one turn, so the merge rests on the
            // contents it replaces. The block ends before the question, so other workstations need
            // not wait for the answer.
            platform::FileTurn turn(file);
            if (!turn.held()) {
                platform::msgBox(platform::GuardedFile::refusalMessage(turn, file), platform::Buttons::Ok,
                                 platform::Icon::Exclamation, QStringLiteral("Attenzione"));
                return UserTableStore::Busy;
            }
            const auto now = turn.current();
            UserTable theirs;
            // No table on file (none made yet, or deleted meanwhile) is "no users", read as a window reads it.
            if (TableFromLines(now ? std::optional<QStringList>(platform::TextFile::decodeLines(*now)) : std::nullopt,
                               theirs) != 0)
                theirs = NoUserTable();
            // Rows are compared whole. If Level was "1" when read, "1" on file and "5" here, mine
            // is taken; "1", "5" and "1" takes theirs; "1", "5" and "7" is a conflict. Changes to
            // two different fields of one user conflict as well.
            for (int u = 1; u <= Users; ++u) {
                const UserRow &b = read.row[u], &t = theirs.row[u], &m = mine.row[u];
                if (SameRow(t, b) || SameRow(m, t))
                    out.row[u] = m;
                else if (SameRow(m, b))
                    out.row[u] = t;
                else if (const auto a = asked.find(u); a != asked.end() && SameRow(a->second, t))
                    out.row[u] = keepTheirs ? t : m;
                else
                    conflicts << u;
            }
            if (conflicts.isEmpty()) {
                if (!turn.write(platform::TextFile::encodeLines(LinesOf(out))))
                    return UserTableStore::Failed;
                if (stored)
                    *stored = out;
                return UserTableStore::Written;
            }
            // Remembers the row the question is about, so that the next pass can tell whether the
            // other side has changed it again and must ask anew.
            for (int u : conflicts)
                asked[u] = theirs.row[u];
        }
        // Asked with the lock let go; the answer holds for these users while the other's rows stay as asked about.
        QStringList names;
        for (int u : conflicts) {
            const QString name = mine.row[u].Name.trimmed().isEmpty() ? asked[u].Name.trimmed() : mine.row[u].Name.trimmed();
            names << (name.isEmpty() ? QString::number(u) : QStringLiteral("%1 (%2)").arg(u).arg(name));
        }
        const auto answer = platform::msgBox(
            QStringLiteral("La tabella degli utenti è stata modificata da un'altra postazione dopo l'apertura di questa "
                           "finestra, e questi utenti sono stati cambiati su entrambe: %1.\nLe modifiche dell'altra "
                           "postazione agli altri utenti vengono mantenute.\n\nSì: tenere per questi utenti le "
                           "modifiche dell'altra postazione.\nNo: scrivere sopra le modifiche dell'altra "
                           "postazione.\nAnnulla: tornare alla finestra senza memorizzare.")
                .arg(names.join(QStringLiteral(", "))),
            platform::Buttons::YesNoCancel, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
        // Cancelling leaves the file as it is, since nothing is written while a conflict is open.
        if (answer != platform::Answer::Yes && answer != platform::Answer::No)
            return UserTableStore::Cancelled;
        // The answer is not written straight away: the lock was released meanwhile, so the next
        // pass reads and compares again.
        keepTheirs = answer == platform::Answer::Yes;
    }
}

bool DeleteUserTable()
{
    const QString file = path();
    const QFileInfo info(file);
    // exists() follows a link and is false when its target is gone; the second test lets such a
    // link be removed too. With nothing there, the deletion counts as done.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(file);
}

// The password is in its typed form here, unlike in a table read from file; NoUserTable scrambles
// it.
UserTable AdministratorDefaults()
{
    UserTable table;
    table.row[1] = UserRow{DefaultAdministratorName, DefaultAdministratorPassword, QStringLiteral("9"), QString(),
                           QString(500, QLatin1Char('0'))};
    return table;
}

UserTable NoUserTable()
{
    UserTable table = AdministratorDefaults();
    // Blank passwords are converted too: an empty one becomes the single character "@" (0 + 64),
    // which HasNoPassword still takes as none.
    for (int u = 1; u <= Users; ++u)
        table.row[u].Password = ScramblePassword(table.row[u].Password).value_or(QString());
    return table;
}

// The result is one character for the length followed by the typed ones, the i-th raised by 2i.
// "AB" gives 2 + 64 = "B", 65 + 2 = "C" and 66 + 4 = "F", so "BCF". An empty optional means that
// the text is too long or holds a character that cannot be stored.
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
    // Starts at 1 to skip the length character; "BCF" gives 67 - 2 = "A" and 70 - 4 = "B". A code
    // that falls below 0x20 is shown as "?".
    for (qsizetype j = 1; j < s.size(); ++j) {
        const int code = cp1252::fromUnicode(s[j]) - 2 * int(j);
        out += code >= 0x20 ? cp1252::toUnicode(static_cast<unsigned char>(code)) : QChar(u'?');
    }
    return out;
}

bool HasNoPassword(const QString& stored) { return stored.size() <= 1; }

// Returns the lowest user number that matches, or 0 for none. An empty entry scrambles to "@", and
// the test for no password keeps it from matching users who have none.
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
    // The number is padded to two digits: user 7 named "Ufficio" gives " 07 Ufficio".
    return QStringLiteral(" %1 ").arg(user, 2, 10, QLatin1Char('0')) + name;
}

}  // namespace shell
