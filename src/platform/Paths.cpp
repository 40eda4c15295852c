#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace platform::Paths {
namespace {

const QString kProgram = QStringLiteral("\\redazu\\");
const QString kData = QStringLiteral("\\redazu\\brvsch\\");

QString matchEntry(const QString& dir, const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return name;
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

namespace {

// The folder where the desktop mounts the user's removable media.
QString mediaRoot()
{
    QString user = qEnvironmentVariable("USER");
    if (const passwd* pw = ::getpwuid(::getuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    return user.isEmpty() ? QString() : QStringLiteral("/media/") + user;
}

QString withoutTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

}  // namespace

QList<Drive> drives()
{
    QList<Drive> table;
    auto named = [&table](QChar letter) {
        for (const Drive& d : table)
            if (d.letter == letter)
                return true;
        return false;
    };
    const QStringList entries = qEnvironmentVariable("BRIVOLA_DRIVES").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& e : entries) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QString folder = e.mid(2).trimmed();
        if (eq != 1 || folder.isEmpty())
            continue;
        const QChar letter = e[0].toLower();
        if (letter < QLatin1Char('a') || letter > QLatin1Char('z') || named(letter))
            continue;  // the first entry for a letter counts
        table.append({letter, withoutTrailingSlash(folder)});
    }
    if (!named(QLatin1Char('c')))
        table.append({QLatin1Char('c'), currentDrive()});
    if (!named(QLatin1Char('a')))
        table.append({QLatin1Char('a'), currentDrive() + QStringLiteral("/floppy")});

    const QString media = mediaRoot();
    if (!media.isEmpty()) {
        QStringList taken;
        for (const Drive& d : table)
            taken << QFileInfo(d.folder).canonicalFilePath();
        QStringList mounted = QDir(media).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QChar next = QLatin1Char('d');
        for (const QString& name : mounted) {
            const QString folder = media + QLatin1Char('/') + name;
            if (taken.contains(QFileInfo(folder).canonicalFilePath()))
                continue;  // the table names it already
            while (next <= QLatin1Char('z') && named(next))
                next = QChar(next.unicode() + 1);
            if (next > QLatin1Char('z'))
                break;
            table.append({next, folder});
            next = QChar(next.unicode() + 1);
        }
    }
    std::sort(table.begin(), table.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return table;
}

QString driveFolder(QChar letter)
{
    const QChar wanted = letter.toLower();
    for (const Drive& d : drives())
        if (d.letter == wanted)
            return d.folder;
    return {};
}

bool driveReady(QChar letter)
{
    const QString folder = driveFolder(letter);
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QString localPath(const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return {};
    if (s.startsWith(QLatin1Char('/')))
        return s;  // a path this program stored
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
    return QDir().mkpath(data) && QFileInfo(data).isDir();
}

}  // namespace platform::Paths
