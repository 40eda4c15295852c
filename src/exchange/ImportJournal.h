#pragma once
// The journal of an import (platform/Journal.h, kind "importazione"). An import stores its cards in batches,
// each whole or not at all: a batch counts once the header holds the count raised past it. Before each batch's
// header is written, the journal notes where the batch goes, how many cards it holds and a digest of them; a
// copy stopped midway leaves the journal, and the next start tells the user how many cards went in (the
// batches whose count reached the header and whose cards are still where they were written) and that the rest
// of the file did not. Nothing counted is undone: a batch is whole, and the cards another copy added meanwhile
// stay; what a batch that did not count wrote past the archive's cards is cut off.
#include <QString>

#include <memory>

#include "platform/Journal.h"
#include "store/Records.h"

namespace exchange {

inline const QString ImportJournalKind = QStringLiteral("importazione");

class ImportJournal {
public:
    // Begins the journal of an import of `source` into archive nnn (before its first batch).
    bool begin(const QString& nnn, const QString& source, QString* why);
    bool active() const { return m_journal != nullptr; }
    // Before the batch is written: the batch's first record, its cards, the cards stored before it, whether it
    // is the file's last, and the lengths of the card, extra and index files before it.
    bool noteBatch(int first, const store::CardRecord* cards, int count, int storedBefore, bool last,
                   const qint64 sizes[3]);
    // Every record of the file went in, the last batch stored before the file's end was known.
    bool noteComplete();
    // The import ended and said so itself.
    void finish();

private:
    std::unique_ptr<platform::Journal> m_journal;
};

void RegisterImportRecovery();

}  // namespace exchange
