/*
 * Carries a backup into a folder by way of a staging folder, and repairs a run that stopped
 * midway. begin records the destination and the staging folder before creating anything, noteMoves
 * records the pairs of names before the first rename, and finish clears up. Callers must keep that
 * order, because recoverBackup decides from those records alone: without noted moves it throws the
 * staging folder away, with them it carries out the renames still open.
 */
#include "BackupJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace exchange {
namespace {

using platform::journalFields;
using platform::journalLine;

const QString FolderPrefix = QStringLiteral(".brivola-copia-");

// rename replaces an existing target in one step, which QFile::rename refuses to do, and it leaves
// errno for move to report.
bool renamePath(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

platform::RecoveryResult recoverBackup(platform::DeadJournal& j)
{
    QString destination, folder;
    for (const QString& line : j.plan()) {
        const QStringList f = journalFields(line);
        if (f.value(0) == QLatin1String("destinazione"))
            destination = f.value(1);
        else if (f.value(0) == QLatin1String("preparati"))
            folder = f.value(1);
    }
    QStringList moves;
    for (const QString& line : j.notes()) {
        const QStringList f = journalFields(line);
        // Drops the tag and keeps a flat list of copy, name, copy, name; a later note replaces an
        // earlier one.
        if (f.value(0) == QLatin1String("sposta"))
            moves = f.mid(1);
    }
    platform::RecoveryResult r;
    r.title = QStringLiteral("Copie di backup");
    const QString where = QDir::toNativeSeparators(destination);
    const QString started =
        j.started().isValid()
            ? QStringLiteral(" iniziata il %1 alle %2")
                  .arg(j.started().toString(QStringLiteral("dd/MM/yyyy")), j.started().toString(QStringLiteral("HH:mm")))
            : QString();
    // Guards the recursive removal below: with destination /mnt/usb, only a folder beginning with
    // /mnt/usb/.brivola-copia- goes further. A line too short to hold its path ends here as well,
    // since value() then yields an empty string.
    if (!folder.startsWith(destination + QLatin1Char('/') + FolderPrefix)) {
        r.settled = true;  // a plan that does not read
        return r;
    }
    if (!QFileInfo(destination).isDir()) {
        // The medium is not there: nothing can be finished or undone now.
        r.settled = true;
        r.text = QStringLiteral("La copia di backup nella cartella %1%2 si era interrotta e la cartella ora non è "
                                "raggiungibile: la copia in quella cartella potrebbe non essere completa, ripeterla.")
                     .arg(where, started);
        return r;
    }
    if (moves.isEmpty()) {
        QDir(folder).removeRecursively();
        r.settled = !QFileInfo::exists(folder);
        r.text = QStringLiteral("La copia di backup nella cartella %1%2 si era interrotta prima di sostituire i file: è "
                                "stata annullata e la cartella è com'era prima.")
                     .arg(where, started);
        return r;
    }
    bool all = true;
    for (qsizetype i = 0; i + 1 < moves.size(); i += 2) {
        const QString from = folder + QLatin1Char('/') + moves[i];
        // A copy no longer in the folder was renamed before the stop, so it is skipped; that lets
        // this loop run again after a partial recovery.
        if (QFileInfo::exists(from) && !renamePath(from, destination + QLatin1Char('/') + moves[i + 1]))
            all = false;
    }
    if (!all)
        return r;  // tried again at the next start
    // Only now, because a copy whose rename failed still lies in this folder.
    QDir(folder).removeRecursively();
    r.settled = !QFileInfo::exists(folder);
    r.text = QStringLiteral("La copia di backup nella cartella %1%2 si era interrotta mentre sostituiva i file: è stata "
                            "completata.")
                 .arg(where, started);
    return r;
}

}  // namespace

BackupJournal::~BackupJournal() = default;

bool BackupJournal::begin(const QString& destination, QString* why, int* code)
{
    *code = 0;
    m_destination = destination;
    do {
        // Forty random bits in base 36 give at most eight characters; a name already taken is
        // drawn again.
        m_folder = destination + QLatin1Char('/') + FolderPrefix +
                   QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffull, 36);
    } while (QFileInfo::exists(m_folder));
    QString error;
    // The journal comes before the folder: a stop between the two leaves a plan whose folder does
    // not exist, which recovery settles as nothing moved.
    m_journal = platform::Journal::begin(BackupJournalKind, QString(),
                                         {journalLine({QStringLiteral("destinazione"), destination}),
                                          journalLine({QStringLiteral("preparati"), m_folder})},
                                         &error);
    if (!m_journal) {
        *why = QStringLiteral("impossibile scrivere il giornale della copia nella cartella dei dati (%1)").arg(error);
        return false;
    }
    if (::mkdir(QFile::encodeName(m_folder).constData(), 0777) != 0) {
        *code = errno;
        *why = QStringLiteral("impossibile creare una cartella nella cartella %1").arg(QDir::toNativeSeparators(destination));
        m_journal->finish();
        m_journal.reset();
        return false;
    }
    return true;
}

QString BackupJournal::staged(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

bool BackupJournal::noteMoves(const QList<std::pair<QString, QString>>& moves, QString* why)
{
    // The pairs share one line because recovery keeps just the last such line it finds.
    QStringList fields{QStringLiteral("sposta")};
    for (const auto& [name, there] : moves)
        fields << name << there;
    if (m_journal && m_journal->note(journalLine(fields)))
        return true;
    *why = QStringLiteral("impossibile scrivere il giornale della copia nella cartella dei dati");
    return false;
}

bool BackupJournal::move(const QString& name, const QString& there, QString* why)
{
    if (renamePath(staged(name), m_destination + QLatin1Char('/') + there))
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void BackupJournal::finish()
{
    if (!m_journal)
        return;
    // Folder first: were the journal ended before it, a stop in between would leave a folder that
    // nothing remembers.
    if (QDir(m_folder).removeRecursively())
        m_journal->finish();
    m_journal.reset();
}

// Must not be called between the first move and the last: the copies still waiting in the folder
// would be removed with it.
void BackupJournal::abandon() { finish(); }

void RegisterBackupRecovery() { platform::JournalFolder::registerRecovery(BackupJournalKind, recoverBackup); }

}  // namespace exchange
