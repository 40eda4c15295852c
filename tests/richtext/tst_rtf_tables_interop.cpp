// Tables of letters LibreOffice writes (tests/fixtures/rtf/rtftables: its .fodt sources, converted to RTF and
// to PDF here): stored unchanged, the table is LibreOffice's; stored after an edit in a cell, LibreOffice
// prints the stored file as it prints the original but for the edit; printed by the program, every word stands
// where LibreOffice prints it.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "support/PeerPrograms.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

const QString Sources = QStringLiteral(BRIVOLA_RTF_FIXTURES "/rtftables");
const QStringList Letters{u"riepilogo"_s};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The words of a PDF file in its order, with their page and the top-left corner of their box (points).
using PlacedWord = testing::PdfWord;
QList<PlacedWord> placedWords(const QString& pdf) { return testing::pdfWords(pdf); }

// Each word of `ours` at the place of the same word of `theirs`, within `tolerance` points; the words of
// `except` (in both) left out of the comparison of places. With `fromFirst`, places are taken from the first
// word's (the page's margins are not the table's to keep).
void comparePlaces(const QList<PlacedWord>& ours, const QList<PlacedWord>& theirs, double tolerance,
                   const QStringList& except = {}, bool fromFirst = false)
{
    QStringList ourWords, theirWords;
    for (const PlacedWord& w : ours)
        ourWords << w.text;
    for (const PlacedWord& w : theirs)
        theirWords << w.text;
    QCOMPARE(ourWords, theirWords);
    const double dx = fromFirst && !ours.isEmpty() ? ours[0].x - theirs[0].x : 0;
    const double dy = fromFirst && !ours.isEmpty() ? ours[0].y - theirs[0].y : 0;
    for (qsizetype k = 0; k < ours.size(); ++k) {
        if (except.contains(ours[k].text))
            continue;
        const QString where = u"%1: (%2, %3) for (%4, %5)"_s.arg(ours[k].text).arg(ours[k].x).arg(ours[k].y)
                                  .arg(theirs[k].x).arg(theirs[k].y);
        QVERIFY2(ours[k].page == theirs[k].page && qAbs(ours[k].x - dx - theirs[k].x) <= tolerance &&
                     qAbs(ours[k].y - dy - theirs[k].y) <= tolerance,
                 qPrintable(where));
    }
}

constexpr double PointsPerMillimetre = 72 / 25.4;

}  // namespace

class TestRtfTablesInterop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void storedUnchangedKeepsTheTable();
    void storedAfterAnEditPrintsAsTheOriginal();
    void printedWhereLibreOfficePrints();

private:
    QString rtf(const QString& name) const { return m_dir.filePath(u"rtf/"_s + name + u".rtf"_s); }
    QString pdf(const QString& name) const { return m_dir.filePath(u"pdf/"_s + name + u".pdf"_s); }
    testing::SofficeFolder m_dir;
};

void TestRtfTablesInterop::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(),
             "soffice is missing: scripts/setup installs libreoffice-writer-nogui");
    QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
             "pdftotext is missing: scripts/setup installs poppler-utils");
    QVERIFY(m_dir.isValid());
    QStringList sources;
    for (const QString& name : Letters)
        sources << Sources + u"/"_s + name + u".fodt"_s;
    QVERIFY(m_dir.convert(sources, u"rtf"_s, m_dir.filePath(u"rtf"_s)));
    QVERIFY(m_dir.convert(sources, u"pdf"_s, m_dir.filePath(u"pdf"_s)));
}

// Stored with no edit, each table's rows are LibreOffice's bytes; stored again from what was stored, the file is
// the same.
void TestRtfTablesInterop::storedUnchangedKeepsTheTable()
{
    for (const QString& name : Letters) {
        const QByteArray original = fileBytes(rtf(name));
        QTextDocument doc;
        QString error;
        QVERIFY2(richtext::loadRtfFile(rtf(name), &doc, &error), qPrintable(error));
        const QString stored = m_dir.filePath(u"invariato-"_s + name + u".rtf"_s);
        QVERIFY2(richtext::saveRtfFile(stored, &doc, &error), qPrintable(error));
        const QByteArray once = fileBytes(stored);
        const qsizetype from = original.indexOf("\\trowd"), to = original.lastIndexOf("\\row") + 4;
        QVERIFY(from > 0 && to > from);
        QVERIFY2(once.contains(original.mid(from, to - from)), qPrintable(name));
        QTextDocument again;
        QVERIFY(richtext::readRtf(once, &again));
        QCOMPARE(richtext::writeRtf(&again), once);
    }
}

// A word changed in a cell and the letter stored: LibreOffice prints every other word where it prints the
// original's (the amounts column on the page, the merged heading across the table).
void TestRtfTablesInterop::storedAfterAnEditPrintsAsTheOriginal()
{
    QStringList stored;
    for (const QString& name : Letters) {
        QTextDocument doc;
        QString error;
        QVERIFY2(richtext::loadRtfFile(rtf(name), &doc, &error), qPrintable(error));
        QTextCursor c = doc.find(u"$$$003$$$"_s);
        QVERIFY(!c.isNull());
        c.insertText(u"Forlì"_s);
        QVERIFY(QDir().mkpath(m_dir.filePath(u"modificati"_s)));
        stored << m_dir.filePath(u"modificati/"_s + name + u".rtf"_s);
        QVERIFY2(richtext::saveRtfFile(stored.last(), &doc, &error), qPrintable(error));
    }
    QVERIFY(m_dir.convert(stored, u"pdf"_s, m_dir.filePath(u"modificati-pdf"_s)));
    for (const QString& name : Letters) {
        QList<PlacedWord> theirs = placedWords(pdf(name));
        const QList<PlacedWord> ours = placedWords(m_dir.filePath(u"modificati-pdf/"_s + name + u".pdf"_s));
        QVERIFY(!theirs.isEmpty());
        for (PlacedWord& w : theirs)
            if (w.text == u"$$$003$$$"_s)
                w.text = u"Forlì"_s;
        comparePlaces(ours, theirs, 1.0, {u"Forlì"_s}, true);
        if (QTest::currentTestFailed())
            return;
    }
}

// The program prints each word of the letter within 3 mm of where LibreOffice prints it.
void TestRtfTablesInterop::printedWhereLibreOfficePrints()
{
    for (const QString& name : Letters) {
        testing::TestDrive drive;  // the PDF file is not opened in a viewer
        QTextDocument doc;
        QString error;
        QVERIFY2(richtext::loadRtfFile(rtf(name), &doc, &error), qPrintable(error));
        const QString folder = m_dir.filePath(u"stampa-"_s + name);
        platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
        richtext::DrawRichText(richtext::LayoutRichText(&doc));
        platform::Printer::instance().EndDoc();
        platform::PrintRecording::install();
        const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
        QCOMPARE(files.size(), 1);
        comparePlaces(placedWords(QDir(folder).filePath(files[0])), placedWords(pdf(name)), 3 * PointsPerMillimetre);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestRtfTablesInterop)
#include "tst_rtf_tables_interop.moc"
