#pragma once
// Small directories and archives written straight into the test drive through the record layer.
#include <QList>
#include <QString>

#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/Records.h"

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

}  // namespace testing
