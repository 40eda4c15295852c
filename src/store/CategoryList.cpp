/*
 * Reads and writes an archive's category names as a list of fixed length, cutting or padding it
 * both ways, so that a category code can index the loaded list without a check of its size.
 */
#include "CategoryList.h"

#include "ArchiveStore.h"
#include "platform/TextFile.h"

namespace store {

namespace {
QString categoryFile(const QString& nnn) { return ArchiveFileName(nnn, QStringLiteral(".cat")); }
}  // namespace

QStringList LoadCategoryList(const QString& nnn)
{
    QStringList names = platform::TextFile::readLines(categoryFile(nnn)).value_or(QStringList());
    if (names.size() > CategoryCount)
        names.resize(CategoryCount);
    for (QString& name : names)
        name = platform::TextFile::singleLine(name);
    while (names.size() < CategoryCount)
        names.append(QString());
    return names;
}

bool SaveCategoryList(const QString& nnn, const QStringList& names)
{
    // mid() makes a copy, so the caller's list keeps its length.
    QStringList lines = names.mid(0, CategoryCount);
    while (lines.size() < CategoryCount)
        lines.append(QString());
    return platform::TextFile::saveLines(categoryFile(nnn), lines);
}

}  // namespace store
