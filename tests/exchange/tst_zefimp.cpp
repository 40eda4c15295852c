// The import window driven through its named controls, checked on the bytes of the archive's files: the
// mapping grid, records cut from lines and fixed runs, categories, control bytes, the appending after the
// header's count, the limit of 32767 cards, the refused files, the test list, a failed write, and files
// written by other programs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "ExchangeFixtures.h"
#include "exchange/CardImport.h"
#include "exchange/ExchangeWindows.h"
#include "exchange/zefimp.h"
#include "platform/Dialogs.h"
#include "platform/RecordChannels.h"
#include "store/Globals.h"
#include "support/PeerPrograms.h"

using platform::Answer;
using platform::Icon;
using platform::MessageScript::answer;
using namespace extest;

namespace {

template <typename R>
R stored(const QByteArray& bytes, int n)
{
    QByteArray b = bytes.mid(qsizetype(n - 1) * qsizetype(sizeof(R)), sizeof(R));
    b.resize(sizeof(R), '\0');
    R r;
    std::memcpy(&r, b.constData(), sizeof r);
    return r;
}

QLineEdit* box(QWidget* w, const char* name, int i)
{
    return w->findChild<QLineEdit*>(platform::arrayName(QLatin1String(name), i));
}
QScrollBar* scroll(QWidget* w) { return w->findChild<QScrollBar*>(QStringLiteral("VScroll1(0)")); }

void type(QLineEdit* b, const QString& text)
{
    b->setFocus();
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, text);
}

zefimp* openImport()
{
    auto* w = openWindow<zefimp>(QStringLiteral("zefimp"));
    platform::MessageScript::take();
    return w;
}

void chooseFile(QWidget* w, const QString& path)
{
    platform::DialogScript::answerFileOpen(path);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
}

// Types the start and length of an entry into the row that shows it.
void map(QWidget* w, int entry, int start, int length)
{
    QScrollBar* s = scroll(w);
    s->setValue(std::min(entry, s->maximum()));
    const int row = entry - s->value();
    type(box(w, "mot", row), start ? QString::number(start) : QString());
    type(box(w, "cred", row), length ? QString::number(length) : QString());
}

struct Structure {
    bool lines = true;
    int length = 0;
    bool skipFirst = false;
    int category = 0;
};

void setStructure(QWidget* w, const Structure& s)
{
    w->findChild<QCheckBox*>(QStringLiteral("cr"))->setChecked(s.lines);
    w->findChild<QCheckBox*>(QStringLiteral("elimina"))->setChecked(s.skipFirst);
    type(box(w, "Text2", 1), QString::number(s.length));
    w->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(s.category);
}

// "Importa" (Yes to its question) or "Test" (complete or short, then Yes): the boxes after the questions.
QList<platform::ShownMessage> run(QWidget* w, bool test = false, bool complete = true)
{
    if (test)
        answer(complete ? Answer::Yes : Answer::No);
    answer(Answer::Yes);
    testing::clickButton(w, platform::arrayName(QStringLiteral("importa"), test ? 1 : 0));
    auto shown = platform::MessageScript::take();
    return shown.mid(test ? 2 : 1);
}

// A card as "field 1|field 2|field 16|e-mail|category", the texts without trailing blanks.
QString describe(const CardRecord& c, const CardExtraRecord& e)
{
    auto t = [](const auto& f) {
        QString s = f.text();
        while (s.endsWith(' '))
            s.chop(1);
        return s;
    };
    return QStringLiteral("%1|%2|%3|%4|%5").arg(t(c.Field[0]), t(c.Field[1]), t(e.Field[0]), t(e.Email)).arg(int(c.Category));
}

QStringList cardsOf(const testing::TestDrive& drive, int first = 1)
{
    const QByteArray dat = drive.bytes("brv001.dat"), dte = drive.bytes("brv001.dte");
    const int count = platform::getRecord<ArchiveHeader>(HeaderChannel, 1).CardCount;
    QStringList out;
    for (int r = first; r <= count; ++r)
        out << describe(stored<CardRecord>(dat, r), stored<CardExtraRecord>(dte, r));
    return out;
}

