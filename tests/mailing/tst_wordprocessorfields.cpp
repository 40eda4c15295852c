// A letter template written by a word processor with fields (a hyperlink, the page number in the footer),
// tab stops with a dot leader, centre and decimal tabs, and a footnote: made here from its flat ODT source by
// LibreOffice, then read, stored, printed and merged by the program and compared with what LibreOffice makes
// of the same files.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "mailing/LetterMerge.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "store/CategoryList.h"
#include "store/Records.h"
#include "support/PeerPrograms.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

const QString Source = QStringLiteral(BRIVOLA_RTF_FIXTURES "/rtffields/campi-tabulazioni-note.fodt");
constexpr double Tolerance = 3 / 25.4 * 72;  // 3 mm in points

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A word of a PDF file with its page, its box's top-left corner and its right edge, as pdftotext -bbox reads it.
using PlacedWord = testing::PdfWord;
QList<PlacedWord> placedWords(const QString& pdf) { return testing::pdfWords(pdf); }

QStringList texts(const QList<PlacedWord>& words)
{
    QStringList out;
    for (const PlacedWord& w : words)
        out << w.text;
    return out;
}

// The words of `expected` (but those in `skip` and leaders) that `actual` does not have on the same page
// within 3 mm of the same place. With `anchored`, places count from the first word ("Gentile") in the
// page's upper half, from the footnote's "disdetta" below it and from "Pagina" in the footer, as the page's
// margins and the footer's spacing move them.
QStringList misplaced(const QList<PlacedWord>& expected, const QList<PlacedWord>& actual, const QStringList& skip = {},
                      bool anchored = false)
{
    const auto first = [](const QList<PlacedWord>& words, const QString& text) {
        for (const PlacedWord& w : words)
            if (w.text == text)
                return w;
        return PlacedWord{};
    };
    const PlacedWord top[2] = {first(expected, u"Gentile"_s), first(actual, u"Gentile"_s)};
    const PlacedWord note[2] = {first(expected, u"disdetta"_s), first(actual, u"disdetta"_s)};
    const PlacedWord foot[2] = {first(expected, u"Pagina"_s), first(actual, u"Pagina"_s)};
    QStringList out;
    for (const PlacedWord& e : expected) {
        if (skip.contains(e.text) || e.text.contains(u".."_s))
            continue;
        const PlacedWord* anchor = e.y < 421 ? top : e.y < foot[0].y - 5 ? note : foot;  // half an A4 page
        const double dx = anchored ? anchor[1].x - anchor[0].x : 0;
        const double dy = anchored ? anchor[1].y - anchor[0].y : 0;
        const bool found = std::any_of(actual.begin(), actual.end(), [&](const PlacedWord& a) {
            return a.text == e.text && a.page == e.page && qAbs(a.x - e.x - dx) <= Tolerance &&
                   qAbs(a.y - e.y - dy) <= Tolerance;
        });
        if (!found)
            out << u"%1 at %2,%3 (p. %4)"_s.arg(e.text).arg(e.x).arg(e.y).arg(e.page);
    }
    return out;
}

mailing::MergeFields mergeFields()
{
    mailing::MergeFields f;
    f.FieldTypes.fill(store::FieldAlphanumeric);
    f.CategoryNames = QStringList{QString()};
    for (int k = 0; k < store::CategoryCount; ++k)
        f.CategoryNames << QStringLiteral("Categoria %1").arg(k);
    return f;
}

}  // namespace

class TestWordProcessorFields : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void storedAgainGivesTheSameBytes();
    void editedLetterOpensAsTheOriginal();
    void printedWhereTheWordProcessorPrints();
    void mergedAttachmentOpensAsTheTemplate();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    testing::SofficeFolder m_dir;
    QByteArray m_original;  // the letter as LibreOffice wrote it
};

void TestWordProcessorFields::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(),
             "soffice is missing: scripts/setup installs libreoffice-writer-nogui");
    QVERIFY(m_dir.isValid());
    // LibreOffice as an Italian office runs it: a decimal tab stops at the comma.
    qputenv("LC_ALL", "it_IT.UTF-8");
    QVERIFY(m_dir.convert({Source}, u"rtf"_s, path(u"rtf"_s)));
    m_original = fileBytes(path(u"rtf/campi-tabulazioni-note.rtf"_s));
    QVERIFY(m_original.contains("\\fldinst HYPERLINK") && m_original.contains("\\tldot\\tqr\\tx8504") &&
            m_original.contains("\\footnote") && m_original.contains("\\fldinst  PAGE"));
    QVERIFY(m_dir.convert({path(u"rtf/campi-tabulazioni-note.rtf"_s)}, u"pdf"_s, path(u"lo"_s)));
}

// Stored, read and stored again, the letter gives the same bytes; its fields, stops and footnote stay.
void TestWordProcessorFields::storedAgainGivesTheSameBytes()
{
    QTextDocument doc;
    QVERIFY(richtext::readRtf(m_original, &doc));
    const QByteArray once = richtext::writeRtf(&doc);
    for (const QByteArray& kept : {"{\\field{\\*\\fldinst HYPERLINK \"https://www.esempio.it/listino\" }{\\fldrslt"_ba,
                                   "\\tqr\\tldot\\tx8504"_ba, "\\tqc\\tx2835\\tqdec\\tx6803"_ba,
                                   "{\\super\\chftn}{\\*\\footnote \\chftn"_ba, "{\\field{\\*\\fldinst  PAGE }{\\fldrslt"_ba})
        QVERIFY2(once.contains(kept), kept.constData());
    QTextDocument again;
    QVERIFY(richtext::readRtf(once, &again));
    QCOMPARE(richtext::writeRtf(&again), once);
}

