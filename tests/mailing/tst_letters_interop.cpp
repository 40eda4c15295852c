// Templates and letters against real peers (installed by scripts/setup): LibreOffice reads a stored template
// and a merged letter as the text they hold, a template LibreOffice writes merges right, and a run of
// letters printed to PDF reads back with pdftotext, a letter a page.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "../richtext/RtfDescribe.h"
#include "LetterFixtures.h"
#include "mailing/LetterMerge.h"
#include "mailing/LetterPrinting.h"
#include "mailing/LetterTemplates.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "support/PeerPrograms.h"

using namespace Qt::StringLiterals;
using store::CardExtraRecord;
using store::CardRecord;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A text file as LibreOffice writes it, with LF line ends and no mark or line end at the end.
QString textOf(const QString& path)
{
    QString text = QString::fromUtf8(fileBytes(path));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(u"\r\n"_s, u"\n"_s);
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QTextCharFormat bold()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}

CardRecord card(const QString& name, const QString& city, const QString& amount)
{
    CardRecord c = CardRecord::blank();
    c.Field[0].set(name);
    c.Field[1].set(city);
    c.Field[2].set(amount);
    c.Category = 0;  // "Clienti"
    return c;
}

mailing::MergeFields fields()
{
    mailing::MergeFields f;
    f.FieldTypes.fill(store::FieldAlphanumeric);
    f.FieldTypes[2] = store::FieldNumeric2;  // field 3: an amount with two decimals
    f.CategoryNames = {QString(), u"Clienti"_s, u"Fornitori"_s};
    return f;
}

}  // namespace

class TestLettersInterop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void libreOfficeReadsTemplateAndLetter();
    void libreOfficeTemplateMergesRight();
    void lettersToPdfReadBack();
    void lettersWithLogoToPdf();
    void photoStoredOnceInThePdf();

private:
    testing::SofficeFolder m_dir;  // what the tests hand to LibreOffice
};

void TestLettersInterop::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(),
             "soffice is missing: scripts/setup installs libreoffice-writer-nogui");
    QVERIFY(m_dir.isValid());
}

// A template stored by "Memorizza" and a letter merged from it: LibreOffice reads the text each holds.
void TestLettersInterop::libreOfficeReadsTemplateAndLetter()
{
    testing::TestDrive drive;
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(u"Spett.le "_s);
    c.insertText(u"$$$002$$$"_s, bold());
    c.insertBlock(QTextBlockFormat());
    c.insertText(u"$$$003$$$, città di consegna\tImporto: € $$$004$$$ ($$$023$$$)"_s);
    c.insertBlock(QTextBlockFormat());
    c.insertText(u"Saluti {cordiali} \\ fine"_s);
    const auto number = mailing::SaveLetterTemplate(u"001"_s, 0, u"Prova"_s, &doc);
    QVERIFY(number);
    QCOMPARE(*number, 1);
    const QString templatePath = mailing::LetterTemplatePath(u"001"_s, 1);

    QTextDocument letter;
    QVERIFY(richtext::loadRtfFile(templatePath, &letter));
    mailing::MergeLetter(&letter, card(u"Rossi & Figli S.r.l."_s, u"Forlì"_s, u"1234.5"_s),
                         CardExtraRecord::blank(CardExtraRecord::Written), fields());
    const QString letterPath = m_dir.filePath(u"lettera.rtf"_s);
    QVERIFY(richtext::saveRtfFile(letterPath, &letter));
    const QString templateCopy = m_dir.filePath(u"prospetto.rtf"_s);
    QVERIFY(QFile::copy(templatePath, templateCopy));

    const QString out = m_dir.filePath(u"testo"_s);
    QVERIFY(m_dir.convert({templateCopy, letterPath}, u"txt:Text (encoded):UTF8"_s, out));
    QCOMPARE(textOf(out + u"/prospetto.txt"_s),
             u"Spett.le $$$002$$$\n$$$003$$$, città di consegna\tImporto: € $$$004$$$ ($$$023$$$)\n"
             "Saluti {cordiali} \\ fine"_s);
    QCOMPARE(textOf(out + u"/lettera.txt"_s),
             u"Spett.le Rossi & Figli S.r.l.\nForlì, città di consegna\tImporto: € 1.234,50 (Clienti)\n"
             "Saluti {cordiali} \\ fine"_s);
}

