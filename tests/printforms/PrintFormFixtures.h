#pragma once
// The archive the print form tests run on, and the texts of a recorded job.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include "../store/StoreFixtures.h"
#include "platform/Printer.h"

namespace printformtest {

// Archive 001 current (002 beside it) with the card fields given by number ("Campo N", 20 characters).
inline void openArchiveWithFields(const QList<int>& fields)
{
    testing::makeDirectory({1, 2}, 3);
    QVERIFY(store::OpenArchiveList());
    auto def = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, 1);
    for (int f : fields) {
        def.Field[f - 1].Label.set(QStringLiteral("Campo %1").arg(f));
        def.Field[f - 1].Type = 1;
        def.Field[f - 1].Length = 20;
    }
    platform::putRecord(store::DirectoryChannel, 1, def);
}

// The texts a job printed, in the order they were printed.
inline QStringList printedTexts(const platform::PrintedJob& job)
{
    QStringList out;
    for (const platform::PrintedItem& i : job.items)
        if (i.kind == platform::PrintedItem::Text)
            out << i.text;
    return out;
}

}  // namespace printformtest
