// The export: the three layouts as a table, the window through its named controls (field list and paging,
// refusals, the file's bytes, cards left out, where a name leads, a failed write), and the comma file read
// back by python3's csv module and by LibreOffice Calc with the same cells.
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "ExchangeFixtures.h"
#include "exchange/CardExport.h"
#include "exchange/FieldLabels.h"
#include "exchange/ExchangeWindows.h"
#include "exchange/zefexp.h"
#include "support/PeerPrograms.h"

using platform::Answer;
using platform::Icon;
using namespace extest;
using exchange::ExportFormat;

namespace {

QLineEdit* box(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text2"), i)); }
QCheckBox* tick(QWidget* w, int row) { return w->findChild<QCheckBox*>(platform::arrayName(QStringLiteral("expo"), row)); }
QString label(QWidget* w, int row) { return w->findChild<QLabel*>(platform::arrayName(QStringLiteral("voce"), row))->text(); }
QScrollBar* scroll(QWidget* w) { return w->findChild<QScrollBar*>(QStringLiteral("VScroll1")); }

void type(QLineEdit* b, const QString& text)
{
    b->setFocus();
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, text);
}

// Ticks an entry in the row that shows it.
void select(QWidget* w, int entry)
{
    scroll(w)->setValue(std::min(entry, scroll(w)->maximum()));
    QTest::mouseClick(tick(w, entry - scroll(w)->value()), Qt::LeftButton, {}, QPoint(5, 5));
}

QList<platform::ShownMessage> exportTo(QWidget* w, const QString& name)
{
    type(box(w, 0), name);
    testing::clickButton(w, QStringLiteral("command3d3"));
    return platform::MessageScript::take();
}

zefexp* openExport()
{
    auto* w = openWindow<zefexp>(QStringLiteral("zefexp"));
    platform::MessageScript::take();
    return w;
}

const QList<FieldDef> Fields = {{1, "Nome", 30}, {2, "Importo", 9, FieldNumeric2}, {3, "Città", 10},
                                 {4, "Codice", 9}, {5, "Saldo", 12, FieldNumeric}, {16, "Note", 20}};

// The archive of the window tests: live, deleted and categorised cards.
void fillArchive()
{
    addCard({{"Rossi, \"il Rosso\"", "12,50", "Forlì", "0042", "1.250"}, 0, false, {"nota uno"}, "rossi@esempio.it"});
    addCard({{"Cancellato", "1"}, 3, true});
    addCard({{"  Bianchi  ", "1250", "", "", ""}, 98, false});
    addCard({{"Verdi", "", "Roma"}, -1});
    addCard({{"Neri"}, 120});
}

}  // namespace

