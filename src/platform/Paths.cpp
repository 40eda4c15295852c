/*
 * Turns drive-style paths, written with backslashes and perhaps a drive letter, into paths of the
 * local file system. The path is split into names, and each one is looked up in the folder built
 * so far, so a correction of case in one folder decides where the next name is searched. Stored
 * paths try the drive table first and fall back to the current drive; the fixed program and data
 * folders use the current drive alone. Nothing is cached: the environment and the disk are read
 * again at each call.
 */
#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace platform::Paths {
namespace {

// Both end in a backslash, so a file name can be appended directly and the resolved folder keeps
// its final "/".
const QString kProgram = QStringLiteral("\\redazu\\");
const QString kData = QStringLiteral("\\redazu\\brvsch\\");

QString matchEntry(const QString& dir, const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return name;
    // The exact spelling wins, which also spares listing the folder. Otherwise the first entry
    // equal but for case is taken.
    if (QFileInfo::exists(dir + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return name;
}

}  // namespace

QString currentDrive()
{
    QString root = qEnvironmentVariable("BRIVOLA_ROOT");
    if (root.isEmpty()) {
        QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        if (xdg.isEmpty())
            xdg = QDir::homePath() + QStringLiteral("/.local/share");
        root = xdg + QStringLiteral("/brivola");
    }
    // Names are appended with their own "/", so the root must not end in one; a lone "/" is kept.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

namespace {

// The names below `base`, matched case-insensitively, with "." skipped and ".." never above `base`.
QString resolveBelow(const QString& base, const QString& relative)
{
    QString p = relative;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Noted before the split, which drops empty parts and with them the final "/".
    const bool trailing = p.endsWith(QLatin1Char('/'));
    QList<qsizetype> ends;
    QString out = base;
    while (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    const qsizetype root = out.size();
    for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!ends.isEmpty()) {
                ends.removeLast();
                // With base "/m", "a/bc/.." records the ends 4 and 7; ".." drops 7 and cuts back
                // to 4, leaving "/m/a".
                out.truncate(ends.isEmpty() ? root : ends.last());
            }
            continue;
        }
        out += QLatin1Char('/') + matchEntry(out, part);
        ends.append(out.size());
    }
    if (trailing)
        out += QLatin1Char('/');
    return out;
}

}  // namespace

QString driveFolder(QChar letter)
{
    const QChar wanted = letter.toUpper();
    const QStringList entries = qEnvironmentVariable("BRIVOLA_DRIVES").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& e : entries) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        // Exactly one character may stand before "=", with something after it; the first such
        // entry for the letter wins.
        if (eq == 1 && e[0].toUpper() == wanted && e.size() > 2)
            return e.mid(2).trimmed();
    }
    return {};
}

std::vector<Drive> drives()
{
    std::vector<Drive> list;
    const QString c = driveFolder(QLatin1Char('C'));
    // C goes in first, so a C entry in the table counts as already listed below.
    list.push_back({QLatin1Char('C'), c.isEmpty() ? currentDrive() : c});
    const QStringList entries = qEnvironmentVariable("BRIVOLA_DRIVES").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& e : entries) {
        if (e.size() < 3 || e[1] != QLatin1Char('=') || !e[0].isLetter() || e[0].unicode() > 'z')
            continue;
        const QChar letter = e[0].toUpper();
        const bool listed = std::any_of(list.begin(), list.end(), [&](const Drive& d) { return d.letter == letter; });
        if (!listed)
            list.push_back({letter, driveFolder(letter)});
    }
    return list;
}

QString localPath(const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return {};
    if (s.startsWith(QLatin1Char('/')))
        return s;  // a path this program stored
    // With "E=/media/usb", "E:\foto" becomes "/media/usb/foto"; without that entry, resolve drops
    // the letter and looks below the current drive.
    if (s.size() >= 2 && s[1] == QLatin1Char(':') && s[0].isLetter()) {
        const QString folder = driveFolder(s[0]);
        if (!folder.isEmpty())
            return resolveBelow(folder, s.mid(2));
    }
    return resolve(s);
}

QString resolve(const QString& drivePath)
{
    QString p = drivePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.size() >= 2 && p[1] == QLatin1Char(':'))
        p = p.mid(2);  // a drive letter names the current drive
    const bool trailing = p.endsWith(QLatin1Char('/'));
    // Every path lies inside the current drive: "." stays where it is and ".." goes one folder up, but never
    // above the drive's own folder.
    const QString drive = currentDrive();
    QList<qsizetype> ends;  // where the resolved path ends after each name, so that ".." can drop one
    QString out = drive;
    for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!ends.isEmpty()) {
                ends.removeLast();
                out.truncate(ends.isEmpty() ? drive.size() : ends.last());
            }
            continue;
        }
        out += QLatin1Char('/') + matchEntry(out, part);
        ends.append(out.size());
    }
    if (trailing)
        out += QLatin1Char('/');
    return out;
}

QString dataFolder() { return resolve(kData); }
QString programFolder() { return resolve(kProgram); }
QString dataFile(const QString& name) { return resolve(kData + name); }
QString programFile(const QString& name) { return resolve(kProgram + name); }

bool install()
{
    const QString data = dataFolder();
    // The data folder lies inside the program folder, so making its whole path creates both;
    // folders already there count as success.
    return QDir().mkpath(data) && QFileInfo(data).isDir();
}

}  // namespace platform::Paths
