/*
 * Picks out the program's own files in a folder, for backup and for restore, and copies single
 * files so that a target is replaced whole or not at all. Both collectors filter with
 * IsProductName and sort with byName, but the backup one accepts links to plain files while the
 * restore one judges each entry by itself. The copy opens its source once and does its checks and
 * reads on that descriptor. Its failures travel as errno codes until errorTextOf turns them into
 * the Italian text for the user.
 */
#include "ProductFiles.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/ArchiveStore.h"

namespace exchange {
namespace {

bool byName(const QString& a, const QString& b)
{
    // Names that differ only in case, such as "BRV001.TOT" and "brv001.tot", can stand side by
    // side; the second comparison gives them a fixed order whatever order the folder lists them
    // in.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// The plain files of a folder (symbolic links to plain files included), in name order.
QStringList plainFiles(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // QDir::System also lets devices, pipes and broken links through the iterator; isFile()
        // follows a link and drops these.
        if (info.isFile())
            out << info.fileName();
    }
    std::sort(out.begin(), out.end(), byName);
    return out;
}

// True for "001" to "999", in ASCII digits only.
bool isArchiveNumber(QStringView s)
{
    if (s.size() != 3)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return s != u"000";
}

QString errorTextOf(int code)
{
    switch (code) {
    case ENOENT: return QStringLiteral("file o cartella inesistente");
    case EACCES:
    case EPERM: return QStringLiteral("accesso negato");
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return QStringLiteral("spazio esaurito sul supporto");
    case EROFS: return QStringLiteral("supporto protetto da scrittura");
    case EISDIR: return QStringLiteral("è una cartella");
    case ELOOP: return QStringLiteral("è un collegamento simbolico, non un file");
    case EINVAL: return QStringLiteral("non è un file ordinario");
    default: return QStringLiteral("errore di lettura o scrittura (%1)").arg(code);
    }
}

// Closes the descriptor on every way out of the copy. It must not be copied itself, or both copies
// would close the same number.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

QString FileErrorText(int code) { return errorTextOf(code); }

bool IsProductName(QStringView name)
{
    // Only the beginning counts, so a folder such as "brvaz0.bak" matches too; callers check the
    // kind of entry themselves.
    return name.startsWith(u"brv", Qt::CaseInsensitive) || name.startsWith(u"brivola", Qt::CaseInsensitive);
}

QStringList CollectBackupFiles(const QString& folder, FileSelection selection, const QString& nnn)
{
    QStringList out;
    const QString own = QStringLiteral("brv") + nnn + QLatin1Char('.');
    for (const QString& name : plainFiles(folder)) {
        if (!IsProductName(name) || name.compare(QLatin1String("BRIVOLA.BAK"), Qt::CaseInsensitive) == 0)
            continue;
        if (selection == FileSelection::OneArchive) {
            bool take = store::IsCardNotesName(name, nnn);
            if (!take && name.startsWith(own, Qt::CaseInsensitive)) {
                // An archive number as the extension names the notes of card nnn of that archive.
                const QStringView extension = QStringView(name).mid(own.size());
                // With nnn "001", "brv001.tot" and "brv001.001" are taken here, while "brv001.002"
                // is left to archive 002.
                take = !isArchiveNumber(extension) || extension == nnn;
            }
            if (!take)
                continue;
        }
        out << name;
    }
    return out;
}

QStringList CollectRestoreFiles(const QString& folder, QStringList* passedOver)
{
    QStringList out, other;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened looks like an empty one, and passedOver is not touched.
    if (!dir)
        return out;
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..") || !IsProductName(name))
            continue;
        // What the name is, not what a link leads to.
        struct stat st {};
        // The lookup uses the raw name bytes, so a name that does not survive decoding is still
        // found. An entry that cannot be examined is reported as passed over.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            other << name;
        else if (S_ISREG(st.st_mode))
            out << name;
        else if (!S_ISDIR(st.st_mode))
            other << name;  // a folder is no file to restore, and not said either
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), byName);
    std::sort(other.begin(), other.end(), byName);
    if (passedOver)
        *passedOver = other;
    return out;
}

bool SameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    // The canonical path of a missing folder is empty; without the first test two missing folders
    // would count as the same.
    return !ca.isEmpty() && ca == cb;
}

QString FileIn(const QString& folder, const QString& name)
{
    QString dir = folder;
    // "/data//" becomes "/data", but a lone "/" stays.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString exact = dir + QLatin1Char('/') + name;
    // The exact spelling wins when several spellings exist; when none does, this path is returned
    // all the same.
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir + QLatin1Char('/') + e;
    return exact;
}

bool CopyThroughTemporary(const QString& from, const QString& to, qint64* length, QString* error, bool followLinks)
{
    if (length)
        *length = 0;
    auto fail = [error](int code) {
        if (error)
            *error = errorTextOf(code);
        return false;
    };
    Fd in;
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the kind is
    // checked afterwards. O_NOFOLLOW makes a symbolic link fail with ELOOP.
    in.fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (in.fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    // Through a temporary file beside the target, which names no product file and which the next start
    // removes when the copy stopped midway (platform::WholeFile).
    platform::WholeFile out(to);
    if (!out.open())
        return fail(out.errorCode());
    // The mask can only be read by setting it, so it is put back at once. A source of mode 0664
    // under mask 022 gives a copy of 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    out.setPermissions((st.st_mode & 0777) & ~mask);

    // One buffer of 1 MiB serves all calls, so two copies must not run at the same time.
    static std::vector<char> buffer(size_t(1) << 20);
    qint64 copied = 0;
    int code = 0;
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            code = errno;
            break;
        }
        if (got == 0)
            break;
        if (!out.write(buffer.data(), got)) {
            code = out.errorCode();
            break;
        }
        copied += got;
    }
    struct stat after {};
    // A file of 5000 bytes that grows to 5200 during the reading fails here; a change that keeps
    // the length goes unnoticed.
    if (code == 0 && (copied != st.st_size || ::fstat(in.fd, &after) != 0 || after.st_size != st.st_size))
        code = EIO;  // the file changed while it was read
    if (code == 0 && !out.commit(false))
        code = out.errorCode();
    if (code != 0) {
        out.cancel();
        return fail(code);
    }
    if (length)
        *length = copied;
    return true;
}

QString NameList(const QStringList& names, int shown)
{
    QStringList lines = names.mid(0, shown);
    // Twelve names with shown at 10 give ten lines and then "... e altri 2".
    if (names.size() > shown)
        lines << QStringLiteral("... e altri %1").arg(names.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace exchange
