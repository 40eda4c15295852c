// The report layouts of an archive: index "brv001p.tot", marker "brv001p.chk" and the 411-line layout files,
// checked byte for byte; the list of layouts; the save's order, refusals and failures; the refill of the list
// of an open card list window.
#include <QComboBox>
#include <QDir>
#include <QTest>

#include "platform/Form.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "reports/ListReport.h"
#include "reports/ReportLayout.h"
#include "store/StoreFixtures.h"
#include "support/WindowFixtures.h"
#include "support/TestSupport.h"

using namespace reports;
using testing::crlf;

namespace {

// The tests spell this number out in the file names they check, "brv001p.tot" and the like, so
// changing it here alone would leave them looking at another archive's files.
const QString Nnn = QStringLiteral("001");

// An index record as the file holds it.
QByteArray indexRecord(const QByteArray& name, const QByteArray& number, char reserved = '\0')
{
    // A record is 40 + 92 + 3 = 135 bytes, and the offsets in the tests rest on that: record n
    // starts at (n - 1) * 135. The 92 middle bytes take a filler such as 'x' or '#' so that a test
    // can tell whether a save has left them alone.
    return testing::field(name, 40) + QByteArray(92, reserved) + testing::field(number, 3);
}

ReportLayout newLayout(const QString& name)
{
    // Apart from the name, the layout keeps the defaults of setNewLayoutValues, which is why its
    // file can be compared with newLayoutLines of the same name.
    ReportLayout l;
    l.setNewLayoutValues();
    l.Header[ReferenceName] = name;
    return l;
}

// The file of a new layout saved without changes.
QStringList newLayoutLines(const QString& name)
{
    // Eleven header lines come first, then the ten lines of column slot 1. The slot lines start at
    // index 11, the base that saveWritesOneLinePerValue counts from.
    QStringList l = {name, "Nome prospetto", "Sottotitolo", "1", "0", "0", "2", "", "", "", "",
                     "1", "100", "Prospetto non definito", "Arial", "9", "0", "0", "0", "0", "0"};
    // Up to 411 the lines are empty: 11 + 40 * 10 leaves room for forty slots of ten lines, of
    // which a new layout fills only the first.
    while (l.size() < 411)
        l << QString();
    return l;
}

// A stand-in for the card list window: its layout list is what a save refills.
class ListWindow : public platform::Form {
public:
    // The form carries the name it is registered under, and the combo box must be called
    // "tabulato", because the save has no other link to this window than those names.
    ListWindow() : platform::Form(QStringLiteral("zefelen"))
    {
        list = new QComboBox(this);
        list->setObjectName(QStringLiteral("tabulato"));
        // An old entry that no save would produce: if it is still there the list was not touched,
        // and if it is gone the refill replaced the list instead of adding to it.
        list->addItem(QStringLiteral("vecchio"));
    }
    // Owned by the window as its Qt child, so the pointer is good only as long as the window
    // lives.
    QComboBox* list;
};

ListWindow* openListWindow()
{
    // The factory has to be registered before show can build the window. The cast below is
    // unchecked and relies on this factory being the one that serves "zefelen".
    platform::WindowRegistry::registerWindow(QStringLiteral("zefelen"), [] { return new ListWindow; });
    return static_cast<ListWindow*>(platform::WindowRegistry::show(QStringLiteral("zefelen")));
}

QStringList listed(QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

QString entry(const char* number, const char* name)
{
    // Number, one blank and the name padded to 40, so "001" and "Nuovo" give 44 characters.
    // leftJustified does not cut here, so a name longer than 40 would come out whole and not match
    // a name field of the index.
    return QString::fromLatin1(number) + QLatin1Char(' ') + QString::fromLatin1(name).leftJustified(40);
}

}  // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void firstSave()
    {
        testing::TestDrive drive;
        // Before any save the list offers nothing, and looking creates the empty index.
        QCOMPARE(ReportLayoutEntries(Nnn), QStringList({NoReportLayoutEntry}));
        // Equal to an empty array does not by itself prove that the file is there, so its
        // existence is asked for separately on the next line.
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), QByteArray());
        QVERIFY(QFileInfo::exists(drive.data(QStringLiteral("brv001p.tot"))));
        // Asked a second time, now with the index present but empty and still no marker: the
        // answer has to be the same placeholder.
        QCOMPARE(ReportLayoutEntries(Nnn), QStringList({NoReportLayoutEntry}));

        ListWindow* window = openListWindow();
        ReportLayout layout = newLayout(QStringLiteral("Nuovo"));
        // The save takes the layout by reference and puts the number it assigned into it. That
        // number is the bare "1", while the index and the file name hold it as three digits,
        // "001".
        QVERIFY(SaveReportLayout(Nnn, layout));
        QCOMPARE(layout.Number, QStringLiteral("1"));
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), indexRecord("Nuovo", "001"));
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.chk")), QByteArray("ok\r\n"));
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.001")), crlf(newLayoutLines(QStringLiteral("Nuovo"))));
        QCOMPARE(ReportLayoutEntries(Nnn), QStringList({entry("001", "Nuovo")}));
        // The open window is refilled by the save itself, without being asked, and the layout just
        // saved becomes the current entry.
        QCOMPARE(listed(window->list), QStringList({entry("001", "Nuovo")}));
        QCOMPARE(window->list->currentIndex(), 0);
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    // A layout's number is the position of its record, so a free record decides the number: the
    // one at offset 135 gives 2, whatever name it still holds.
    void newLayoutTakesTheFirstFreeRecord()
    {
        testing::TestDrive drive;
        // Records 1 and 4 in use, 2 free (blank number), 3 free ("000"), 5 and on past the end of the file.
        drive.write(QStringLiteral("brv001p.tot"), indexRecord("Uno", "001") + indexRecord("Vecchio", "   ", 'x') +
                                                       indexRecord("Zero", "000") + indexRecord("Quattro", "004"));
        drive.write(QStringLiteral("brv001p.chk"), "ok\r\n");
        // Records 2 and 3 still hold the names "Vecchio" and "Zero" but do not appear, since it is
        // the number field that says whether a record is in use.
        QCOMPARE(ReportLayoutEntries(Nnn), QStringList({entry("001", "Uno"), entry("004", "Quattro")}));

        ListWindow* window = openListWindow();
        ReportLayout layout = newLayout(QStringLiteral("Secondo"));
        QVERIFY(SaveReportLayout(Nnn, layout));
        QCOMPARE(layout.Number, QStringLiteral("2"));
        // Only name and number change; the other bytes of the record stay as they were.
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")).mid(135, 135), indexRecord("Secondo", "002", 'x'));
        QCOMPARE(listed(window->list),
                 QStringList({entry("001", "Uno"), entry("002", "Secondo"), entry("004", "Quattro")}));
        // The position in the list is not the number less one in general; it is the place among
        // the records in use. Here 001, 002 and 004 are listed, so layout 2 stands at index 1.
        QCOMPARE(window->list->currentIndex(), 1);
        QVERIFY(QFileInfo::exists(drive.data(QStringLiteral("brv001p.002"))));

        // The next new layout takes record 3, whose number read 0.
        ReportLayout third = newLayout(QStringLiteral("Terzo"));
        QVERIFY(SaveReportLayout(Nnn, third));
        QCOMPARE(third.Number, QStringLiteral("3"));
        // The list now runs 001, 002, 003, 004, which puts the third layout at index 2.
        QCOMPARE(window->list->currentIndex(), 2);
    }

    void renameKeepsTheNumber()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("brv001p.tot"),
                    indexRecord("Primo", "001") + indexRecord("Vendite", "002", '#') + indexRecord("Terzo", "003"));
        drive.write(QStringLiteral("brv001p.chk"), "ok\r\n");
        ReportLayout layout = newLayout(QStringLiteral("Vendite"));
        layout.Number = QStringLiteral("2");
        // This first save writes "brv001p.002", which the load below needs. The index is copied
        // only after it, so the later comparisons show what the renaming alone changed.
        QVERIFY(SaveReportLayout(Nnn, layout));
        const QByteArray before = drive.bytes(QStringLiteral("brv001p.tot"));

        ReportLayout loaded = LoadReportLayout(Nnn, QStringLiteral("2"));
        QCOMPARE(loaded.Header[ReferenceName], QStringLiteral("Vendite"));
        // The new name is longer than the 40 bytes of the index field. The expected record is
        // built through the same 40-byte field, so it holds the name cut to "Vendite per provincia
        // e per mese dell'an".
        loaded.Header[ReferenceName] = QStringLiteral("Vendite per provincia e per mese dell'anno in corso");
        loaded.Header[ReportTitle] = QStringLiteral("Titolo nuovo");
        QVERIFY(SaveReportLayout(Nnn, loaded));
        QCOMPARE(loaded.Number, QStringLiteral("2"));
        const QByteArray after = drive.bytes(QStringLiteral("brv001p.tot"));
        QCOMPARE(after.size(), 3 * 135);
        QCOMPARE(after.left(135), before.left(135));
        // The neighbours on both sides are compared byte for byte: a record written at a wrong
        // offset or with a wrong length would damage one of them.
        QCOMPARE(after.mid(270), before.mid(270));
        QCOMPARE(after.mid(135, 135), indexRecord("Vendite per provincia e per mese dell'anno", "002", '#'));
        QCOMPARE(platform::TextFile::readLines(drive.data(QStringLiteral("brv001p.002")))->value(1),
                 QStringLiteral("Titolo nuovo"));
        // Had the renamed layout been taken for a new one, it would have got record 4, the first
        // one past the three in use.
        QVERIFY(!QFileInfo::exists(drive.data(QStringLiteral("brv001p.004"))));
    }

    // A file cut short loads as a new layout under its own number, keeping the spare lines it has; a later
    // save replaces it whole.
    void shortFile()
    {
        testing::TestDrive drive;
        QStringList lines = newLayoutLines(QStringLiteral("Corto")).mid(0, 20);
        lines[1] = QStringLiteral("Titolo");
        lines[8] = QStringLiteral("riservato");
        drive.write(QStringLiteral("brv001p.005"), crlf(lines));
        // The strict read gives nothing for a short file, whereas LoadReportLayout below always
        // has a layout to offer here: the defaults with the spare header lines laid over them.
        QVERIFY(!ReadReportLayout(Nnn, 5));
        ReportLayout layout = LoadReportLayout(Nnn, QStringLiteral("005"));
        // The load keeps the number as the caller wrote it, "005"; only the save turns it into the
        // plain "5".
        QCOMPARE(layout.Number, QStringLiteral("005"));
        QCOMPARE(layout.Header[ReferenceName], QStringLiteral("Nuovo"));
        QCOMPARE(layout.Header[ReportTitle], QStringLiteral("Nome prospetto"));
        QCOMPARE(layout.Header[8], QStringLiteral("riservato"));
        QCOMPARE(layout.slot(1, ColumnHeading), QStringLiteral("Prospetto non definito"));
        QVERIFY(SaveReportLayout(Nnn, layout));
        QCOMPARE(layout.Number, QStringLiteral("5"));
        QCOMPARE(platform::TextFile::readLines(drive.data(QStringLiteral("brv001p.005")))->size(), 411);
        // There was no index before this save. Record 5 still goes to its own place at 4 * 135 =
        // 540, and the 540 bytes before it are zeros, which leaves records 1 to 4 free.
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")).mid(4 * 135), indexRecord("Nuovo", "005"));
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")).left(4 * 135), QByteArray(4 * 135, '\0'));

        // A file of exactly 411 lines reads whole; the number names the file by its value.
        QVERIFY(ReadReportLayout(Nnn, 5));
        // The blank in front does not matter: " 5" has the value 5 and so names "brv001p.005".
        QCOMPARE(LoadReportLayout(Nnn, QStringLiteral(" 5")).Header[ReportTitle], QStringLiteral("Nome prospetto"));
        QVERIFY(!ReadReportLayout(Nnn, 105));
        // The result -1 means not a usable number and differs from 0, which "000" gives. A decimal
        // comma is accepted and the fraction dropped, so "7,5" is 7 and not 8, while a decimal
        // point makes the text unusable.
        QCOMPARE(ReportNumberValue(u"105"), -1);
        QCOMPARE(ReportNumberValue(u"7,5"), 7);
        QCOMPARE(ReportNumberValue(u"7.5"), -1);
        QCOMPARE(ReportNumberValue(u"000"), 0);
    }

    void hundredthLayoutIsRefused()
    {
        testing::TestDrive drive;
        QByteArray full;
        // Records 001 to 099 are all in use, so the search for a free one finds nothing up to the
        // highest number allowed.
        for (int n = 1; n <= 99; ++n)
            full += indexRecord("Prospetto", platform::zeroPadded(n, 3).toLatin1());
        drive.write(QStringLiteral("brv001p.tot"), full);
        drive.write(QStringLiteral("brv001p.chk"), "ok\r\n");
        ListWindow* window = openListWindow();
        ReportLayout layout = newLayout(QStringLiteral("Centesimo"));
        QVERIFY(!SaveReportLayout(Nnn, layout));
        // A refused layout keeps the "0" of a layout not yet saved, so it can still be told from
        // one that has a file.
        QCOMPARE(layout.Number, QStringLiteral("0"));
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("99 prospetti")), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), full);
        // The two files are the index and the marker. A third would mean that a layout file had
        // been written before the refusal.
        QCOMPARE(QDir(drive.data(QString())).entryList({QStringLiteral("brv001p.*")}, QDir::Files).size(), 2);
        QCOMPARE(listed(window->list), QStringList({QStringLiteral("vecchio")}));
    }

    // The layout file is written first: when it cannot be written the index and the list stay as they were.
    void failedLayoutWriteIsReported()
    {
        testing::TestDrive drive;
        // With record 1 in use the new layout gets number 2, and so its file name is the one
        // blocked by the folder below.
        drive.write(QStringLiteral("brv001p.tot"), indexRecord("Uno", "001"));
        drive.write(QStringLiteral("brv001p.chk"), "ok\r\n");
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv001p.002"))));  // a folder where the file goes
        ListWindow* window = openListWindow();
        ReportLayout layout = newLayout(QStringLiteral("Due"));
        QVERIFY(!SaveReportLayout(Nnn, layout));
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001p.002")));
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), indexRecord("Uno", "001"));
        QCOMPARE(listed(window->list), QStringList({QStringLiteral("vecchio")}));
    }

    void indexThatCannotBeOpenedIsReported()
    {
        testing::TestDrive drive;
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv001p.tot"))));  // a folder where the index goes
        ReportLayout layout = newLayout(QStringLiteral("Due"));
        QVERIFY(!SaveReportLayout(Nnn, layout));
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001p.tot")));
        // QDir::Files leaves out the folder that blocks the index, so an empty list means that
        // neither a layout file nor a marker was left behind.
        QCOMPARE(QDir(drive.data(QString())).entryList({QStringLiteral("brv001p.*")}, QDir::Files), QStringList());
    }

    // Line breaks typed or pasted into a value never reach the files; the used columns are counted and
    // what stands after them is blanked.
    void saveWritesOneLinePerValue()
    {
        testing::TestDrive drive;
        ReportLayout layout = newLayout(QStringLiteral("Nome\r\ndoppio"));
        layout.Header[ReportTitle] = QStringLiteral("Riga uno\nriga due");
        // Three columns are in use. The width " 30" has a leading blank and is expected back
        // unchanged, and the heading has a lone carriage return, which must be dropped like the
        // other line breaks.
        for (int c = 1; c <= 3; ++c) {
            layout.slot(c, ColumnContent) = QString::number(c + 1);
            layout.slot(c, ColumnWidth) = QStringLiteral(" 30");
            layout.slot(c, ColumnHeading) = QStringLiteral("Col\r%1").arg(c);
        }
        // A column removed earlier leaves its values behind.
        for (int c : {4, 24}) {
            layout.slot(c, ColumnContent) = QStringLiteral("5");
            layout.slot(c, ColumnWidth) = c == 4 ? QStringLiteral("0") : QStringLiteral("10");
            layout.slot(c, ColumnHeading) = QStringLiteral("Vecchia");
        }
        // Slot 23 holds the same width as slot 24 but is expected to keep it. With three columns
        // in use, 20 + 3 is kept and 20 + 4 is blanked, just as slot 3 is kept and slot 4 blanked.
        layout.slot(23, ColumnWidth) = QStringLiteral("10");
        QVERIFY(SaveReportLayout(Nnn, layout));
        const auto lines = platform::TextFile::readLines(drive.data(QStringLiteral("brv001p.001")));
        QCOMPARE(lines->size(), 411);
        // Counting the line ends in the raw bytes also proves that the last line is ended and that
        // no break from a value has slipped in.
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.001")).count("\r\n"), 411);
        QCOMPARE(lines->at(0), QStringLiteral("Nomedoppio"));
        QCOMPARE(lines->at(1), QStringLiteral("Riga unoriga due"));
        QCOMPARE(lines->at(11 + 10 * 2 + ColumnHeading), QStringLiteral("Col3"));
        // Slots count from 1 and each has ten lines after the eleven of the header, so slot 3
        // starts at index 11 + 10 * 2 = 31.
        auto attribute = [&](int slot, int a) { return lines->at(11 + 10 * (slot - 1) + a); };
        QCOMPARE(attribute(3, ColumnWidth), QStringLiteral(" 30"));
        QCOMPARE(attribute(23, ColumnWidth), QStringLiteral("10"));
        // Blanking clears the content and the width of an unused slot but leaves its heading, so
        // the old text stays in the file.
        for (int c : {4, 24}) {
            QCOMPARE(attribute(c, ColumnContent), QString());
            QCOMPARE(attribute(c, ColumnWidth), QString());
            QCOMPARE(attribute(c, ColumnHeading), QStringLiteral("Vecchia"));
        }
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), indexRecord("Nomedoppio", "001"));
    }

    void listWithoutMarkerOrRecords()
    {
        testing::TestDrive drive;
        // An index without its marker is not listed.
        drive.write(QStringLiteral("brv001p.tot"), indexRecord("Uno", "001"));
        QCOMPARE(ReportLayoutEntries(Nnn), QStringList({NoReportLayoutEntry}));
        // With the marker and no record in use the list is empty.
        drive.write(QStringLiteral("brv001p.tot"), indexRecord("Via", "000") + indexRecord("", "abc"));
        drive.write(QStringLiteral("brv001p.chk"), "ok\r\n");
        QCOMPARE(ReportLayoutEntries(Nnn), QStringList());
        // Another archive's layouts are its own.
        QCOMPARE(ReportLayoutEntries(QStringLiteral("002")), QStringList({NoReportLayoutEntry}));
    }

    void editorLists()
    {
        QCOMPARE(ReportSpacingList().size(), 20);
        QCOMPARE(ReportSpacingList().first(), QStringLiteral("0,20"));
        // The steps are 0.20 apart, so index i stands for (i + 1) * 0.20: index 4 is 1,00 and
        // index 19 is 4,00.
        QCOMPARE(ReportSpacingList().at(4), QStringLiteral("1,00"));
        QCOMPARE(ReportSpacingList().last(), QStringLiteral("4,00"));
        QCOMPARE(ReportSpacingPosition(QStringLiteral("19")), 19);
        // A position past the end falls back to 4, the entry "1,00", whereas -1 is passed through
        // as no selection.
        QCOMPARE(ReportSpacingPosition(QStringLiteral("25")), 4);
        QCOMPARE(ReportSpacingPosition(QStringLiteral("-1")), -1);
        auto def = store::ArchiveDefinition::blank();
        auto ext = store::ArchiveDefinitionExt::blank();
        def.Field[0].Label.set(u"Nominativo");
        ext.Field[4].Label.set(u"Codice fiscale");
        const QStringList content = ReportContentList(def, ext);
        QCOMPARE(content.size(), 23);
        QCOMPARE(content[0], QStringLiteral("Non utilizzato"));
        QCOMPARE(content[1], QStringLiteral("Nominativo").leftJustified(40));
        // A field without a label keeps its place and shows the same text as entry 0. The
        // positions therefore stay fixed: ext.Field[4] is at 20 however many fields before it have
        // no name.
        QCOMPARE(content[2], QStringLiteral("Non utilizzato"));
        QCOMPARE(content[20], QStringLiteral("Codice fiscale").leftJustified(40));
        QCOMPARE(content[21], QStringLiteral("Indirizzo e.mail"));
        QCOMPARE(content[22], QStringLiteral("Categoria "));
    }
};

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
