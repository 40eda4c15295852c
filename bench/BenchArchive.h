#pragma once
// The archives the benchmarks run on: an archive's card, extra, index and header files written whole.
#include <QFile>
#include <QString>

#include <vector>

#include "store/ArchiveStore.h"
#include "store/Records.h"

namespace bench {

// The records of an archive's card ".dat", extra ".dte" and index ".srt" files.
struct CardFiles {
    std::vector<store::CardRecord> cards;
    std::vector<store::CardExtraRecord> extras;
    std::vector<store::SortIndexRecord> index;

    // Appends a card with its extra record, and an index entry for it under its name as it stands.
    void add(const store::CardRecord& card,
             const store::CardExtraRecord& extra = store::CardExtraRecord::blank(store::CardExtraRecord::Written))
    {
        cards.push_back(card);
        extras.push_back(extra);
        store::SortIndexRecord entry;
        entry.Key = card.Field[0];
        entry.RecordNumber = std::int16_t(cards.size());
        index.push_back(entry);
    }
};

// The file of `archive` with `extension`, holding `records`.
template <typename R>
bool writeRecordFile(const QString& archive, const QString& extension, const std::vector<R>& records)
{
    QFile f(store::ArchiveFileName(archive, extension));
    const qint64 size = qint64(records.size() * sizeof(R));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(reinterpret_cast<const char*>(records.data()), size) == size;
}

inline store::ArchiveHeader cardCountHeader(int cards)
{
    store::ArchiveHeader header = store::ArchiveHeader::zero();
    header.CardCount = std::int16_t(cards);
    return header;
}

// The card, extra, index and header files of `archive`.
inline bool writeArchiveFiles(const QString& archive, const CardFiles& files, const store::ArchiveHeader& header)
{
    return writeRecordFile(archive, QStringLiteral(".dat"), files.cards) &&
           writeRecordFile(archive, QStringLiteral(".dte"), files.extras) &&
           writeRecordFile(archive, QStringLiteral(".srt"), files.index) &&
           writeRecordFile(archive, QStringLiteral(".tot"), std::vector<store::ArchiveHeader>{header});
}

// The same, with a header that counts the cards.
inline bool writeArchiveFiles(const QString& archive, const CardFiles& files)
{
    return writeArchiveFiles(archive, files, cardCountHeader(int(files.cards.size())));
}

}  // namespace bench
