#pragma once
// A current archive with chosen field labels and cards written straight through the record channels, for
// the selection windows' tests.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include "../store/StoreFixtures.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/Records.h"

namespace testing {

struct Card {
    QString name;
    int category = 0;
    bool deleted = false;
    QStringList fields = {};  // card fields 2, 3 ... (16 to 20 as elements 14 to 18)
    QString email = {};
    char sendFlag = '0';
};

// Archive 001 current, 002 beside it; labels[i] names card field i + 1 (an empty text leaves it undefined);
// the extension record keeps the marker 99 unless told. The categories are "Categoria 0" to "Categoria 98".
inline void openSelectionArchive(const QStringList& labels = {QStringLiteral("Nome"), QStringLiteral("Indirizzo"),
                                                              QStringLiteral("Città")},
                                 bool extMarker = true)
{
    makeDirectory({1, 2}, 3);
    QVERIFY(store::OpenArchiveList());
    auto def = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, 1);
    auto ext = platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, 1);
    for (int i = 0; i < 20; ++i) {
        store::FieldDefinition& f = i < 15 ? def.Field[i] : ext.Field[i - 15];
        f.Label.set(labels.value(i));
        f.Type = labels.value(i).isEmpty() ? 0 : 1;
        f.Length = labels.value(i).isEmpty() ? 0 : 40;
    }
    ext.Marker = extMarker ? store::ArchiveDefinitionExt::Initialised : 0;
    QVERIFY(platform::putRecord(store::DirectoryChannel, 1, def));
    QVERIFY(platform::putRecord(store::DirectoryExtChannel, 1, ext));
    QStringList categories;
    for (int k = 0; k < store::CategoryCount; ++k)
        categories << QStringLiteral("Categoria %1").arg(k);
    QVERIFY(store::SaveCategoryList(QStringLiteral("001"), categories));
}

// Writes the cards as records 1, 2 ... and the index: position p names record indexOrder[p - 1] (by default
// the records in order); the header's CardCount is the number of index entries unless given.
inline void writeCards(const QList<Card>& cards, QList<int> indexOrder = {}, int cardCount = -1)
{
    for (int r = 1; r <= cards.size(); ++r) {
        const Card& c = cards[r - 1];
        store::CardRecord card = store::CardRecord::blank();
        card.Field[0].set(c.name);
        for (int k = 0; k < c.fields.size() && k < 14; ++k)
            card.Field[k + 1].set(c.fields[k]);
        card.Category = std::int16_t(c.category);
        card.Deleted = c.deleted ? 1 : 0;
        store::CardExtraRecord extra = store::CardExtraRecord::blank(store::CardExtraRecord::Written);
        for (int k = 14; k < c.fields.size() && k < 19; ++k)
            extra.Field[k - 14].set(c.fields[k]);
        extra.Email.set(c.email);
        extra.SendByMail.b[0] = c.sendFlag;
        QVERIFY(platform::putRecord(store::CardChannel, r, card));
        QVERIFY(platform::putRecord(store::CardExtraChannel, r, extra));
    }
    if (indexOrder.isEmpty())
        for (int r = 1; r <= cards.size(); ++r)
            indexOrder << r;
    for (int p = 1; p <= indexOrder.size(); ++p) {
        store::SortIndexRecord entry;
        entry.Key.blank();
        entry.RecordNumber = std::int16_t(indexOrder[p - 1]);
        QVERIFY(platform::putRecord(store::SortIndexChannel, p, entry));
    }
    store::ArchiveHeader h = store::ArchiveHeader::zero();
    h.CardCount = std::int16_t(cardCount < 0 ? indexOrder.size() : cardCount);
    QVERIFY(platform::putRecord(store::HeaderChannel, 1, h));
}

// Cards named as given, in categories 0, 1, 2, 0, 1, 2 ...
inline QList<Card> cardsNamed(const QStringList& names)
{
    QList<Card> cards;
    for (int i = 0; i < names.size(); ++i)
        cards.append(Card{names[i], i % 3});
    return cards;
}

}  // namespace testing