// After a small edit, LibreOffice shows the stored letter as the original but for the edit: the same words
// at the same places, the link, the leaders, the footnote and the page number included.
void TestWordProcessorFields::editedLetterOpensAsTheOriginal()
{
    QTextDocument doc;
    QVERIFY(richtext::readRtf(m_original, &doc));
    QTextCursor c = doc.find(u"Cordiali"_s);
    QVERIFY(!c.isNull());
    c.insertText(u"Distinti"_s);
    QDir().mkpath(path(u"modificata"_s));
    QVERIFY(writeFile(path(u"modificata/campi-tabulazioni-note.rtf"_s), richtext::writeRtf(&doc)));
    QVERIFY(m_dir.convert({path(u"modificata/campi-tabulazioni-note.rtf"_s)}, u"pdf"_s, path(u"modificata-pdf"_s)));
    const auto theirs = placedWords(path(u"lo/campi-tabulazioni-note.pdf"_s));
    const auto edited = placedWords(path(u"modificata-pdf/campi-tabulazioni-note.pdf"_s));
    QVERIFY(theirs.size() > 30);
    QStringList expected = texts(theirs);
    expected.replace(expected.indexOf(u"Cordiali"_s), u"Distinti"_s);
    QCOMPARE(texts(edited), expected);
    const QStringList moved = misplaced(theirs, edited, {u"Cordiali"_s, u"1Salvo"_s}, true);
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(u'\n')));
}

// The program prints the letter's words where LibreOffice does (within 3 mm): the right tab's page numbers
// after their leaders, the centred and decimal columns, the footnote at the page's foot, the page number.
void TestWordProcessorFields::printedWhereTheWordProcessorPrints()
{
    QTextDocument doc;
    QVERIFY(richtext::readRtf(m_original, &doc));
    testing::TestDrive drive;  // the program's shell opens the PDF file it prints
    const QString folder = path(u"nostra"_s);
    platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
    richtext::DrawRichText(richtext::LayoutRichText(&doc));
    platform::Printer::instance().EndDoc();
    platform::PrintRecording::install();
    platform::Shell::Script::take();
    const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const auto ours = placedWords(QDir(folder).filePath(files[0]));
    const auto theirs = placedWords(path(u"lo/campi-tabulazioni-note.pdf"_s));
    QCOMPARE(texts(ours).join(QString()).remove(u'.'), texts(theirs).join(QString()).remove(u'.'));
    // LibreOffice's footnote number touches its text: one word for pdftotext.
    const QStringList moved = misplaced(theirs, ours, {u"1Salvo"_s});
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(u'\n')));
    // The leaders: dots between each title and its page, which ends where LibreOffice's does.
    for (const QString& page : {u"12"_s, u"34"_s}) {
        const qsizetype at = texts(ours).indexOf(page);
        QVERIFY(at > 0);
        QVERIFY2(ours[at - 1].text.startsWith(u"....."_s), qPrintable(ours[at - 1].text));
        const auto theirPage = std::find_if(theirs.begin(), theirs.end(), [&](const PlacedWord& w) {
            return w.text.endsWith(u"....."_s + page);
        });
        QVERIFY(theirPage != theirs.end());
        QVERIFY2(qAbs(ours[at].right - theirPage->right) <= Tolerance,
                 qPrintable(u"%1 / %2"_s.arg(ours[at].right).arg(theirPage->right)));
    }
    const PlacedWord* salvo = nullptr;
    for (const PlacedWord& w : ours)
        if (w.text == u"Salvo"_s)
            salvo = &w;
    QVERIFY(salvo);
    QVERIFY(qAbs(salvo->y - theirs[texts(theirs).indexOf(u"1Salvo"_s)].y) <= Tolerance);
}

// The merged letter that goes as the e-mail's attachment opens in LibreOffice as the template does, its
// markers merged: in the text, the footnote and the footer, where the page number stays a field.
void TestWordProcessorFields::mergedAttachmentOpensAsTheTemplate()
{
    QTextDocument letter;
    QVERIFY(richtext::readRtf(m_original, &letter));
    store::CardRecord card = store::CardRecord::blank();
    card.Field[0].set(u"Rossi");
    card.Field[1].set(u"Torino");
    card.Field[4].set(u"Forlì");
    mailing::MergeLetter(&letter, card, store::CardExtraRecord::blank(store::CardExtraRecord::Written), mergeFields());
    QDir().mkpath(path(u"allegato"_s));
    QVERIFY(writeFile(path(u"allegato/lettera.rtf"_s), richtext::writeRtf(&letter)));
    QVERIFY(m_dir.convert({path(u"allegato/lettera.rtf"_s)}, u"pdf"_s, path(u"allegato-pdf"_s)));
    const auto merged = placedWords(path(u"allegato-pdf/lettera.pdf"_s));
    QStringList expected = texts(placedWords(path(u"lo/campi-tabulazioni-note.pdf"_s)));
    for (QString& w : expected)
        w.replace(u"$$$002$$$"_s, u"Rossi"_s).replace(u"$$$003$$$"_s, u"Torino"_s).replace(u"$$$006$$$"_s, u"Forlì"_s);
    QCOMPARE(texts(merged).join(u' '), expected.join(u' '));
    QVERIFY(texts(merged).join(u' ').contains(u"Pagina 1 – Forlì"_s));
}

QTEST_MAIN(TestWordProcessorFields)
#include "tst_wordprocessorfields.moc"
