#pragma once
// What every fuzz target shares: the application offscreen, a drive of its own for the whole run with the
// program's folders, message boxes answered from the script, the recording printer and a fixed clock.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Called once from LLVMFuzzerInitialize.
void start(int* argc, char*** argv);
// start, then the windows of `registerWindows` registered (when given) and archive 001, the directory's only
// slot, made current.
void startOnArchive(int* argc, char*** argv, void (*registerWindows)() = nullptr);
// The local path of a file in the data folder or the program folder.
QString dataFile(const QString& name);
QString programFile(const QString& name);
// Replaces the file with the bytes.
void writeFile(const QString& path, QByteArrayView bytes);
// The bytes of the file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Forgets the boxes shown and the jobs printed.
void forgetOutput();
// Opens the window of that name as the menus do (its load reads its files), lets it settle and closes every
// window again.
void openAndClose(const QString& window);
// The next print jobs go to a PDF file drawn with the real fonts (true) or to the recording printer (false).
void printToPdf(bool pdf);

// A broken promise of the code under test: said on stderr, then the run ends as a crash would.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace fuzzing
