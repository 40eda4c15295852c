/*
 * Serves the Internet menu's assistance program and the calculator command with independent
 * functions that share no state. Two of them only look something up, a code by menu index and a
 * program on the search path; the other two write to the program folder. The update replaces the
 * installed program only at its last step, so an early return leaves the old one in place.
 */
#include "Assistance.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace shell {

QString assistanceCommand(int index)
{
    // An entry's position is its menu index, so 7 gives "SCH009"; a change in length must be
    // matched in the bound below.
    static const char* const codes[8] = {"SCH005", "SCH001", "SCH011", "SCH007", "SCH008", "SCH002", "", "SCH009"};
    return index >= 0 && index < 8 ? QString::fromLatin1(codes[index]) : QString();
}

UpdateOutcome ApplyAssistantUpdate()
{
    // A pending file that exists but can't be opened also counts as NothingPending.
    QFile pending(platform::Paths::programFile(AssistancePending));
    if (!pending.open(QIODevice::ReadOnly))
        return UpdateOutcome::NothingPending;
    // QSaveFile writes to a temporary file until commit().
    QSaveFile installed(platform::Paths::programFile(AssistanceProgram));
    if (!installed.open(QIODevice::WriteOnly))
        return UpdateOutcome::Failed;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = pending.read(buffer, sizeof buffer);
        if (n < 0) {
            installed.cancelWriting();
            return UpdateOutcome::Failed;
        }
        if (n == 0)
            break;
        // A short write, as on a full disk, counts as failure.
        if (installed.write(buffer, n) != n) {
            installed.cancelWriting();
            return UpdateOutcome::Failed;
        }
    }
    const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther;
    // Permissions are set before the commit, so the program is already executable when it takes
    // its final name.
    if (!installed.flush() || !installed.setPermissions(executable)) {
        installed.cancelWriting();
        return UpdateOutcome::Failed;
    }
    if (!installed.commit())
        return UpdateOutcome::Failed;
    pending.close();
    pending.remove();  // one left behind is installed once more at the next start
    return UpdateOutcome::Installed;
}

bool writeArchiveFileMask(const QString& archiveNumber)
{
    // Blanks around the number would end up inside the pattern: " 12" gives "brv12*.*".
    return platform::TextFile::writeLines(platform::Paths::programFile(ArchiveFileMaskFile),
                                          {QStringLiteral("brv") + platform::trimBlanks(archiveNumber) +
                                           QStringLiteral("*.*")});
}

QString desktopCalculator()
{
    // Order is preference: the first name found wins.
    static const char* const calculators[] = {"gnome-calculator", "kcalc",       "mate-calc",  "galculator",
                                              "qalculate-qt",     "qalculate-gtk", "speedcrunch", "xcalc"};
    for (const char* name : calculators) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

}  // namespace shell
