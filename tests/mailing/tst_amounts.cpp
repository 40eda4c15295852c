// One table of amounts as users type them into a "Numerico+2 decimali" field, the Italian way or the plain
// way, and what every printout makes of them: the list report's rows and totals (column format "numeri con 2
// decimali"), the paper letters and the letters sent as e-mail attachments through aiosmtpd on loopback. The
// same card value reads as the same amount everywhere.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include "LetterFixtures.h"
#include "MailFixtures.h"
#include "mailing/LetterPrinting.h"
#include "mailing/MailingWindows.h"
#include "mailing/zefmail.h"
#include "platform/Printer.h"
#include "platform/TextFile.h"
#include "reports/ListReport.h"
#include "reports/ReportLayout.h"
#include "store/PrintSettings.h"
#include "support/PrintedItems.h"

using namespace mailtest;

namespace {

struct Amount {
    const char* stored;
    const char* printed;  // with two decimals, Italian separators
    double value;
};

const Amount Amounts[] = {
    {"4014,54", "4.014,54", 4014.54},          // decimal comma
    {"1500.50", "1.500,50", 1500.5},           // decimal point
    {"1.234.567", "1.234.567,00", 1234567.0},  // points grouping thousands
    {"1234.5", "1.234,50", 1234.5},
    {"1.5", "1,50", 1.5},
    {"-2,5", "-2,50", -2.5},
};
const QString Total = QStringLiteral("1.241.315,54");

QStringList expected(const QString& before)
{
    QStringList out;
    for (const Amount& a : Amounts)
        out << before + QString::fromLatin1(a.printed);
    return out;
}

// Archive 001 with field 2 "Importo" of type "Numerico+2 decimali" and one card per amount (records 1 ..,
// named "Carta 1" ..., each with an address and marked for sending), the default printout style loaded.
void amountsArchive()
{
    testing::openSelectionArchive({QStringLiteral("Nome"), QStringLiteral("Importo")});
    auto def = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, 1);
    def.Field[1].Type = store::FieldNumeric2;
    QVERIFY(platform::putRecord(store::DirectoryChannel, 1, def));
    QList<testing::Card> cards;
    int n = 0;
    for (const Amount& a : Amounts) {
        ++n;
        testing::Card c{QStringLiteral("Carta %1").arg(n)};
        c.fields = {QString::fromLatin1(a.stored)};
        c.email = QStringLiteral("carta%1@x.it").arg(n);
        c.sendFlag = '1';
        cards << c;
    }
    testing::writeCards(cards);
    PRINT::caricaparametri();
}

std::vector<int> allRecords()
{
    std::vector<int> records;
    for (int r = 1; r <= int(std::size(Amounts)); ++r)
        records.push_back(r);
    return records;
}

QStringList categories() { return QStringList(99); }

// The plain text of an RTF letter.
QString letterText(const QByteArray& rtf)
{
    QTextDocument doc;
    if (!richtext::readRtf(rtf, &doc))
        return QStringLiteral("<no RTF>");
    return richtext::plainText(&doc);
}

}  // namespace

