#pragma once
// A fresh drive with the program's folders for a benchmark run, removed when the run ends.
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "platform/Paths.h"

inline bool setUpBenchDrive(const QTemporaryDir& root)
{
    if (!root.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return false;
    }
    qputenv("BRIVOLA_ROOT", QFile::encodeName(root.path()));
    if (!platform::Paths::install()) {
        std::fprintf(stderr, "cannot create the data folder below %s\n", qPrintable(root.path()));
        return false;
    }
    return true;
}
