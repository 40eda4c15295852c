/*
 * Runs an operation in a forked child whose file calls a preloaded layer counts, and judges it by
 * snapshots of the data folder. checkEveryStep drives the rest: it puts the starting snapshot
 * back, has runWithFault spoil one call, runs the caller's recovery in the parent and compares the
 * folder with the two states it accepts. The child's results reach the parent through the files on
 * disk, a pipe with the count and the report, and the exit status. faultRunMain has to come first
 * in a test program, since runWithFault does not fork when the layer's functions cannot be found.
 */
#include "FaultRun.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing {
namespace {

constexpr int StopExitCode = 86;  // as the layer ends a stopped child
constexpr unsigned ChildSeconds = 120;

using ArmFn = void (*)(long, int, int);
using DisarmFn = long (*)();

// Looked up at run time, so the program links without the layer; a null result is how the code
// tells that the layer is not loaded.
ArmFn armFn() { return reinterpret_cast<ArmFn>(::dlsym(RTLD_DEFAULT, "brivola_fault_arm")); }
DisarmFn disarmFn() { return reinterpret_cast<DisarmFn>(::dlsym(RTLD_DEFAULT, "brivola_fault_disarm")); }

// write may take only part of the bytes, so the rest is offered again. Any error but an
// interruption ends it quietly, and the parent then sees a short report or none.
void writeAllTo(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

}  // namespace

QString faultName(Fault f)
{
    switch (f) {
    case Fault::Stop:
        return QStringLiteral("stop");
    case Fault::Eio:
        return QStringLiteral("EIO");
    case Fault::Enospc:
        return QStringLiteral("ENOSPC");
    }
    return {};
}

FaultRun runWithFault(long n, Fault fault, const std::function<void()>& prepare,
                      const std::function<QString()>& operation)
{
    FaultRun run;
    ArmFn arm = armFn();
    DisarmFn disarm = disarmFn();
    if (!arm || !disarm) {
        run.said = QStringLiteral("the fault layer is not loaded");
        return run;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // A child that waits for good (a lock that never comes free) ends, and the run says so.
        ::alarm(ChildSeconds);
        // The alarm is already running here, so a prepare that hangs is ended too.
        if (prepare)
            prepare();
        // Stop is handed over as error 0, the other two faults as their errno value; the last
        // argument is 1 for Enospc only.
        arm(n, fault == Fault::Stop ? 0 : fault == Fault::Eio ? EIO : ENOSPC, fault == Fault::Enospc ? 1 : 0);
        const QString said = operation();
        // Disarmed before the report is written, so that the write to the pipe is neither counted
        // nor made to fail.
        const long calls = disarm();
        // The count stands on the first line and the report follows: 12 calls and "ok" travel as
        // "12\nok". The report may hold line breaks of its own, because the parent splits at the
        // first one only.
        writeAllTo(pipeFds[1], QByteArray::number(qlonglong(calls)) + '\n' + said.toUtf8());
        ::close(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray got;
    char buffer[4096];
    // Reads until the write end is closed everywhere, which is why the parent closed its own copy
    // first. Reading comes before waitpid: a report larger than the pipe holds would otherwise
    // block the child while the parent waits for it.
    for (;;) {
        const ssize_t r = ::read(pipeFds[0], buffer, sizeof buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got.append(buffer, r);
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.stopped = WIFEXITED(status) && WEXITSTATUS(status) == StopExitCode;
    const qsizetype line = got.indexOf('\n');
    if (line >= 0) {
        run.answered = true;
        run.calls = got.left(line).toLong();
        run.said = QString::fromUtf8(got.mid(line + 1));
        // The layer counts from 1, so with n = 5 a count of 4 means the operation ended before the
        // fault was due, and a count of 5 means it was met.
        run.completed = run.calls < n;
    } else if (!run.stopped) {
        run.said = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                       ? QStringLiteral("the child did not end within %1 s").arg(ChildSeconds)
                       : QStringLiteral("the child ended without an answer (status %1)").arg(status);
    }
    return run;
}

FolderState folderState(const QString& root)
{
    FolderState state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = base.relativeFilePath(path);
        // A turn's lock file and a waiter's mark belong to the turn, not to the data: one that a stopped copy
        // left is taken over at the next turn.
        const QString name = info.fileName();
        if (name.startsWith(QLatin1Char('.')) && (name.endsWith(QLatin1String(".lck")) || name.endsWith(QLatin1String(".wait"))))
            continue;
        // Asked before isDir, which follows links: a link to a folder would otherwise be recorded
        // as a folder.
        if (info.isSymLink()) {
            state.insert(rel, "<link>" + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            state.insert(rel, "<dir>");
        } else {
            QFile f(path);
            state.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
    }
    return state;
}

// The first pass finds names missing from b and contents that differ, the second only names
// missing from a. Both share the limit `shown`, so many differences in the first pass can crowd
// out the second. Equal states give an empty string.
QString stateDifference(const FolderState& a, const FolderState& b, int shown)
{
    QStringList lines;
    for (auto it = a.cbegin(); it != a.cend() && lines.size() < shown; ++it) {
        if (!b.contains(it.key()))
            lines << QStringLiteral("only before: ") + it.key();
        else if (b.value(it.key()) != it.value())
            lines << QStringLiteral("differs: %1 (%2 / %3 bytes)")
                         .arg(it.key())
                         .arg(it.value().size())
                         .arg(b.value(it.key()).size());
    }
    for (auto it = b.cbegin(); it != b.cend() && lines.size() < shown; ++it)
        if (!a.contains(it.key()))
            lines << QStringLiteral("only after: ") + it.key();
    return lines.join(QStringLiteral("; "));
}

void restoreFolderState(const QString& root, const FolderState& state)
{
    QDir dir(root);
    for (const QString& e : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = root + QLatin1Char('/') + e;
        const QFileInfo info(path);
        // A link to a folder is removed as a link; going into it would delete files outside root.
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    for (auto it = state.cbegin(); it != state.cend(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        if (it.value() == "<dir>") {
            dir.mkpath(path);
        } else if (it.value().startsWith("<link>")) {
            // Drops the six characters of "<link>", so "<link>/tmp/x" links to /tmp/x.
            QFile::link(QFile::decodeName(it.value().mid(6)), path);
        } else {
            dir.mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(it.value());
        }
    }
}

// The operation first runs whole, to learn the state after it and its number of calls, and then
// once for each n from the same starting state. On a failure it returns at once: the folder stays
// as the failing run left it and `count` is not written.
QString checkEveryStep(Fault fault, const QString& root, const EveryStep& step, EveryStepCount* count)
{
    const FolderState before = folderState(root);
    const QString journalPrefix = QStringLiteral(".brivola-giornale-");
    // Goes by the last part of the path, so a journal in a subfolder is found as well.
    auto journalsIn = [&](const FolderState& state) {
        QStringList found;
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            if (it.key().section(QLatin1Char('/'), -1).startsWith(journalPrefix))
                found << it.key();
        return found;
    };
    // A call number of 2^40 is out of reach, so nothing is stopped and the run gives the true
    // count.
    const FaultRun whole = runWithFault(1L << 40, Fault::Stop, step.prepare, step.operation);
    if (!whole.completed || !whole.said.startsWith(QLatin1String("ok")))
        return QStringLiteral("the operation did not complete on its own: ") + whole.said;
    const FolderState after = folderState(root);
    // After a whole operation recovery must have nothing to do: no notice and no change to the
    // folder. Otherwise `after` would not be a state that later runs could be compared with.
    if (!step.recover().isEmpty())
        return QStringLiteral("the start after a whole operation told something");
    if (folderState(root) != after)
        return QStringLiteral("the start after a whole operation changed the folder: ") +
               stateDifference(after, folderState(root));
    EveryStepCount counted;
    const bool timing = qEnvironmentVariableIsSet("BRIVOLA_FAULT_TIMING");
    for (long n = 1;; ++n) {
        QElapsedTimer t;
        t.start();
        restoreFolderState(root, before);
        const qint64 t1 = t.elapsed();
        const FaultRun run = runWithFault(n, fault, step.prepare, step.operation);
        const qint64 t2 = t.elapsed();
        // Looked for before recovery, which is expected to clear the journal away; whether one
        // stood here decides below if a notice is due.
        const bool journal = !journalsIn(folderState(root)).isEmpty();
        const QStringList told = step.recover();
        const qint64 t3 = t.elapsed();
        const FolderState now = folderState(root);
        if (timing)
            std::fprintf(stderr, "restore %lld run %lld recover %lld state %lld\n", t1, t2 - t1, t3 - t2, t.elapsed() - t3);
        const QString where = QStringLiteral("%1 at call %2 of %3: ").arg(faultName(fault)).arg(n).arg(whole.calls);
        ++counted.runs;
        const bool isBefore = now == before, isAfter = now == after;
        // alsoRight is optional and asked only when the folder matches neither state. A run it
        // accepts skips the checks of notices and of the report below.
        const bool other = !isBefore && !isAfter && step.alsoRight && step.alsoRight(now, told);
        if (!isBefore && !isAfter && !other)
            return where + QStringLiteral("neither before (") + stateDifference(before, now) +
                   QStringLiteral(") nor after (") + stateDifference(after, now) + QStringLiteral(")") +
                   (told.isEmpty() ? QString() : QStringLiteral("; told: ") + told.join(QStringLiteral(" / ")));
        if (!journalsIn(now).isEmpty())
            return where + QStringLiteral("a journal is left: ") + journalsIn(now).join(QStringLiteral(", "));
        if (!run.stopped && !run.answered)
            return where + run.said;
        // A run that met its fault and still answered must have said something, whichever outcome
        // it claims.
        if (!run.stopped && !run.completed && run.said.isEmpty())
            return where + QStringLiteral("the operation ended without a report");
        if (fault == Fault::Stop && !other) {
            if (journal) {
                if (told.size() != 1)
                    return where + QStringLiteral("%1 notices where one was due: %2")
                                       .arg(told.size())
                                       .arg(told.join(QStringLiteral(" / ")));
                // isAfter picks the word to look for, and the same test then picks the counter, so
                // a run counts as finished or undone only once its notice agrees with the folder.
                const bool says = told[0].contains(isAfter ? QLatin1String("completat") : QLatin1String("annullat"));
                if (!says)
                    return where + QStringLiteral("the notice does not say what became of it: ") + told[0];
                (isAfter ? counted.finished : counted.undone)++;
            } else if (!told.isEmpty()) {
                return where + QStringLiteral("told without a journal: ") + told.join(QStringLiteral(" / "));
            }
        }
        if (fault != Fault::Stop && !run.completed && !run.stopped && !other) {
            const bool saidOk = run.said.startsWith(QLatin1String("ok"));
            // A failure said, whose change the next start then finished (and said so), is right too.
            const bool finishedLater = isAfter && told.size() == 1 && told[0].contains(QLatin1String("completat"));
            // "ok" has to go with the state after and any other report with the state before. The
            // one exception: the operation reports a failure, recovery completes the change, and
            // its single notice says so.
            if (saidOk != isAfter && !finishedLater)
                return where + QStringLiteral("the operation said \"%1\" and the folder is as %2")
                                   .arg(run.said, isAfter ? QStringLiteral("after") : QStringLiteral("before"));
        }
        // The loop ends with the first run that does not reach call n: an operation of 40 calls
        // ends at n = 41, and that last run is checked and counted like the others.
        if (run.completed)
            break;
        // Guards against an operation whose number of calls keeps growing with n, for which the
        // loop would have no end.
        if (n > 100000)
            return QStringLiteral("the operation never completes");
    }
    restoreFolderState(root, before);
    if (count)
        *count = counted;
    return QString();
}

int faultRunMain(int argc, char** argv, const std::function<int(int, char**)>& run)
{
    if (!armFn()) {
        // Started again with the layer in front of the system's library (under the address sanitizer, its
        // runtime need not come first).
        QByteArray preload = BRIVOLA_FAULT_SHIM;
        // A library already preloaded is kept, behind the layer.
        if (const char* old = std::getenv("LD_PRELOAD"); old && *old)
            preload += QByteArray(":") + old;
        ::setenv("LD_PRELOAD", preload.constData(), 1);
        // Every row runs its change once for each of its file calls: on the sanitizer build, on a loaded
        // machine, that takes longer than QtTest's five minutes a row.
        if (!std::getenv("QTEST_FUNCTION_TIMEOUT"))
            ::setenv("QTEST_FUNCTION_TIMEOUT", "1200000", 1);
        QByteArray asan = qgetenv("ASAN_OPTIONS");
        asan += asan.isEmpty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
        ::setenv("ASAN_OPTIONS", asan.constData(), 1);
        // Set just before the restart, so finding it here means the restart did not bring the
        // layer in. Without this check the program would start itself again without end.
        if (std::getenv("BRIVOLA_FAULT_REEXEC")) {
            std::fprintf(stderr, "the fault layer %s could not be preloaded\n", BRIVOLA_FAULT_SHIM);
            return 1;
        }
        ::setenv("BRIVOLA_FAULT_REEXEC", "1", 1);
        ::execv("/proc/self/exe", argv);
        // execv returns only when it fails.
        std::perror("execv");
        return 1;
    }
    return run(argc, argv);
}

}  // namespace testing
