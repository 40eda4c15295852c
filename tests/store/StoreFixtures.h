#pragma once
// Small directories and archives written straight into the test drive through the record layer.
#include <QList>
#include <QString>

#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/Records.h"
#include "support/TestSupport.h"

namespace testing {

// Opens the directory channels and fills slots 1..n: every listed number gets an archive in use named
// "Archivio NNN", every other slot a blank record. Writes the marker when asked.
inline void makeDirectory(const QList<int>& inUse, int slotCount = store::MaxArchives, bool marker = true)
{
    store::OpenDirectory();
    for (int n = 1; n <= slotCount; ++n) {
        store::ArchiveDefinition def = store::ArchiveDefinition::blank();
        store::ArchiveDefinitionExt ext = store::ArchiveDefinitionExt::blank();
        if (inUse.contains(n)) {
            def.Name.set(QStringLiteral("Archivio ") + store::ArchiveNumber(n));
            def.Number.set(store::ArchiveNumber(n));
            ext.Description.set(QStringLiteral("Gestione ") + store::ArchiveNumber(n));
        }
        platform::putRecord(store::DirectoryChannel, n, def);
        platform::putRecord(store::DirectoryExtChannel, n, ext);
    }
    if (marker)
        store::WriteDirectoryMarker();
}

// Writes the header of archive nnn with the given card count (channel 15 is used and closed again).
inline void writeHeader(const QString& nnn, int cardCount)
{
    platform::RecordChannels::open(store::HeaderChannel, store::ArchiveFileName(nnn, QStringLiteral(".tot")), 16);
    store::ArchiveHeader h = store::ArchiveHeader::zero();
    h.CardCount = std::int16_t(cardCount);
    platform::putRecord(store::HeaderChannel, 1, h);
    platform::RecordChannels::close(store::HeaderChannel);
}

// Makes archive n of the open directory current, as the selector does, and opens its files.
inline void makeCurrent(int n)
{
    const auto def = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n);
    const auto ext = platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n);
    store::CurrentArchive::instance().SetArchiveLabels(store::ArchiveNumber(n), def.Name.text(), ext.Description.text());
    store::OpenArchive();
}

// Record n of the directory file ("brvsch.tot") or of its extension file ("brvsch.tt2") as stored.
inline QByteArray slotRecord(const TestDrive& drive, const QString& file, int n)
{
    const int size = file.endsWith(QLatin1String(".tot")) ? int(sizeof(store::ArchiveDefinition))
                                                          : int(sizeof(store::ArchiveDefinitionExt));
    return drive.bytes(file).mid((n - 1) * size, size);
}

}  // namespace testing