// A template LibreOffice writes, with markers in bold, italic and coloured text and one marker split between
// two formats, merges as ours do; each value takes the format of its marker's first character.
void TestLettersInterop::libreOfficeTemplateMergesRight()
{
    const QString html = m_dir.filePath(u"modello.html"_s);
    QFile f(html);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<html><head><meta charset="utf-8"></head><body>
<p align="right">Bologna, <i>$$$023$$$</i></p>
<p>Gentile <b>$$$002$$$</b>,</p>
<p>la sua sede di <font color="#ff0000">$$$003$$$</font> ha un saldo di <b>$$$</b>004$$$ euro.</p>
<p>Codici lasciati: $$$024$$$ $$$02$$$</p>
</body></html>)");
    f.close();
    const QString out = m_dir.filePath(u"da-html"_s);
    QVERIFY(m_dir.convert({html}, u"rtf"_s, out, {u"--infilter=HTML (StarWriter)"_s}));
    QTextDocument doc;
    QString error;
    QVERIFY2(richtext::loadRtfFile(out + u"/modello.rtf"_s, &doc, &error), qPrintable(error));
    mailing::MergeLetter(&doc, card(u"Bianchi Anna"_s, u"Cesena"_s, u"-7,125"_s),
                         CardExtraRecord::blank(CardExtraRecord::Written), fields());
    QCOMPARE(richtext::plainText(&doc),
             u"Bologna, Clienti\r\nGentile Bianchi Anna,\r\nla sua sede di Cesena ha un saldo di -7,13 euro.\r\n"
             "Codici lasciati: $$$024$$$ $$$02$$$"_s);
    const auto at = [&doc](const QString& word) { return testing::insideWord(doc, word); };
    QVERIFY(at(u"Clienti"_s).charFormat().fontItalic());
    QVERIFY(at(u"Clienti"_s).blockFormat().alignment() & Qt::AlignRight);
    QVERIFY(at(u"Bianchi"_s).charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(at(u"Gentile"_s).charFormat().fontWeight() < QFont::DemiBold);
    QCOMPARE(at(u"Cesena"_s).charFormat().foreground().color(), QColor(Qt::red));
    QVERIFY(at(u"-7,13"_s).charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(at(u" euro"_s).charFormat().fontWeight() < QFont::DemiBold);
}

// A run of letters without a printer: one PDF file whose pages read back, a letter a page, in order.
void TestLettersInterop::lettersToPdfReadBack()
{
    testing::TestDrive drive;
    testing::openSelectionArchive();
    testing::writeCards({testing::Card{u"Rossi Mario"_s, 0, false, {u"Via Po 3"_s}},
                         testing::Card{u"Verdi Lucia"_s, 1, false, {u"Corso Italia 12"_s}}});
    QTextDocument letterTemplate;
    QTextCursor c(&letterTemplate);
    c.insertText(u"Gentile "_s);
    c.insertText(u"$$$002$$$"_s, bold());
    c.insertBlock(QTextBlockFormat());
    c.insertText(u"Le scriviamo all'indirizzo $$$003$$$ per la categoria $$$023$$$."_s);
    const QString folder = m_dir.filePath(u"pdf"_s);
    platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
    QStringList categories = {QString()};
    for (int k = 0; k < 99; ++k)
        categories << u"Categoria %1"_s.arg(k);
    mailing::MergeFields f;
    f.FieldTypes.fill(store::FieldAlphanumeric);
    f.CategoryNames = categories;
    QCOMPARE(mailing::PrintLetterRun(letterTemplate, {2, 1}, f, u"Lettere"_s), 2);
    platform::PrintRecording::install();

    const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(platform::Shell::Script::take().size(), 1);
    const auto read = testing::pdfText(QDir(folder).filePath(files[0]), {});
    QVERIFY2(read, "pdftotext (poppler-utils) is missing or failed: run scripts/setup");
    const QStringList pages = read->split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages[0].simplified(),
             u"Gentile Verdi Lucia Le scriviamo all'indirizzo Corso Italia 12 per la categoria Categoria 1."_s);
    QCOMPARE(pages[1].simplified(),
             u"Gentile Rossi Mario Le scriviamo all'indirizzo Via Po 3 per la categoria Categoria 0."_s);
}