class TestAmounts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mailing::registerWindows(); }

    // Each card's row shows its amount with two decimals, and the totals row their sum.
    void reportRowsAndTotal()
    {
        testing::TestDrive drive;
        amountsArchive();
        reports::ReportLayout layout;
        layout.Header = {"Importi", "Titolo", "", "1", "0", "1", "4"};
        const QStringList name = {"2", "60", "Nome", "Arial", "9", "0", "0", "0", "0", "0"};
        const QStringList amount = {"3", "40", "Importo", "Arial", "9", "0", "0", "1", "0", "3"};
        for (int a = 0; a < 10; ++a) {
            layout.slot(1, a) = name[a];
            layout.slot(2, a) = amount[a];
        }
        QVERIFY(platform::TextFile::writeLines(reports::ReportLayoutPath(QStringLiteral("001"), 1), layout.lines()));
        platform::MessageScript::answer(platform::Answer::Yes);
        reports::PrintListReport(QStringLiteral("001"), QStringLiteral("001 Importi"), allRecords(), categories());
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        // The cells of the rows after the headings: name and amount, then "Totali" and the total.
        QStringList rows;
        QString pending;
        for (const platform::PrintedItem& i : testing::printedItems(jobs[0], platform::PrintedItem::Text)) {
            const QString t = i.text.trimmed();
            if (t.startsWith(QLatin1String("Carta ")) || t == QLatin1String("Totali"))
                pending = t + QLatin1Char(' ');
            else if (!pending.isEmpty()) {
                rows << pending + t;
                pending.clear();
            }
        }
        QStringList want;
        for (int n = 1; n <= int(std::size(Amounts)); ++n)
            want << QStringLiteral("Carta %1 %2").arg(n).arg(QString::fromLatin1(Amounts[n - 1].printed));
        want << QStringLiteral("Totali ") + Total;
        QCOMPARE(rows, want);
        QCOMPARE(reports::ReportTotals[2], 1241315.54);
    }

    // The paper letters: one per card, each with its own amount.
    void paperLetters()
    {
        testing::TestDrive drive;
        amountsArchive();
        QTextDocument letterTemplate;
        letterTemplate.setPlainText(QStringLiteral("Importo: $$$003$$$"));
        const auto def = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, 1);
        const auto ext = platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, 1);
        const auto fields = mailing::MergeFields::from(def, ext, categories());
        platform::PrintRecording::take();
        QCOMPARE(mailing::PrintLetterRun(letterTemplate, allRecords(), fields, QStringLiteral("Lettere")),
                 int(std::size(Amounts)));
        QStringList letters;
        for (const auto& job : platform::PrintRecording::take()) {
            QString text;
            for (const auto& item : testing::printedItems(job, platform::PrintedItem::Text))
                text += item.text;
            letters << text.simplified();
        }
        QCOMPARE(letters, expected(QStringLiteral("Importo: ")));
    }

    // "Invia" of the e-mail window through aiosmtpd: each attachment holds its card's letter and amount.
    void emailAttachments()
    {
        testing::TestDrive drive;
        QTemporaryDir folder;
        AiosmtpdServer server(folder.path());
        QVERIFY2(server.port() != 0, "aiosmtpd could not be started: scripts/setup installs python3-aiosmtpd");
        amountsArchive();
        lettertest::writeIndex(drive, {lettertest::indexRecord("Importi", "001")});
        lettertest::writeTemplateFile(drive, 1, QStringLiteral("Importo: $$$003$$$"));
        QDir(drive.root()).mkdir(QStringLiteral("lettere"));
        drive.write(QStringLiteral("brvsch.pdf"), crlfLines({"C:\\lettere", "Estratto conto", "Buongiorno"}));
        writeServerSettings(server.port());
        auto* w = testing::openActive<zefmail>(QStringLiteral("zefmail"), testing::LoadMessages::Forget);
        QVERIFY(w);
        platform::MessageScript::answer(platform::Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto shown = platform::MessageScript::take();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().text.startsWith(QLatin1String("Operazione terminata\n\nMessaggi inviati: 6\n")),
                 qPrintable(shown.last().text));
        QStringList letters;
        for (int n = 1; n <= int(std::size(Amounts)); ++n) {
            QFile stored(folder.filePath(QStringLiteral("message-%1.eml").arg(n)));
            QTRY_VERIFY(stored.exists());
            QVERIFY(stored.open(QIODevice::ReadOnly));
            const auto [name, data] = uudecode(stored.readAll());
            QCOMPARE(name, QByteArray("lettera.rtf"));
            letters << letterText(data);
        }
        QCOMPARE(letters, expected(QStringLiteral("Importo: ")));
        w->close();
    }
};

QTEST_MAIN(TestAmounts)
#include "tst_amounts.moc"
