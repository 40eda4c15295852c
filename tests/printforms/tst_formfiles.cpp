// The files of the card print forms, read and written without windows: the custom form ".lka", the item
// layout ".lay" and the e-mail text ".lxa", byte for byte.
#include <QFile>
#include <QTest>

#include <QDir>

#include <cstring>

#include "platform/Numbers.h"
#include "printforms/CardLayout.h"
#include "printforms/CustomForm.h"
#include "store/Records.h"
#include "support/TestSupport.h"

using namespace printforms;

namespace {

// The lines of a form file: the count line, then slots of eleven lines; slots past the given ones blank.
QByteArray formBytes(const QByteArray& count, const QList<QByteArrayList>& given)
{
    // The count line is taken as given, not derived from the slots, so a row can pair a count of 0
    // or 501 with one filled slot.
    QByteArray out = count + "\r\n";
    for (int i = 0; i < ElementTable::MaxElements; ++i) {
        // given[0] becomes slot 1. The blanks around each 0 matter: the written file is compared
        // byte for byte, and the writer puts a blank before and after a number that is not
        // negative.
        const QByteArrayList s = i < given.size() ? given[i] : QByteArrayList{"", "", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 "};
        for (const QByteArray& l : s)
            out += l + "\r\n";
    }
    return out;
}

// The order of the eleven lines is text, font, kind, X1, Y1, X2, Y2, colour, size, bold, italic. x
// and y come with their blanks included, as a negative number has none in front: " 12 " but "-5 ".
QByteArrayList textSlot(const QByteArray& text, const QByteArray& x, const QByteArray& y)
{
    return {text, "Arial", " 3 ", x, y, " 0 ", " 0 ", " 255 ", " 12 ", " 1 ", " 0 "};
}

// Splitting at the line feed leaves the carriage return on each piece, so a cut file ends in a
// bare "\r" without its "\n".
QByteArray lines(const QByteArray& bytes, int from, int count)
{
    return bytes.split('\n').mid(from, count).join('\n');
}

// An item takes six lines, so 600 lines make 100 items. firstPosition replaces just the first
// line, which is the Position of item 1 in the table read back.
QByteArray layoutBytes(int lineCount, const QByteArray& firstPosition = "000000")
{
    QByteArray out;
    for (int i = 0; i < lineCount; ++i) {
        const int l = i % 6;
        QByteArray line = l == 0 ? "000000" : l == 1 ? "9" : l == 2 ? "Arial" : l == 5 ? " 0" : "0";
        if (i == 0)
            line = firstPosition;
        out += line + "\r\n";
    }
    return out;
}

}  // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once for each row.
// Tests that touch files create their own TestDrive, so no row depends on a file another one
// wrote.
class TestFormFiles : public QObject {
    Q_OBJECT
private slots:
    // ---- ".lka"

    void customFormReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        // A slot is shown as one string to compare all eleven values at once. An unfilled slot
        // gives "||" and nine zeros: empty text, empty font, no numbers set.
        QTest::addColumn<QString>("slot1");  // text|font|kind X1 Y1 X2 Y2 colour size bold italic
        QTest::addColumn<QString>("slot4");