// A template with the office's logo, printed without a printer: every page of the PDF file holds the logo
// as it was, pixel for pixel, as pdfimages reads it.
void TestLettersInterop::lettersWithLogoToPdf()
{
    testing::TestDrive drive;
    testing::openSelectionArchive();
    testing::writeCards({testing::Card{u"Rossi Mario"_s}, testing::Card{u"Verdi Lucia"_s}});
    lettertest::writeTemplateWithLogo(drive, 1, "Gentile $$$002$$$", true);
    QTextDocument letterTemplate;
    QVERIFY(richtext::loadRtfFile(drive.data(u"brv001l.001"_s), &letterTemplate));
    const QString folder = m_dir.filePath(u"pdf-logo"_s);
    platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
    QCOMPARE(mailing::PrintLetterRun(letterTemplate, {2, 1}, fields(), u"Lettere con logo"_s), 2);
    platform::PrintRecording::install();
    platform::Shell::Script::take();

    const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString pdf = QDir(folder).filePath(files[0]);
    const auto images = testing::pdfImages(pdf);
    QVERIFY2(images, "pdfimages (poppler-utils) is missing or failed: run scripts/setup");
    QCOMPARE(images->size(), 2);
    for (const testing::PdfImage& image : *images) {
        QCOMPARE(image.encoding, u"image"_s);
        QCOMPARE(image.image.convertToFormat(QImage::Format_RGB32), lettertest::logoImage());
    }
    const auto read = testing::pdfText(pdf, {});
    QVERIFY(read);
    QCOMPARE(read->split(u'\f', Qt::SkipEmptyParts).size(), 2);
    QVERIFY(read->contains(u"Gentile Verdi Lucia"_s));
}

// A photograph with more pixels than its printed size needs, on every letter of a run: the PDF file stores it
// once, so four letters take hardly more room than one.
void TestLettersInterop::photoStoredOnceInThePdf()
{
    testing::TestDrive drive;
    testing::openSelectionArchive();
    testing::writeCards({testing::Card{u"Rossi Mario"_s}, testing::Card{u"Verdi Lucia"_s},
                         testing::Card{u"Bianchi Anna"_s}, testing::Card{u"Neri Paolo"_s}});
    QImage photo(1200, 900, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            photo.setPixel(x, y, seed >> 8);
        }
    QTextDocument letterTemplate;
    letterTemplate.addResource(QTextDocument::ImageResource, QUrl(u"foto"_s), photo);
    QTextCursor c(&letterTemplate);
    c.insertText(u"Gentile $$$002$$$"_s);
    c.insertBlock();
    QTextImageFormat image;
    image.setName(u"foto"_s);
    image.setWidth(300);  // 7.9 cm: 938 of its 1200 pixels across are sent, scaled down
    image.setHeight(225);
    c.insertImage(image);
    const auto pdfSize = [&](const std::vector<int>& records, const QString& name) -> qint64 {
        const QString folder = m_dir.filePath(name);
        platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
        const int printed = mailing::PrintLetterRun(letterTemplate, records, fields(), u"Lettere"_s);
        platform::PrintRecording::install();
        platform::Shell::Script::take();
        const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
        if (printed != int(records.size()) || files.size() != 1)
            return -1;
        return QFileInfo(QDir(folder).filePath(files[0])).size();
    };
    const qint64 one = pdfSize({1}, u"foto-1"_s);
    const qint64 four = pdfSize({1, 2, 3, 4}, u"foto-4"_s);
    QVERIFY(one > 500000);
    QVERIFY2(four < one * 12 / 10, qPrintable(u"%1 / %2"_s.arg(four).arg(one)));
}

QTEST_MAIN(TestLettersInterop)
#include "tst_letters_interop.moc"
