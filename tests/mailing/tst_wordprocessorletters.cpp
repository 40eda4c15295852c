// Letter templates written by a word processor (tests/fixtures/rtf/wordprocessor, written by LibreOffice),
// printed through the paper letters into a PDF file and compared with the PDF file LibreOffice makes of the
// same template: the same words in the same order (the markers merged), the same number of pages and of
// pictures, table cells in their columns; merge markers in a table cell and in the page header merged.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>

#include "LetterFixtures.h"
#include "mailing/LetterMerge.h"
#include "mailing/LetterPrinting.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "richtext/Rtf.h"
#include "support/PeerPrograms.h"

using namespace Qt::StringLiterals;

namespace {

const QString Corpus = QStringLiteral(BRIVOLA_RTF_FIXTURES "/wordprocessor");

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The card every letter goes to: field 1 (marker 002) "Rossi", field 2 (003) "Torino".
const QString Name = u"Rossi"_s;
const QString City = u"Torino"_s;

QStringList words(const QString& text) { return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts); }

// A word of a PDF file's page with its left edge, as pdftotext -bbox reads it.
struct PlacedWord {
    QString text;
    double x = 0;
};
QList<PlacedWord> placedWords(const QString& pdf)
{
    QList<PlacedWord> out;
    const auto html = testing::pdfText(pdf, {u"-bbox"_s});
    if (!html)
        return out;
    static const QRegularExpression word(uR"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re"_s);
    for (auto it = word.globalMatch(*html); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(2), m.captured(1).toDouble()});
    }
    return out;
}

}  // namespace

class TestWordProcessorLetters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printedAsTheWordProcessorPrints_data();
    void printedAsTheWordProcessorPrints();
    void tableCellsInTheirColumns();
    void markersInHeaderAndCellMerge();

private:
    // The template printed as the letter to the card, into a PDF file: its path, empty when it failed.
    QString printLetter(const QString& templatePath, const QString& name);
    testing::SofficeFolder m_dir;
};

void TestWordProcessorLetters::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(),
             "soffice is missing: scripts/setup installs libreoffice-writer-nogui");
    QVERIFY(m_dir.isValid());
    QStringList files;
    for (const QString& f : QDir(Corpus).entryList({u"*.rtf"_s}, QDir::Files))
        files << QDir(Corpus).filePath(f);
    QVERIFY(files.size() >= 6);
    QVERIFY(m_dir.convert(files, u"pdf"_s, m_dir.filePath(u"lo"_s)));
}

QString TestWordProcessorLetters::printLetter(const QString& templatePath, const QString& name)
{
    testing::TestDrive drive;
    testing::openSelectionArchive();
    testing::writeCards({testing::Card{Name, 0, false, {City}}});
    QTextDocument letterTemplate;
    if (!richtext::loadRtfFile(templatePath, &letterTemplate))
        return {};
    mailing::MergeFields fields;
    fields.FieldTypes.fill(store::FieldAlphanumeric);
    const QString folder = m_dir.filePath(name);
    QDir(folder).removeRecursively();
    platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
    const int printed = mailing::PrintLetterRun(letterTemplate, {1}, fields, u"Lettera"_s);
    platform::PrintRecording::install();
    platform::Shell::Script::take();
    const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    return printed == 1 && files.size() == 1 ? QDir(folder).filePath(files[0]) : QString();
}

void TestWordProcessorLetters::printedAsTheWordProcessorPrints_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"carta-intestata", "logo-paragrafo", "mittente-cornice", "tabella-importi",
                             "due-pagine", "foto"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The letter has the words LibreOffice prints, in its order, on as many pages, with as many pictures.