QString sourceFile(const testing::TestDrive& drive, const QByteArray& bytes, const QString& name = "clienti.txt")
{
    const QString path = drive.root() + QLatin1Char('/') + name;
    writeFile(path, bytes);
    return path;
}

const QList<FieldDef> Fields = {{1, "Nome", 40}, {2, "Città", 30}, {3, "\x01\x02", 10}, {16, "Note", 60}};

}  // namespace

class TestZefimp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { exchange::registerWindows(); }

    void gridAndKeys()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        auto* w = openImport();
        QCOMPARE(w->windowTitle(), QStringLiteral("Importazione schede"));
        QCOMPARE(box(w, "voce", 0)->text(), QStringLiteral("Nome"));
        QCOMPARE(box(w, "voce", 1)->text(), QStringLiteral("Città"));
        QCOMPARE(box(w, "voce", 2)->text(), QStringLiteral("Campo non definito"));
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("Combo1"));
        QCOMPARE(combo->count(), 100);
        QCOMPARE(combo->itemText(0), QStringLiteral("Non effettuare alcuna sostituzione"));
        QCOMPARE(combo->itemText(5), QStringLiteral("Cat 5"));

        // Enter: start to length, length to the next start; on the last row the grid moves by one.
        type(box(w, "mot", 0), "1");
        QTest::keyClick(box(w, "mot", 0), Qt::Key_Return);
        QVERIFY(box(w, "cred", 0)->hasFocus());
        QTest::keyClicks(box(w, "cred", 0), "40");
        QTest::keyClick(box(w, "cred", 0), Qt::Key_Return);
        QVERIFY(box(w, "mot", 1)->hasFocus());
        box(w, "cred", 6)->setFocus();
        QTest::keyClick(box(w, "cred", 6), Qt::Key_Return);
        QCOMPARE(scroll(w)->value(), 2);
        QVERIFY(box(w, "mot", 6)->hasFocus());

        // Scrolling to 16 shows entries 16 to 22; what was typed stays with its entry.
        scroll(w)->setValue(16);
        QCOMPARE(box(w, "voce", 0)->text(), QStringLiteral("Note"));
        QCOMPARE(box(w, "voce", 5)->text(), QStringLiteral("E-mail"));
        QCOMPARE(box(w, "voce", 6)->text(), QStringLiteral("Categoria"));
        type(box(w, "mot", 6), "99999999");
        QCOMPARE(w->fieldMap()[22].start, 99999);  // kept within bounds
        scroll(w)->setValue(1);
        QCOMPARE(box(w, "mot", 0)->text(), QStringLiteral("1"));
        QCOMPARE(box(w, "cred", 0)->text(), QStringLiteral("40"));
        QCOMPARE(w->fieldMap()[1].length, 40);

        // Neither the file name nor a description keeps the focus.
        box(w, "voce", 3)->setFocus();
        QVERIFY(box(w, "mot", 3)->hasFocus());
        box(w, "Text2", 0)->setFocus();
        QVERIFY(box(w, "mot", 0)->hasFocus());

        // A click on the file name gives it no focus: what is typed next stays where it was typed, and a start
        // or a length takes digits only.
        box(w, "cred", 2)->setFocus();
        QTest::mouseClick(box(w, "Text2", 0), Qt::LeftButton);
        QVERIFY(box(w, "cred", 2)->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QCOMPARE(box(w, "cred", 2)->text(), QStringLiteral("5"));
        QVERIFY(box(w, "Text2", 0)->text().isEmpty());
        type(box(w, "mot", 1), "1a2 b");
        QCOMPARE(box(w, "mot", 1)->text(), QStringLiteral("12"));
        type(box(w, "cred", 1), "x");
        QVERIFY(box(w, "cred", 1)->text().isEmpty());
        QCOMPARE(w->fieldMap()[2].start, 12);
        QCOMPARE(w->fieldMap()[2].length, 0);

        // The file comes from "Sfoglia"; a cancelled dialog or a pattern leaves the box.
        chooseFile(w, "  /dati/clienti.txt ");
        QCOMPARE(box(w, "Text2", 0)->text(), QStringLiteral("/dati/clienti.txt"));
        platform::DialogScript::answerFileOpen(std::nullopt);
        QTest::mouseClick(w->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        chooseFile(w, "/dati/*.txt");
        QCOMPARE(box(w, "Text2", 0)->text(), QStringLiteral("/dati/clienti.txt"));
    }

    // Cards from records, as "field 1|field 2|field 16|e-mail|category".
    void records_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("mapping");  // entry, start, length ...
        QTest::addColumn<bool>("skipFirst");
        QTest::addColumn<int>("category");  // the item of Combo1
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("message");
        const QString done = QStringLiteral("Operazione completata");
        auto shortLines = [&done](int n) {
            return done + QStringLiteral("\n\n%1 righe sono più corte dei campi da importare: i valori mancanti sono "
                                         "vuoti.")
                              .arg(n);
        };
        const QList<int> name = {1, 1, 10};
        QTest::newRow("the whole record") << QByteArray("ABCDEFGHIJ\r\n") << true << 10 << name << false << 0
                                          << QStringList{"ABCDEFGHIJ||||-1"} << done;
        QTest::newRow("from byte 2 past the record") << QByteArray("ABCDEFGHIJ\r\n") << true << 10
                                                     << QList<int>{1, 2, 10} << false << 0 << QStringList{"||||-1"}
                                                     << done;
        QTest::newRow("a short line and an empty one") << QByteArray("ABC\r\n\r\n") << true << 10
                                                       << QList<int>{1, 2, 5} << false << 0
                                                       << QStringList{"BC||||-1", "||||-1"} << shortLines(2);
        QTest::newRow("LF, CR LF and no end") << QByteArray("Rossi\nBianchi\r\nVerdi") << true << 5
                                              << QList<int>{1, 1, 5} << false << 0
                                              << QStringList{"Rossi||||-1", "Bianc||||-1", "Verdi||||-1"} << done;
        QTest::newRow("CR alone, CR LF and CR") << QByteArray("Rossi\rBianchi\r\nVerdi\r") << true << 5
                                                << QList<int>{1, 1, 5} << false << 0
                                                << QStringList{"Rossi||||-1", "Bianc||||-1", "Verdi||||-1"} << done;
        // The CR as the last byte of one read of the file, its LF the first of the next.
        QTest::newRow("CR LF across reads") << QByteArray("Rossi" + QByteArray((1 << 20) - 5, ' ') + "\r\nVerdi\r\n")
                                            << true << 5 << QList<int>{1, 1, 5} << false << 0
                                            << QStringList{"Rossi||||-1", "Verdi||||-1"} << done;
        QTest::newRow("Windows-1252 accents") << QByteArray("Citt\xE0\r\nN\xE9ve\xC3\r\n") << true << 5
                                              << QList<int>{1, 1, 5} << false << 0
                                              << QStringList{"Citt\u00E0||||-1", "N\u00E9ve\u00C3||||-1"} << done;
        QTest::newRow("a line longer than the record") << QByteArray("ABCDEFGHIJKLMN\r\nOP\r\n") << true << 5
                                                       << QList<int>{1, 1, 5} << false << 0
                                                       << QStringList{"ABCDE||||-1", "OP||||-1"} << shortLines(1);
        QTest::newRow("fixed runs, a half run dropped") << QByteArray("AAAABBBBCCCCDD") << false << 4
                                                        << QList<int>{1, 1, 4, 2, 3, 2} << false << 0
                                                        << QStringList{"AAAA|AA|||-1", "BBBB|BB|||-1", "CCCC|CC|||-1"}
                                                        << done;
        QTest::newRow("the first record skipped") << QByteArray("Nome\r\nRossi\r\n") << true << 5
                                                  << QList<int>{1, 1, 5} << true << 0 << QStringList{"Rossi||||-1"}
                                                  << done;
        QByteArray categories;
        for (const char* line : {"Rossi   1", "Bianchi 99", "Verdi   0", "Neri    100", "Gialli  abc", "Blu     1.5",
                                 "Rosa    -5", "Viola   70000"})
            categories += testing::field(line, 13) + "\r\n";
        const QList<int> category = {1, 1, 8, 22, 9, 5};
        QTest::newRow("categories from the file")
            << categories << true << 13 << category << false << 0
            << QStringList{"Rossi||||0",  "Bianchi||||98", "Verdi||||-1", "Neri||||-1",
                           "Gialli||||-1", "Blu||||0",      "Rosa||||-1",  "Viola||||-1"}
            << done;
        QTest::newRow("category item 5 for every card") << categories.left(30) << true << 13 << category << false << 5
                                                        << QStringList{"Rossi||||4", "Bianchi||||4"} << done;
        QTest::newRow("control bytes as blanks") << QByteArray("Ro\0ssi\tX\x1fZ\x7f\r\n", 13) << true << 11
                                                 << QList<int>{1, 1, 11} << false << 0
                                                 << QStringList{"Ro ssi X Z||||-1"} << done;
        QTest::newRow("values cut to 60") << QByteArray(70, 'x') + "\r\n" << true << 100 << QList<int>{1, 1, 70}
                                          << false << 0 << QStringList{QString(60, 'x') + "||||-1"}
                                          << done + "\n\n1 valori più lunghi di 60 caratteri sono stati troncati.";
        QTest::newRow("a value past the record length") << QByteArray("ABCDEFGHIJ\r\n") << true << 5
                                                        << QList<int>{1, 3, 5} << false << 0 << QStringList{"||||-1"}
                                                        << done;
        QTest::newRow("extra fields and e-mail") << QByteArray("Rossi;Nota;r@x.it\r\n") << true << 30
                                                 << QList<int>{1, 1, 5, 16, 7, 4, 21, 12, 6} << false << 0
                                                 << QStringList{"Rossi||Nota|r@x.it|-1"} << done;
    }
    void records()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, lines);
        QFETCH(int, length);
        QFETCH(QList<int>, mapping);
        QFETCH(bool, skipFirst);
        QFETCH(int, category);
        QFETCH(QStringList, cards);
        QFETCH(QString, message);
        testing::TestDrive drive;
        openArchive(1, Fields);
        auto* w = openImport();
        chooseFile(w, sourceFile(drive, file));
        setStructure(w, {lines, length, skipFirst, category});
        for (int i = 0; i + 2 < mapping.size(); i += 3)
            map(w, mapping[i], mapping[i + 1], mapping[i + 2]);
        const auto shown = run(w);
        QCOMPARE(texts(shown), QStringList({message}));
        QCOMPARE(cardsOf(drive), cards);
        QCOMPARE(store::CallValue, QString::number(cards.size()));
    }

    // The records of an imported card, byte for byte, and the index after two imports in one window with a
    // card inserted between them.
    void appendsAfterTheHeader()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        addCard({{"Primo"}});
        auto* w = openImport();
        chooseFile(w, sourceFile(drive, testing::field("rossi    Milano", 20) + "\r\n" + testing::field("bianchi  Roma", 20) + "\r\n"));
        setStructure(w, {true, 20});
        map(w, 1, 1, 9);
        map(w, 2, 10, 10);
        QCOMPARE(texts(run(w)), QStringList({"Operazione completata"}));
        addCard({{"Inserita"}});
        map(w, 2, 0, 0);  // no longer mapped: the next cards have no town
        const auto shown = run(w);
        QCOMPARE(shown.last().icon, Icon::Information);
        QCOMPARE(shown.last().title, QStringLiteral("Importazione schede"));
        QCOMPARE(cardsOf(drive), QStringList({"Primo||||0", "rossi|Milano|||-1", "bianchi|Roma|||-1",
                                              "Inserita||||0", "rossi||||-1", "bianchi||||-1"}));
        const auto header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
        QCOMPARE(int(header.NeedsSort), 1);

        const QByteArray dat = drive.bytes("brv001.dat");
        CardRecord expected = CardRecord::blank();
        expected.Field[0].set(u"bianchi");
        expected.Field[1].set(u"Roma");
        expected.Reserved.fill(0);
        expected.Category = -1;
        QCOMPARE(dat.mid(2 * 916, 916), QByteArray(reinterpret_cast<const char*>(&expected), 916));
        CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
        extra.SendByMail.set(u"0");
        QCOMPARE(drive.bytes("brv001.dte").mid(2 * 2387, 2387), QByteArray(reinterpret_cast<const char*>(&extra), 2387));
        const QByteArray srt = drive.bytes("brv001.srt");
        for (int r : {2, 3, 5, 6}) {
            const auto entry = stored<SortIndexRecord>(srt, r);
            QCOMPARE(int(entry.RecordNumber), r);
            QCOMPARE(entry.Key.text(), stored<CardRecord>(dat, r).Field[0].text().toUpper());
        }
    }

    // Notes documents of records past the card count (an older backup restored, an archive once deleted from
    // the slot left them) belong to no card: the imported cards that take those records start without them, in
    // any letter case. The notes of the archive's own card, and of another archive, stay.
    void importedCardsTakeNoOldNotes()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        addCard({{"Primo"}});
        for (const char* name : {"brv001.001", "brv002.001", "BRV003.001", "brv002.003"})
            drive.write(name, "{\\rtf1 note}");
        auto* w = openImport();
        chooseFile(w, sourceFile(drive, testing::field("rossi", 9) + "\r\n" + testing::field("bianchi", 9) + "\r\n"));
        setStructure(w, {true, 20});
        map(w, 1, 1, 9);
        QCOMPARE(texts(run(w)), QStringList({"Operazione completata"}));
        QCOMPARE(cardsOf(drive), QStringList({"Primo||||0", "rossi||||-1", "bianchi||||-1"}));
        const QDir data(platform::Paths::dataFolder());
        QCOMPARE(data.entryList({"brv00?.00?"}, QDir::Files), QStringList({"brv001.001", "brv002.003"}));
    }

    void stopsAt32767Cards()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        ArchiveHeader h = ArchiveHeader::zero();
        h.CardCount = 32765;
        platform::putRecord(HeaderChannel, 1, h);
        auto* w = openImport();
        chooseFile(w, sourceFile(drive, "A\r\nB\r\nC\r\nD\r\nE\r\n"));
        setStructure(w, {true, 5});
        map(w, 1, 1, 1);
        const auto shown = run(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Operazione completata\n\n3 record del file non sono stati importati: lo "
                                               "schedario ha raggiunto il limite di 32767 schede."));
        QCOMPARE(cardsOf(drive, 32766), QStringList({"A||||-1", "B||||-1"}));
        QCOMPARE(drive.bytes("brv001.dat").size(), qsizetype(32767) * 916);
    }

    // Files and settings that are refused before anything is written.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");  // "-" no file chosen, "dir" a folder, "gone" a missing file
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("message");
        const QString unicode = QStringLiteral("Il file selezionato è un testo Unicode (UTF-8 o UTF-16): salvarlo come "
                                               "testo ANSI (Windows-1252) e ripetere l'operazione.");
        QTest::newRow("no file") << QByteArray("-") << "10" << "Non è stato specificato il nome del file";
        QTest::newRow("no length") << QByteArray("x") << "" << "Non è stata specificata la lunghezza del record";
        QTest::newRow("length 0") << QByteArray("x") << "0" << "Non è stata specificata la lunghezza del record";
        QTest::newRow("letters") << QByteArray("x") << "abc" << "Non è stata specificata la lunghezza del record";
        QTest::newRow("1025") << QByteArray("x") << "1025" << "La lunghezza del record è superiore a 1024 bytes";
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFRossi\r\n") << "10" << unicode;
        QTest::newRow("UTF-8 without a mark") << QByteArray("Rossi\r\nCitt\xC3\xA0 \xE2\x82\xAC\r\n") << "10" << unicode;
        QTest::newRow("UTF-16 mark") << QByteArray("\xFF\xFER\0o\0", 6) << "10" << unicode;
        QTest::newRow("UTF-16 big-endian mark") << QByteArray("\xFE\xFF\0R", 4) << "10" << unicode;
        QTest::newRow("a missing file") << QByteArray("gone") << "10" << "Non è possibile aprire il file selezionato";
        QTest::newRow("a folder") << QByteArray("dir") << "10" << "Non è possibile aprire il file selezionato";
    }
    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, length);
        QFETCH(QString, message);
        testing::TestDrive drive;
        openArchive(1, Fields);
        addCard({{"Primo"}});
        auto* w = openImport();
        if (file == "dir")
            chooseFile(w, drive.root());
        else if (file == "gone")
            chooseFile(w, drive.root() + "/manca.txt");
        else if (file != "-")
            chooseFile(w, sourceFile(drive, file));
        type(box(w, "Text2", 1), length);
        map(w, 1, 1, 5);
        const auto before = snapshot(platform::Paths::dataFolder());
        answer(Answer::Yes);
        testing::clickButton(w, "importa(0)");
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.last().text, message);
        QCOMPARE(shown.last().icon, Icon::Critical);
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);
        QVERIFY(w->findChild<QWidget*>("bottone(0)")->isVisible());
    }

    void recordLength1024IsAccepted()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        auto* w = openImport();
        chooseFile(w, sourceFile(drive, QByteArray(1023, 'r') + "X\r\n"));
        setStructure(w, {true, 1024});
        map(w, 1, 1020, 5);
        QCOMPARE(texts(run(w)), QStringList({"Operazione completata"}));
        QCOMPARE(cardsOf(drive), QStringList({"rrrrX||||-1"}));
    }

    // A test writes only the test file and lists what it built; a second test fills the open list again.
    void testList()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        QByteArray hundred;
        for (int i = 1; i <= 100; ++i)
            hundred += QByteArray::number(i).rightJustified(3, '0') + " Cliente\r\n";
        auto* w = openImport();
        chooseFile(w, sourceFile(drive, hundred));
        setStructure(w, {true, 20});
        map(w, 1, 1, 11);
        const auto archive = snapshot(platform::Paths::dataFolder());

        QVERIFY(run(w, true, true).isEmpty());
        auto* list = platform::WindowRegistry::find(QStringLiteral("zefimpe"));
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Elenco schede da importare"));
        auto* grid = list->findChild<QTableView*>(QStringLiteral("elenco"));
        QCOMPARE(grid->model()->rowCount(), 100);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Descrizione scheda"));
        QCOMPARE(grid->model()->index(99, 0).data().toString(), QString::fromLatin1(testing::field("100 Cliente", 60)));
        QCOMPARE(grid->model()->index(99, 2).data().toString(), QStringLiteral("100"));

        // A short test: 21 cards, nothing of the longer test's after them.
        QVERIFY(run(w, true, false).isEmpty());
        QCOMPARE(store::CallValue, QStringLiteral("21"));
        QCOMPARE(platform::WindowRegistry::find(QStringLiteral("zefimpe")), list);
        QCOMPARE(grid->model()->rowCount(), 26);
        QCOMPARE(grid->model()->index(20, 2).data().toString(), QStringLiteral("21"));
        QCOMPARE(grid->model()->index(21, 0).data().toString(), QString());

        // The skipped first record is no card; with nothing built, 26 empty rows.
        w->findChild<QCheckBox*>(QStringLiteral("elimina"))->setChecked(true);
        chooseFile(w, sourceFile(drive, "solo\r\n", "uno.txt"));
        QVERIFY(run(w, true, true).isEmpty());
        QCOMPARE(store::CallValue, QStringLiteral("0"));
        QCOMPARE(grid->model()->rowCount(), 26);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QString());

        // The tests' list is each copy's own: nothing of it is written into the shared data folder.
        QCOMPARE(snapshot(platform::Paths::dataFolder()), archive);

        // "Fine" closes the list with the window.
        testing::clickButton(w, "b_fine");
        QVERIFY(!platform::WindowRegistry::find(QStringLiteral("zefimpe")));
        QVERIFY(!platform::RecordChannels::isOpen(ImportTestChannel));
    }

    // A write that fails: a critical box with the cards stored, which the header counts.
    void writeFailure()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        auto* w = openImport();
        chooseFile(w, sourceFile(drive, "A\r\nB\r\nC\r\nD\r\nE\r\n"));
        setStructure(w, {true, 5});
        map(w, 1, 1, 1);
        QList<platform::ShownMessage> shown;
        {
            testing::FileSizeLimit full(3 * 2387 + 10);
            shown = run(w);
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Icon::Critical);
        QCOMPARE(shown[0].text, QStringLiteral("Importazione interrotta: errore di scrittura del file\n%1\n\nSchede "
                                               "importate: 3.")
                                    .arg(drive.data("brv001.dte")));
        QCOMPARE(cardsOf(drive), QStringList({"A||||-1", "B||||-1", "C||||-1"}));
    }

    // Windows-1252 fixed-layout files written by python3 and by LibreOffice Calc.
    void filesOfOtherPrograms()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        const QString byPython = drive.root() + "/python.txt";
        const auto written = testing::python3(
            "import sys\n"
            "rows = [('Rossi Mario', 'Forlì', 3), ('Ñuñez José', 'Zürich', 99), ('Œuvre €', 'Cefalù', 12)]\n"
            "with open(sys.argv[1], 'w', encoding='cp1252', newline='\\r\\n') as f:\n"
            "    for name, town, category in rows:\n"
            "        f.write(name.ljust(30) + town.ljust(20) + str(category).rjust(2) + '\\n')\n",
            {byPython});
        QVERIFY2(written, "python3 could not write the file");

        const QString sheet = drive.root() + "/foglio.csv";
        writeFile(sheet, QStringLiteral("\"Rossi Mario                   Forlì                3\"\n"
                                        "\"Ñuñez José                    Zürich              99\"\n"
                                        "\"Œuvre €                       Cefalù              12\"\n")
                             .toUtf8());
        QVERIFY(testing::sofficeConvert(drive.root() + "/profilo", {sheet}, "txt:Text - txt - csv (StarCalc):44,,1,1",
                                        drive.root() + "/calc", {"--infilter=CSV:44,34,76,1"}));
        const QString byCalc = drive.root() + "/calc/foglio.txt";

        const QStringList expected = {"Rossi Mario|Forlì|||2", "Ñuñez José|Zürich|||98", "Œuvre €|Cefalù|||11"};
        for (const QString& file : {byPython, byCalc}) {
            auto* w = openImport();
            chooseFile(w, file);
            setStructure(w, {true, 52});
            map(w, 1, 1, 30);
            map(w, 2, 31, 20);
            map(w, 22, 51, 2);
            QCOMPARE(texts(run(w)), QStringList({"Operazione completata"}));
            testing::clickButton(w, "b_fine");
        }
        QCOMPARE(cardsOf(drive), expected + expected);
    }
};

QTEST_MAIN(TestZefimp)
#include "tst_zefimp.moc"
