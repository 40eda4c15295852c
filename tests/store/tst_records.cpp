// Record layouts, blank records, the slot rule and appending cards.
#include <QTest>

#include <cstring>

#include "StoreFixtures.h"
#include "support/CardAppend.h"
#include "support/TestSupport.h"

using namespace store;
using testing::field;

namespace {

// Takes a deep copy of the object's raw memory, sizeof r bytes long. Padding inserted by the
// compiler would be copied too and would break the comparisons, so they check member offsets and
// total size as well as values.
template <typename R>
QByteArray bytesOf(const R& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
}

// One unused field takes 40 + 4 + 20 = 64 bytes. The explicit length 4 is needed because the
// literal starts with a NUL, where a plain C string would end.
QByteArray blankFieldDefinition()
{
    return field("", 40) + QByteArray("\x00\x00\x3c\x00", 4) + field("", 20);
}

}  // namespace

// Expected records are spelled out here byte by byte, not built from the store types, so a resized
// or moved member fails a comparison. Tests that touch files declare a TestDrive first, and slots
// ending in _data supply the rows for the slot they are named after.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void blankRecords()
    {
        // Fields 1 to 15 live in the main definition: 40 + 2 + 15 * 64 + 3 + 120 = 1125 bytes.
        QByteArray def = field("", 40) + QByteArray(2, '\0');
        for (int k = 1; k <= 15; ++k)
            def += blankFieldDefinition();
        def += field("", 3) + field("", 120);
        QCOMPARE(bytesOf(ArchiveDefinition::blank()), def);

        // Fields 16 to 20 continue in the extension: 5 * 64 + 540 + 30 + 1970 + 2 = 2862 bytes.
        // The final two bytes are 99 in little-endian order.
        QByteArray ext;
        for (int k = 16; k <= 20; ++k)
            ext += blankFieldDefinition();
        ext += field("", 9 * 60) + field("", 30) + field("", 1970) + QByteArray("\x63\x00", 2);
        QCOMPARE(bytesOf(ArchiveDefinitionExt::blank()), ext);

        QCOMPARE(bytesOf(ArchiveHeader::zero()), QByteArray(16, '\0'));
        QCOMPARE(bytesOf(CardExtraRecord::blank(0)), field("", 2385) + QByteArray(2, '\0'));
    }

    void fieldsAreStoredCutAndPadded()
    {
        ArchiveDefinition d = ArchiveDefinition::blank();
        d.Name.set(QStringLiteral("Clienti e fornitori della provincia di Ud!"));  // 42 characters
        QCOMPARE(bytesOf(d).left(40), QByteArray("Clienti e fornitori della provincia di U"));
        // Storing a short text over a longer one shows that set() blanks the rest of the field and
        // leaves no old characters behind.
        d.Name.set(QStringLiteral("Ali"));
        QCOMPARE(bytesOf(d).left(40), field("Ali", 40));
        // The accented letter must take one byte, 0xE0. In UTF-8 it would take two and shift what
        // follows.
        d.Name.set(QStringLiteral("Società"));
        QCOMPARE(bytesOf(d).left(8), QByteArray("Societ\xe0 "));
        QCOMPARE(d.Name.trimmed(), QStringLiteral("Società"));

        // The two 16-bit values are the last four bytes of the card: mid(912) runs to the end, so
        // the record must be 916 bytes long.
        CardRecord c = CardRecord::blank();
        c.Category = 4;
        c.Deleted = 1;
        QCOMPARE(bytesOf(c).mid(912), QByteArray("\x04\x00\x01\x00", 4));
    }

    // A slot is in use when its three bytes begin, after blanks, with a number above zero. Reading
    // stops at the first non-digit, so "1x5" counts as 1, while "abc" and "-12" leave the slot
    // free.
    void slotRule_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("inUse");
        QTest::newRow("blank") << QByteArray("   ") << false;
        QTest::newRow("zeros") << QByteArray("000") << false;
        QTest::newRow("letters") << QByteArray("abc") << false;
        QTest::newRow("nul bytes") << QByteArray(3, '\0') << false;
        QTest::newRow("7 left") << QByteArray("7  ") << true;
        QTest::newRow("7 right") << QByteArray("  7") << true;
        QTest::newRow("012") << QByteArray("012") << true;
        QTest::newRow("1x") << QByteArray("1x5") << true;
        QTest::newRow("minus") << QByteArray("-12") << false;
    }
    void slotRule()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, inUse);
        ArchiveDefinition d = ArchiveDefinition::blank();
        // The bytes are copied straight into the field, so the NUL row reaches inUse() without
        // passing through set().
        std::memcpy(d.Number.b, number.constData(), 3);
        QCOMPARE(d.inUse(), inUse);
    }

    void archiveNumbers()
    {
        QCOMPARE(ArchiveNumber(1), QStringLiteral("001"));
        QCOMPARE(ArchiveNumber(12), QStringLiteral("012"));
        QCOMPARE(ArchiveNumber(999), QStringLiteral("999"));
        // The value comes from the leading digits of a list entry, so the text after them does not
        // matter. An empty string gives 0, the same as the "000" entry.
        QCOMPARE(ArchiveNumberValue(QStringLiteral("000 Nessuno archivio selezionato")), 0);
        QCOMPARE(ArchiveNumberValue(QStringLiteral("007 Fornitori")), 7);
        QCOMPARE(ArchiveNumberValue(QString()), 0);
        testing::TestDrive drive;
        QVERIFY(ArchiveFileName(QStringLiteral("012"), QStringLiteral("p.tot")).endsWith(QStringLiteral("/brv012p.tot")));
    }

    // An empty result has two causes that the caller can't tell apart: no directory is open, or
    // each slot up to MaxArchives is taken.
    void findFreeSlot()
    {
        testing::TestDrive drive;
        QCOMPARE(FindFreeArchiveSlot(), std::optional<int>());  // no directory open

        OpenDirectory();
        QCOMPARE(FindFreeArchiveSlot(), std::optional<int>(1));  // an empty directory

        // With 1 and 3 taken, the gap at 2 must be chosen before the free slots after 3.
        testing::makeDirectory({1, 3}, 5);
        QCOMPARE(FindFreeArchiveSlot(), std::optional<int>(2));

        QList<int> all;
        for (int n = 1; n <= MaxArchives; ++n)
            all << n;
        testing::makeDirectory(all);
        QCOMPARE(FindFreeArchiveSlot(), std::optional<int>());
    }

    // Reading record 5 after a directory of three gives a zeroed record, not an error. It differs
    // from a blank one, which has spaces in its labels and 99 as its marker.
    void extensionPastTheEndReadsAsZero()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2, 3}, 3);
        const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 5);
        QCOMPARE(int(ext.Marker), 0);
        QVERIFY(ext.Field[1].Label.isNul());
    }

    void appendCard()
    {
        testing::TestDrive drive;
        // The header claims two cards although no card records exist. The new number therefore
        // comes from CardCount (2 + 1 = 3), not from the size of the card file.
        testing::writeHeader(QStringLiteral("001"), 2);
        QVERIFY(OpenArchiveFiles(QStringLiteral("001")).isEmpty());

        CardRecord card = CardRecord::blank();
        card.Field[0].set(QStringLiteral("Rossi màrio ÿ"));
        QCOMPARE(testing::AppendCard(card, CardExtraRecord::blank(CardExtraRecord::Written)), std::optional<int>(3));

        const auto header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
        QCOMPARE(int(header.CardCount), 3);
        QCOMPARE(int(header.NeedsSort), 1);
        const auto entry = platform::getRecord<SortIndexRecord>(SortIndexChannel, 3);
        QCOMPARE(int(entry.RecordNumber), 3);
        // The sort key is the first field in upper case, in single-byte codes: 0xE0 becomes 0xC0.
        // The last letter, 0xFF, becomes 0x9F, its capital in Windows-1252, as Latin-1 has none.
        QCOMPARE(bytesOf(entry).left(13), QByteArray("ROSSI M\xc0RIO \x9f"));
        // Writing card 3 at its own position stretches the file over positions 1 and 2, hence a
        // count of three after one append.
        QCOMPARE(platform::RecordChannels::recordCount(CardChannel), 3);
        QCOMPARE(int(platform::getRecord<CardExtraRecord>(CardExtraChannel, 3).Marker), 99);
    }

    // The limit has to be tested before the first write: a refused append leaves CardCount as it
    // was and adds nothing to the card file or the sort index.
    void appendRefusedAtTheIntegerLimit()
    {
        testing::TestDrive drive;
        testing::writeHeader(QStringLiteral("001"), MaxCards);
        QVERIFY(OpenArchiveFiles(QStringLiteral("001")).isEmpty());
        QCOMPARE(testing::AppendCard(CardRecord::blank(), CardExtraRecord::blank(99)), std::optional<int>());
        QCOMPARE(int(platform::getRecord<ArchiveHeader>(HeaderChannel, 1).CardCount), MaxCards);
        QCOMPARE(platform::RecordChannels::recordCount(CardChannel), 0);
        QCOMPARE(platform::RecordChannels::recordCount(SortIndexChannel), 0);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file, not in
// a header.
QTEST_MAIN(TestRecords)
#include "tst_records.moc"