void TestWordProcessorLetters::printedAsTheWordProcessorPrints()
{
    QFETCH(QString, name);
    const QString ours = printLetter(QDir(Corpus).filePath(name + u".rtf"_s), name);
    QVERIFY(!ours.isEmpty());
    const QString theirs = m_dir.filePath(u"lo/"_s + name + u".pdf"_s);
    const auto ourText = testing::pdfText(ours, {}), theirText = testing::pdfText(theirs, {});
    QVERIFY2(ourText && theirText, "pdftotext (poppler-utils) is missing or failed: run scripts/setup");
    QString expected = *theirText;
    expected.replace(u"$$$002$$$"_s, Name).replace(u"$$$003$$$"_s, City);
    QCOMPARE(words(*ourText), words(expected));

    const auto ourPages = testing::pdfPageSizes(ours), theirPages = testing::pdfPageSizes(theirs);
    QVERIFY(ourPages && theirPages);
    QCOMPARE(ourPages->size(), theirPages->size());
    const auto ourImages = testing::pdfImages(ours), theirImages = testing::pdfImages(theirs);
    QVERIFY(ourImages && theirImages);
    QCOMPARE(ourImages->size(), theirImages->size());
}

// The table's cells stand in their columns as LibreOffice prints them: each word's left edge, from the
// first column's, within a few points of LibreOffice's.
void TestWordProcessorLetters::tableCellsInTheirColumns()
{
    const QString ours = printLetter(QDir(Corpus).filePath(u"tabella-importi.rtf"_s), u"colonne"_s);
    QVERIFY(!ours.isEmpty());
    const auto ourWords = placedWords(ours);
    const auto theirWords = placedWords(m_dir.filePath(u"lo/tabella-importi.pdf"_s));
    const auto xOf = [](const QList<PlacedWord>& list, const QString& text) {
        for (const PlacedWord& w : list)
            if (w.text == text)
                return w.x;
        return -1.0;
    };
    const double ourFirst = xOf(ourWords, u"Voce"_s), theirFirst = xOf(theirWords, u"Voce"_s);
    QVERIFY(ourFirst >= 0 && theirFirst >= 0);
    for (const QString& w : {u"Importo"_s, u"1.200,00"_s, u"350,50"_s, u"Assistenza"_s}) {
        const double ourX = xOf(ourWords, w) - ourFirst, theirX = xOf(theirWords, w) - theirFirst;
        QVERIFY2(qAbs(ourX - theirX) < 6, qPrintable(u"%1: %2 / %3"_s.arg(w).arg(ourX).arg(theirX)));
    }
    const double ourCity = xOf(ourWords, City) - ourFirst;
    const double theirMarker = xOf(theirWords, u"$$$003$$$"_s) - theirFirst;
    QVERIFY2(qAbs(ourCity - theirMarker) < 6, qPrintable(u"%1 / %2"_s.arg(ourCity).arg(theirMarker)));
}

// A marker in the page header and one in a table cell print as the card's values.
void TestWordProcessorLetters::markersInHeaderAndCellMerge()
{
    QByteArray rtf = fileBytes(QDir(Corpus).filePath(u"carta-intestata.rtf"_s));
    QVERIFY(rtf.contains("Consulenza del lavoro"));
    rtf.replace("Consulenza del lavoro", "Consulenza per $$$002$$$");
    const QString withHeaderMarker = m_dir.filePath(u"intestazione.rtf"_s);
    QFile f(withHeaderMarker);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(rtf) == rtf.size());
    f.close();
    const QString header = printLetter(withHeaderMarker, u"intestazione"_s);
    QVERIFY(!header.isEmpty());
    const auto headerText = testing::pdfText(header, {});
    QVERIFY(headerText);
    QVERIFY2(headerText->simplified().startsWith(u"Studio Rossi e Associati Consulenza per Rossi"_s),
             qPrintable(*headerText));
    QVERIFY(!headerText->contains(u"$$$"_s));

    const QString cell = printLetter(QDir(Corpus).filePath(u"tabella-importi.rtf"_s), u"cella"_s);
    QVERIFY(!cell.isEmpty());
    const auto cellText = testing::pdfText(cell, {u"-layout"_s});
    QVERIFY(cellText);
    QVERIFY2(QRegularExpression(u"Cliente\\s+Torino"_s).match(*cellText).hasMatch(), qPrintable(*cellText));
    QVERIFY(!cellText->contains(u"$$$"_s));
}

QTEST_MAIN(TestWordProcessorLetters)
#include "tst_wordprocessorletters.moc"