class TestZefexp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { exchange::registerWindows(); }

    // Entries 1 "Nome" (text, 10), 2 "Importo" (number, 9), 3 "Città" (text, 10); each row: layout, custom
    // texts 1 to 5, fixed form in the custom layout, the ticked entries, their values, the line.
    void layouts_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QByteArray>("line");
        const QStringList none = {"", "", "", "", ""};
        const int comma = int(ExportFormat::Comma), fixed = int(ExportFormat::Fixed), custom = int(ExportFormat::Custom);
        QTest::newRow("comma: text quoted, number as it is") << comma << none << false << QList<int>{1, 2}
                                                             << QStringList{"Rossi", "1250"} << QByteArray("\"Rossi\",1250");
        QTest::newRow("comma: a number with a comma is quoted") << comma << none << false << QList<int>{1, 2}
                                                                << QStringList{"Rossi", "12,50"}
                                                                << QByteArray("\"Rossi\",\"12,50\"");
        QTest::newRow("comma: quotes doubled") << comma << none << false << QList<int>{1, 2}
                                               << QStringList{"Il \"Rosso\"", "12\"5"}
                                               << QByteArray("\"Il \"\"Rosso\"\"\",\"12\"\"5\"");
        QTest::newRow("comma: empty values") << comma << none << false << QList<int>{1, 2, 3}
                                             << QStringList{"", "", ""} << QByteArray("\"\",,\"\"");
        QTest::newRow("comma: a ticked undefined entry keeps its place") << comma << none << false << QList<int>{1, 4}
                                                                         << QStringList{"A", ""} << QByteArray("\"A\",\"\"");
        QTest::newRow("comma: control bytes of a damaged record as blanks")
            << comma << none << false << QList<int>{1, 2} << QStringList{"Ro\r\nssi", "1\t2"}
            << QByteArray("\"Ro  ssi\",1 2");
        QTest::newRow("fixed: an undefined entry adds nothing") << fixed << none << false << QList<int>{1, 4}
                                                                << QStringList{"A", "x"} << QByteArray("A         ");
        QTest::newRow("fixed: cut and padded") << fixed << none << false << QList<int>{1, 3}
                                               << QStringList{"Abcdefghijkl", ""} << QByteArray("Abcdefghij          ");
        QTest::newRow("fixed: eleven digits") << fixed << none << false << QList<int>{2}
                                              << QStringList{"12345678901"} << QByteArray("345678901");
        QTest::newRow("fixed: 12,50 and empty") << fixed << none << false << QList<int>{2, 2}
                                                << QStringList{"12,50", ""} << QByteArray("000012,50000000000");
        QTest::newRow("custom: one blank each") << custom << QStringList{" ", " ", " ", " ", " "} << false
                                                << QList<int>{1, 3} << QStringList{"A", "B"} << QByteArray(" A   B ");
        QTest::newRow("custom: two semicolons stay") << custom << QStringList{"", "", "", "", ";;"} << false
                                                     << QList<int>{1, 3} << QStringList{"A", "B"}
                                                     << QByteArray("A;;B;;");
        QTest::newRow("custom: one semicolon does not end the line")
            << custom << QStringList{"", "", "", "", ";"} << false << QList<int>{1, 3} << QStringList{"A", "B"}
            << QByteArray("A;B");
        QTest::newRow("custom: fixed form, texts around") << custom << QStringList{"[", "]", "<", ">", "|"} << true
                                                          << QList<int>{1, 2} << QStringList{"Rossi", "1250"}
                                                          << QByteArray("[Rossi     ]|<000001250>");
    }
    void layouts()
    {
        QFETCH(int, format);
        QFETCH(QStringList, texts);
        QFETCH(bool, fixed);
        QFETCH(QList<int>, entries);
        QFETCH(QStringList, values);
        QFETCH(QByteArray, line);
        exchange::ExportRequest r;
        r.format = ExportFormat(format);
        r.fixedInCustom = fixed;
        for (int i = 1; i <= 5; ++i)
            r.texts[i] = texts[i - 1];
        r.table[1] = {"Nome", false, 10};
        r.table[2] = {"Importo", false, 9};
        r.table[3] = {"Città", false, 10};
        // The same entry twice stands for two values of one kind.
        QByteArray out;
        exchange::ExportValues v;
        QList<int> distinct;
        for (int e : entries)
            if (!distinct.contains(e))
                distinct << e;
        if (distinct.size() == entries.size()) {
            for (int i = 0; i < entries.size(); ++i) {
                r.table[size_t(entries[i])].selected = true;
                v[size_t(entries[i])] = values[i].toLatin1();
            }
            out = exchange::ExportLine(v, r);
        } else {
            r.table[size_t(entries[0])].selected = true;
            for (const QString& value : values) {
                v[size_t(entries[0])] = value.toLatin1();
                out += exchange::ExportLine(v, r);
            }
        }
        QCOMPARE(out, line);
    }

    // A label is undefined when nothing but blanks is left of it once the bytes below 32 and 255 are gone.
    void definedLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("defined");
        QTest::newRow("a name") << "Nome" << true;
        QTest::newRow("the euro sign, byte 128") << "€" << true;
        QTest::newRow("y diaeresis, byte 255") << "ÿÿ" << false;
        QTest::newRow("tab and blanks") << "\t  \x01" << false;
        QTest::newRow("empty") << "" << false;
    }
    void definedLabels()
    {
        QFETCH(QString, label);
        QFETCH(bool, defined);
        QCOMPARE(exchange::IsDefinedLabel(label), defined);
    }

    void fieldListAndPaging()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        auto* w = openExport();
        QCOMPARE(w->windowTitle(), QStringLiteral("Esportazione schede"));
        QCOMPARE(label(w, 0), QStringLiteral("Nome"));
        QCOMPARE(label(w, 5), QStringLiteral("Campo non definito"));
        QCOMPARE(w->fieldTable()[6].width, 0);
        QCOMPARE(w->fieldTable()[2].width, 9);
        QCOMPARE(scroll(w)->maximum(), 16);
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(box(w, i)->text(), QStringLiteral(" "));
        select(w, 21);
        QCOMPARE(scroll(w)->value(), 16);
        QCOMPARE(label(w, 0), QStringLiteral("Note"));
        QCOMPARE(label(w, 5), QStringLiteral("E-mail"));
        QCOMPARE(label(w, 6), QStringLiteral("Categoria"));
        QVERIFY(tick(w, 5)->isChecked());
        scroll(w)->setValue(1);
        QVERIFY(!tick(w, 5)->isChecked());
        scroll(w)->setValue(16);
        QVERIFY(tick(w, 5)->isChecked());
        QVERIFY(w->fieldTable()[21].selected);

        box(w, 0)->setFocus();
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(box(w, i), Qt::Key_Return);
            QVERIFY(box(w, i + 1)->hasFocus());
        }
        QTest::keyClick(box(w, 5), Qt::Key_Return);
        QVERIFY(box(w, 5)->hasFocus());
    }

    // Every field is reached by keys: Enter goes down the rows of ticks and, on the last, brings the next
    // field into it; Space ticks the field in the row; the scroll bar is a stop of Tab moved by the arrows.
    void fieldsByKeys()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        auto* w = openExport();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        tick(w, 0)->setFocus();
        for (int r = 0; r < 6; ++r) {
            QTest::keyClick(tick(w, r), Qt::Key_Return);
            QVERIFY(tick(w, r + 1)->hasFocus());
        }
        for (int page = 1; page < 16; ++page) {
            QTest::keyClick(tick(w, 6), Qt::Key_Return);
            QCOMPARE(scroll(w)->value(), page + 1);
            QVERIFY(tick(w, 6)->hasFocus());
        }
        QTest::keyClick(tick(w, 6), Qt::Key_Return);  // the last field: it stays
        QCOMPARE(scroll(w)->value(), 16);
        QCOMPARE(label(w, 6), QStringLiteral("Categoria"));
        QTest::keyClick(tick(w, 6), Qt::Key_Space);
        QVERIFY(w->fieldTable()[22].selected);

        QVERIFY(scroll(w)->focusPolicy() & Qt::TabFocus);
        scroll(w)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(scroll(w), Qt::Key_Home);
        QCOMPARE(scroll(w)->value(), 1);
        QTest::keyClick(scroll(w), Qt::Key_Down);
        QCOMPARE(scroll(w)->value(), 2);
        QTest::keyClick(scroll(w), Qt::Key_PageDown);
        QCOMPARE(scroll(w)->value(), 9);
        QCOMPARE(label(w, 0), QStringLiteral("Campo non definito"));  // field 9
    }

    // Tab and Space tick the fields row by row: the scroll bar beside the rows comes after the last of them.
    void fieldsTickedByTabAndSpace()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        auto* w = openExport();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        tick(w, 0)->setFocus(Qt::TabFocusReason);
        for (int r = 0; r < 4; ++r) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (int entry = 1; entry <= 4; ++entry)
            QVERIFY2(w->fieldTable()[size_t(entry)].selected, qPrintable(QString::number(entry)));
        QCOMPARE(QApplication::focusWidget(), tick(w, 4));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), scroll(w));
    }

    void refusals()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        fillArchive();
        auto* w = openExport();
        const auto before = snapshot(platform::Paths::dataFolder());

        auto shown = exportTo(w, "   ");
        QCOMPARE(texts(shown), QStringList({"Non è stato impostato il nome del file da creare"}));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, Icon::Critical);
        QVERIFY(box(w, 0)->hasFocus());

        select(w, 6);  // "Campo non definito": width 0
        shown = exportTo(w, drive.root() + "/x.txt");
        QCOMPARE(texts(shown), QStringList({"Non è stato selezionato alcun campo da esportare"}));

        select(w, 1);
        for (const QString& name : {QStringLiteral("c:\\REDAZU\\BRVSCH\\brv001.dat"), QStringLiteral("C:\\redazu\\brvsch\\Brivola.gnr"),
                                    drive.data("brvsch.tot")}) {
            shown = exportTo(w, name);
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.contains("è un file del programma"), qPrintable(shown[0].text));
        }
        shown = exportTo(w, drive.root() + "/manca/x.txt");
        QCOMPARE(texts(shown), QStringList({"Non è stato possibile aprire il file selezionato. Il nome attribuito potrebbe "
                                            "essere non valido. Errore 76"}));
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);
    }

    // The file's bytes in the comma layout: record order, deleted cards (also one whose Deleted word a damaged
    // file holds as 2) and a card that cannot be read left out, category names by index, values without the
    // blanks around them.
    void exportFile()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        fillArchive();
        addCard({{"Danneggiato"}});
        CardRecord damaged = platform::getRecord<CardRecord>(CardChannel, 6);
        damaged.Deleted = 2;
        platform::putRecord(CardChannel, 6, damaged);
        ArchiveHeader h = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
        h.CardCount = 7;  // one card more than the card file holds
        platform::putRecord(HeaderChannel, 1, h);
        auto* w = openExport();
        for (int e : {1, 2, 4, 5, 16, 21, 22})
            select(w, e);
        const QString path = drive.root() + "/export.csv";
        const auto shown = exportTo(w, path);
        QCOMPARE(texts(shown), QStringList({"Il file è stato creato correttamente.\n\nFile: export.csv\nCartella: " +
                                            drive.root() + "\n\n1 schede non leggibili non sono state esportate."}));
        QCOMPARE(shown[0].title, QStringLiteral("Esportazione dati"));
        QCOMPARE(shown[0].icon, Icon::Exclamation);
        QCOMPARE(readFile(path), QByteArray("\"Rossi, \"\"il Rosso\"\"\",\"12,50\",0042,\"1.250\",\"nota uno\","
                                            "\"rossi@esempio.it\",\"Cat 1\"\r\n"
                                            "\"Bianchi\",1250,,\"\",\"\",\"\",\"Cat 99\"\r\n"
                                            "\"Verdi\",,,\"\",\"\",\"\",\"\"\r\n"
                                            "\"Neri\",,,\"\",\"\",\"\",\"\"\r\n"));

        // The same name again, another layout: the file is replaced.
        QTest::mouseClick(w->findChild<QRadioButton*>("tipofile(1)"), Qt::LeftButton, {}, QPoint(5, 5));
        h.CardCount = 1;
        platform::putRecord(HeaderChannel, 1, h);
        exportTo(w, path);
        QCOMPARE(readFile(path), testing::field("Rossi, \"il Rosso\"", 30) + "000012,50" + "000000042" +
                                     testing::field("1.250", 12) + testing::field("nota uno", 20) +
                                     testing::field("rossi@esempio.it", 60) + testing::field("Cat 1", 30) + "\r\n");
    }

    // A bare name goes to the home folder, a drive letter through the drive table; no cards, an empty file.
    void whereTheFileGoes()
    {
        testing::TestDrive drive;
        QTemporaryDir home, usb;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        DriveTable table("E=" + usb.path());
        QVERIFY(QDir(usb.path()).mkdir("Esportazioni"));
        openArchive(1, Fields);
        auto* w = openExport();
        select(w, 1);
        // The box names the file and the folder it went to.
        const QString done = QStringLiteral("Il file è stato creato correttamente.\n\nFile: clienti.txt\nCartella: %1");
        QCOMPARE(texts(exportTo(w, "  clienti.txt  ")), QStringList({done.arg(home.path())}));
        QVERIFY(QFileInfo::exists(home.path() + "/clienti.txt"));
        QCOMPARE(readFile(home.path() + "/clienti.txt"), QByteArray());
        QCOMPARE(texts(exportTo(w, "e:\\ESPORTAZIONI\\clienti.txt")),
                 QStringList({done.arg(usb.path() + "/Esportazioni")}));
        QVERIFY(QFileInfo::exists(usb.path() + "/Esportazioni/clienti.txt"));
        // A letter the drive table does not have is not the current drive.
        QCOMPARE(texts(exportTo(w, "f:\\clienti.txt")),
                 QStringList({"Non è stato possibile aprire il file selezionato. Il nome attribuito potrebbe essere non "
                              "valido. Errore 76"}));
        QVERIFY(!QFileInfo::exists(drive.root() + "/clienti.txt"));
        qputenv("HOME", oldHome);
    }

    // A disk that fills up: the error number with the file and its folder, and the earlier file as it was.
    void failedWrite()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        for (int i = 0; i < 50; ++i)
            addCard({{QStringLiteral("Cliente %1").arg(i)}});
        const QString path = drive.root() + "/export.txt";
        writeFile(path, "earlier export");
        auto* w = openExport();
        select(w, 1);
        QList<platform::ShownMessage> shown;
        {
            testing::FileSizeLimit full(100);
            shown = exportTo(w, path);
        }
        QCOMPARE(texts(shown), QStringList({QStringLiteral("Si è verificato l'errore 61 durante la creazione del file "
                                                           "export.txt nella cartella %1.\n\nIl disco è pieno: "
                                                           "liberare spazio e ripetere l'esportazione.")
                                                .arg(QDir::toNativeSeparators(drive.root()))}));
        QCOMPARE(shown[0].icon, Icon::Critical);
        QCOMPARE(readFile(path), QByteArray("earlier export"));
        QCOMPARE(QDir(drive.root()).entryList(QDir::Files | QDir::Hidden), QStringList({"export.txt"}));
    }

    // The comma file read back by python3's csv module and by LibreOffice Calc: every line its own cells.
    void readByOtherPrograms()
    {
        testing::TestDrive drive;
        openArchive(1, Fields);
        fillArchive();
        auto* w = openExport();
        for (int e : {1, 2, 3, 5, 22})
            select(w, e);
        const QString path = drive.root() + "/export.csv";
        exportTo(w, path);
        const QList<QStringList> cells = {{"Rossi, \"il Rosso\"", "12,50", "Forlì", "1.250", "Cat 1"},
                                          {"Bianchi", "1250", "", "", "Cat 99"},
                                          {"Verdi", "", "Roma", "", ""},
                                          {"Neri", "", "", "", ""}};
        const auto byPython = testing::csvRows(path, "cp1252");
        QVERIFY2(byPython, "python3 could not read the file");
        QCOMPARE(*byPython, cells);

        QVERIFY(testing::sofficeConvert(drive.root() + "/profilo", {path},
                                        "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true,false,false",
                                        drive.root() + "/calc", {"--infilter=CSV:44,34,1,1,,1033,true,false"}));
        const auto byCalc = testing::csvRows(drive.root() + "/calc/export.csv", "utf-8");
        QVERIFY2(byCalc, "python3 could not read LibreOffice's file");
        QCOMPARE(*byCalc, cells);
    }
};

QTEST_MAIN(TestZefexp)
#include "tst_zefexp.moc"
