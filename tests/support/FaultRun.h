#pragma once
// An operation run again and again, stopped or failed at each of its file calls in turn. The test program runs
// with the layer of tests/support/faultshim.c preloaded (faultRunMain starts it again with the layer when it
// runs without it); each run forks a child that arms the layer at call N and runs the operation: at call N
// the child ends as a killed program would, or that call fails with EIO or ENOSPC. The parent then plays the
// next start of the program (its recovery) and checks the data folder. N goes from 1 until the operation
// completes before its Nth call.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace testing {

enum class Fault { Stop, Eio, Enospc };
QString faultName(Fault f);

struct FaultRun {
    bool stopped = false;   // the child ended at call N
    bool completed = false; // the operation ran to its end without reaching call N
    bool answered = false;  // the child handed its report back (else it crashed, or hung and was ended)
    long calls = 0;         // the calls counted in the child
    QString said;           // the operation's own report (what the child returned)
};

// Runs `operation` in a forked child with call N stopping or failing; `prepare` runs in the child first, before
// the layer is armed (it opens what the operation works on). The operation returns a line that the child hands
// back (what it said: its outcome, its messages).
FaultRun runWithFault(long n, Fault fault, const std::function<void()>& prepare,
                      const std::function<QString()>& operation);

// The files and folders below `root`, by path from there: a file's bytes, a folder as "<dir>".
using FolderState = QMap<QString, QByteArray>;
FolderState folderState(const QString& root);
// The first differences between two states, for a message.
QString stateDifference(const FolderState& a, const FolderState& b, int shown = 6);
// Makes `root` hold exactly `state`.
void restoreFolderState(const QString& root, const FolderState& state);

// An operation checked at every step: run whole once (the state after it), then stopped or failed at call 1,
// 2, ... of its own; each time the parent plays the next start (`recover`, with nothing of the program open) and
// requires the folder below `root` to be exactly as before or as after the operation, no journal left, and:
// stopped where a journal stood, one notice that says "completat..." (as after) or "annullat..." (as before);
// stopped before it or after it, no notice; failed, the operation's own report "ok" only when the folder is as
// after. The operation answers "ok" when it reports success. Returns what went wrong, empty when nothing did.
struct EveryStep {
    std::function<void()> prepare;
    std::function<QString()> operation;
    std::function<QStringList()> recover;
    // A state neither before nor after that is right all the same (an import stopped between two batches).
    std::function<bool(const FolderState& state, const QStringList& told)> alsoRight;
};
struct EveryStepCount {
    long runs = 0;
    int finished = 0;  // stopped runs that recovery finished
    int undone = 0;    // stopped runs that recovery undid
};
QString checkEveryStep(Fault fault, const QString& root, const EveryStep& step, EveryStepCount* count = nullptr);

// main() of a test program that uses runWithFault: starts it again with the layer preloaded when needed.
int faultRunMain(int argc, char** argv, const std::function<int(int, char**)>& run);

}  // namespace testing