        const QByteArrayList s1 = textSlot("Totale, \"netto\"", " 12 ", " 30 ");
        const QByteArrayList s4 = textSlot("Quarta", " 1 ", " 2 ");
        QTest::newRow("comma and quote") << formBytes(" 1 ", {s1}) << int(FormFileStatus::Ok) << 1
                                         << "Totale, \"netto\"|Arial|3 12 30 0 0 255 12 1 0" << "||0 0 0 0 0 0 0 0 0";
        // A count of 0 does not stop the reader: slot 1 is still filled, and the count itself
        // stays 0.
        QTest::newRow("count 0 reads every slot") << formBytes(" 0 ", {s1}) << int(FormFileStatus::Ok) << 0
                                                  << "Totale, \"netto\"|Arial|3 12 30 0 0 255 12 1 0"
                                                  << "||0 0 0 0 0 0 0 0 0";
        // Slot 4 lies past the count of 3 and is still read. As the file must also come back
        // unchanged, the writer cannot stop at the count either.
        QTest::newRow("count 3 keeps slot 4") << formBytes(" 3 ", {s1, s1, s1, s4}) << int(FormFileStatus::Ok) << 3
                                              << "Totale, \"netto\"|Arial|3 12 30 0 0 255 12 1 0"
                                              << "Quarta|Arial|3 1 2 0 0 255 12 1 0";
        QTest::newRow("negatives") << formBytes(" 1 ", {{"", "", " 1 ", "-5 ", "-7 ", " 250 ", "-1 ", "-2 ", " 0 ", " 0 ", " 0 "}})
                                   << int(FormFileStatus::Ok) << 1 << "||1 -5 -7 250 -1 -2 0 0 0"
                                   << "||0 0 0 0 0 0 0 0 0";
        // Without its count line every value is read one line late and the last one is missing.
        const QByteArrayList frame = {"", "", " 2 ", " 2 ", " 2 ", " 195 ", " 131 ", " 0 ", " 0 ", " 0 ", " 0 "};
        // The count line " 1 " with its line end is 5 bytes, so mid(5) drops exactly that line.
        // The first empty line is then taken as the count, giving 0; slot 1 gets the font " 2 ",
        // kind 2, X1 2, Y1 195 and X2 131, and its italic comes from the next slot's empty text.
        QTest::newRow("5500 lines") << formBytes(" 1 ", {frame}).mid(5) << int(FormFileStatus::Malformed) << 0
                                    << "| 2 |2 2 195 131 0 0 0 0 0" << "| 0 |0 0 0 0 0 0 0 0 0";
        // Fifteen lines are the count, the eleven of slot 1 and the first three of slot 2. What
        // was read before the end stays in the table, the count of 2 included, although the status
        // is Malformed.
        QTest::newRow("ends early") << lines(formBytes(" 2 ", {s1, s4}), 0, 15) << int(FormFileStatus::Malformed)
                                    << 2 << "Totale, \"netto\"|Arial|3 12 30 0 0 255 12 1 0" << "||0 0 0 0 0 0 0 0 0";
        // The bad X1 becomes 0 and reading goes on behind it: Y1 is still 5 and the size still 9.
        // The status alone tells that something was wrong.
        QTest::newRow("a value that is no number")
            << formBytes(" 1 ", {{"T", "Arial", " 3 ", " 1x ", " 5 ", " 0 ", " 0 ", " 0 ", " 9 ", " 0 ", " 0 "}})
            << int(FormFileStatus::Malformed) << 1 << "T|Arial|3 0 5 0 0 0 9 0 0" << "||0 0 0 0 0 0 0 0 0";
        // A count outside 0 to 500 ends the reading before the slots: slot 1 stays empty although
        // the file fills it, and the count is left at 0 instead of 501.
        QTest::newRow("count above 500") << formBytes(" 501 ", {s1}) << int(FormFileStatus::Malformed) << 0
                                         << "||0 0 0 0 0 0 0 0 0" << "||0 0 0 0 0 0 0 0 0";
        QTest::newRow("negative count") << formBytes("-1 ", {s1}) << int(FormFileStatus::Malformed) << 0
                                        << "||0 0 0 0 0 0 0 0 0" << "||0 0 0 0 0 0 0 0 0";
        QTest::newRow("empty file") << QByteArray() << int(FormFileStatus::Malformed) << 0 << "||0 0 0 0 0 0 0 0 0"
                                    << "||0 0 0 0 0 0 0 0 0";
    }
    void customFormReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(int, count);
        QFETCH(QString, slot1);
        QFETCH(QString, slot4);
        testing::TestDrive drive;
        drive.write(QStringLiteral("brv001.lka"), bytes);
        ElementTable t;
        QCOMPARE(int(ReadCustomForm(FormFileName(QStringLiteral("001")), t)), status);
        QCOMPARE(t.count, count);
        // The nine numbers follow the order of the lines in the file. Text and font are joined
        // outside the arg() chain, so a percent sign in them could not be taken for a place
        // marker.
        auto shown = [&t](int i) {
            const LayoutElement& e = t.elements[size_t(i)];
            return e.text + QLatin1Char('|') + e.fontName + QLatin1Char('|') +
                   QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(e.kind).arg(e.X1).arg(e.Y1).arg(e.X2).arg(e.Y2).arg(e.colour).arg(e.sizeOrFilled)
                       .arg(e.bold).arg(e.italic);
        };
        QCOMPARE(shown(1), slot1);
        QCOMPARE(shown(4), slot4);

        // A file read whole is written back byte for byte.
        if (status == int(FormFileStatus::Ok)) {
            // Malformed rows are left out, since a table that took in just part of a file cannot
            // give the same bytes back.
            QVERIFY(WriteCustomForm(FormFileName(QStringLiteral("001")), t));
            QCOMPARE(drive.bytes(QStringLiteral("brv001.lka")), bytes);
        }
    }

    void customFormWritesEverySlot()
    {
        testing::TestDrive drive;
        ElementTable t;
        // The last slot is filled while the count stays at its initial 0, so the test fails if the
        // writer goes by the count or ends one slot early.
        t.elements[500].text = QStringLiteral("ultima");
        t.elements[500].italic = -3;
        QVERIFY(WriteCustomForm(FormFileName(QStringLiteral("001")), t));
        const QByteArray bytes = drive.bytes(QStringLiteral("brv001.lka"));
        const QByteArrayList l = bytes.split('\n');
        // The file ends with a line end, so the split gives one more, empty, piece after the last
        // line.
        QCOMPARE(l.size(), FormFileLines + 1);  // the last line ends the file
        QCOMPARE(l[0], QByteArray(" 0 \r"));
        // Slot n starts at index 1 + 11 * (n - 1), behind the count line. For slot 500 that is
        // 5490, and its italic line, ten further on, is index 5500, the last of the file.
        QCOMPARE(l[1 + 11 * 499], QByteArray("ultima\r"));
        QCOMPARE(l[FormFileLines - 1], QByteArray("-3 \r"));
    }

    void missingAndUnopenableFormsAreToldApart()
    {
        testing::TestDrive drive;
        ElementTable t;
        // A value no failed read would produce by itself, to show at the end that neither failure
        // touched the caller's table.
        t.count = 7;
        QCOMPARE(ReadCustomForm(FormFileName(QStringLiteral("001")), t), FormFileStatus::Missing);
        // A folder under the form's name exists but cannot be opened as a file, which gives
        // Unopenable without changing any permissions.
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv001.lka"))));  // there, and no file to read
        QCOMPARE(ReadCustomForm(FormFileName(QStringLiteral("001")), t), FormFileStatus::Unopenable);
        QCOMPARE(t.count, 7);
    }

    void defaultForm()
    {
        ElementTable t;
        // Left over from an earlier form, far past the twenty default elements: building the
        // default must empty the whole table, or such a slot would be saved with the new form.
        t.elements[300].text = QStringLiteral("vecchio");
        BuildDefaultCustomForm(t);
        QCOMPARE(t.count, 20);
        QCOMPARE(t.elements[300].text, QString());
        const LayoutElement& frame = t.elements[1];
        QCOMPARE(QList<int>({frame.kind, frame.X1, frame.Y1, frame.X2, frame.Y2, frame.sizeOrFilled}),
                 QList<int>({2, 2, 2, 195, 131, 0}));
        const LayoutElement& rule = t.elements[9];
        QCOMPARE(QList<int>({rule.kind, rule.X1, rule.Y1, rule.X2, rule.Y2}), QList<int>({1, 2, 121, 195, 121}));
        QStringList texts;
        // Elements 10 to 19 are the captions, joined as text@X1,Y1/size, so one comparison also
        // fixes their order. Element 1 is the frame and element 9 a line across it at 121.
        for (int i = 10; i <= 19; ++i) {
            const LayoutElement& e = t.elements[size_t(i)];
            QCOMPARE(e.kind, 3);
            QCOMPARE(e.fontName, QStringLiteral("Arial"));
            texts << QStringLiteral("%1@%2,%3/%4").arg(e.text).arg(e.X1).arg(e.Y1).arg(e.sizeOrFilled);
        }
        QCOMPARE(texts.join(QLatin1Char(' ')),
                 QStringLiteral("Avviso di pagamento@84,6/16 Data@161,7/10 Egr.Sig./Spett.@84,17/6 Condominio@5,47/6 "
                                "Beneficiario@5,57/6 Riferimenti@5,67/6 Importi@154,67/6 Scadenza@5,122/6 "
                                "Commissioni/spese@6,104/10 Importo complessivo@6,114/10"));
        QCOMPARE(t.elements[20].kind, 1);
        QVERIFY(t.elements[20].Y1 > 131);  // under the frame
    }

    // ---- ".lay"

    void layoutReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("missing") << QByteArray() << false << "" << 0 << 0;
        // One line short of 100 items of six lines, and the whole layout is refused; nothing of it
        // is handed out, not even the valid first position.
        QTest::newRow("599 lines") << layoutBytes(599, "070015") << false << "" << 0 << 0;
        QTest::newRow("600 lines") << layoutBytes(600, "070015") << true << "070015" << 70 << 15;
        // X is taken from the first three characters and Y from the last three, so "07099015"
        // gives 70 and 15 and the "99" between them is passed over.
        QTest::newRow("8-character position") << layoutBytes(600, "07099015") << true << "07099015" << 70 << 15;
        QTest::newRow("half -12") << layoutBytes(600, "070-12") << true << "070-12" << 70 << -12;
        // The number ends at the minus sign inside "0-5", so X is 0 and the item counts as not
        // placed. In the row above, "-12" begins with its sign and is read as -12.
        QTest::newRow("half 0-5") << layoutBytes(600, "0-5015") << true << "0-5015" << 0 << 15;
        QTest::newRow("blanks") << layoutBytes(610, " 7  8") << true << " 7  8" << 7 << 8;
    }
    void layoutReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        QFETCH(QString, position);
        QFETCH(int, x);
        QFETCH(int, y);
        testing::TestDrive drive;
        // The empty row must leave the file out altogether; writing it would test an empty file
        // instead of a missing one.
        if (!bytes.isEmpty())
            drive.write(QStringLiteral("brv001.lay"), bytes);
        const auto table = ReadCardPrintLayout(LayoutFileName(QStringLiteral("001")));
        QCOMPARE(bool(table), read);
        if (!table)
            return;
        QCOMPARE((*table)[1][Position], position);
        const ItemPosition at = positionOf((*table)[1][Position]);
        QCOMPARE(at.x, x);
        QCOMPARE(at.y, y);
        // Both halves must be above 0 for an item to be placed: 70 and -12 is not, nor is 0 and
        // 15.
        QCOMPARE(at.placed(), x > 0 && y > 0);
        QVERIFY(WriteCardPrintLayout(LayoutFileName(QStringLiteral("001")), *table));
        // Lines past the 600th are dropped on writing, as the row of 610 lines shows. The joined
        // pieces lack the last line feed, which is added back here.
        QCOMPARE(drive.bytes(QStringLiteral("brv001.lay")), bytes.split('\n').mid(0, 600).join('\n') + "\n");
    }

    void positionHalves_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("half");
        // A half is the number's text filled with zeros on the left and cut to its last three
        // characters: 7 gives "007", 1234 gives "234" and -5 gives "0-5".
        QTest::newRow("7") << "7" << "007";
        QTest::newRow("empty") << "" << "000";
        QTest::newRow("1234") << "1234" << "234";
        QTest::newRow("-5") << "-5" << "0-5";
        QTest::newRow("-12") << "-12" << "-12";
        QTest::newRow("7.5") << "7.5" << "7.5";
        // Val turns typed letters into 0 before the half is made, so they end up like an empty
        // box.
        QTest::newRow("letters") << "abc" << "000";
    }
    void positionHalves()
    {
        QFETCH(QString, typed);
        QFETCH(QString, half);
        QCOMPARE(positionHalf(platform::Val(typed)), half);
    }

    // ---- item labels

    void itemLabels()
    {
        auto def = store::ArchiveDefinition::blank();
        auto ext = store::ArchiveDefinitionExt::blank();
        def.Field[0].Label.set(QStringLiteral("Nome"));
        // Labels 22, 23 and 24 belong to Field 0, 1 and 2. A label of NUL bytes and one of blanks
        // must both come out as "Non definito", while "Nome" keeps its full width of 40.
        std::memset(def.Field[1].Label.b, 0, 40);  // NUL bytes: no label
        def.Field[2].Label.set(QStringLiteral("   "));
        ext.Field[1].Label.set(QStringLiteral("Codice"));
        // The extended labels count just when the marker is set: with 99, Field 1 supplies label
        // 38; with 0, further down, the same stored "Codice" is ignored.
        ext.Marker = 99;
        auto labels = PrintItemLabels(def, ext);
        QCOMPARE(labels[1], QStringLiteral("Utilizzatore: intestazione"));
        QCOMPARE(labels[12], QStringLiteral("Utilizzatore: tribunale "));
        QCOMPARE(labels[16], QStringLiteral("Utilizzatore: note riga 4"));
        QCOMPARE(labels[17], QStringLiteral("Schedario: descrizione"));
        QCOMPARE(labels[21], QStringLiteral("Schedario: note riga 4"));
        QCOMPARE(labels[22], QStringLiteral("Nome").leftJustified(40));  // its trailing blanks kept
        QCOMPARE(labels[23], QStringLiteral("Non definito"));
        QCOMPARE(labels[24], QStringLiteral("Non definito"));
        QCOMPARE(labels[38], QStringLiteral("Codice").leftJustified(40));
        QCOMPARE(labels[42], QStringLiteral("Indirizzo e.mail"));
        ext.Marker = 0;
        labels = PrintItemLabels(def, ext);
        QCOMPARE(labels[38], QStringLiteral("Non definito"));
    }

    // ---- ".lxa"

    void mailTextSavedTwiceUnchanged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("subject");
        // The first line is the subject and the rest the body. Line ends within the body are kept
        // as "\r\n", the one that closes the file is not part of it.
        QTest::addColumn<QString>("body");
        QTest::newRow("two lines") << QByteArray("Oggetto\r\nRiga uno\r\nRiga due\r\n") << "Oggetto"
                                   << "Riga uno\r\nRiga due";
        QTest::newRow("empty line inside") << QByteArray("Avviso\r\nSaluti\r\n\r\nFirma\r\n") << "Avviso"
                                           << "Saluti\r\n\r\nFirma";
        QTest::newRow("subject only") << QByteArray("Solo\r\n") << "Solo" << "";
    }
    void mailTextSavedTwiceUnchanged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        testing::TestDrive drive;
        const QString path = MailTextFileName(QStringLiteral("001"));
        drive.write(QStringLiteral("brv001.lxa"), bytes);
        QByteArray first;
        // The second round reads what the first one wrote. A writer that added a line end on each
        // save would pass one round and fail here.
        for (int round = 0; round < 2; ++round) {
            const auto text = ReadMailText(path);
            QVERIFY(text);
            QCOMPARE(text->subject, subject);
            QCOMPARE(text->body, body);
            QVERIFY(WriteMailText(path, *text));
            if (round == 0)
                first = drive.bytes(QStringLiteral("brv001.lxa"));
        }
        QCOMPARE(drive.bytes(QStringLiteral("brv001.lxa")), first);
        // An empty body is still written as a line of its own, so "Solo\r\n" becomes
        // "Solo\r\n\r\n". That reads back as an empty body, and the file grows no further.
        QCOMPARE(first, body.isEmpty() ? bytes + "\r\n" : bytes);
        // Without a first line there is no subject, so an empty file gives no text at all.
        drive.write(QStringLiteral("brv001.lxa"), QByteArray());
        QVERIFY(!ReadMailText(path));
    }
};

QTEST_MAIN(TestFormFiles)
#include "tst_formfiles.moc"
