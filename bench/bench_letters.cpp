// What the paper letters cost: 1,000 marked cards and a one-page template with ten markers, each letter
// loaded from the template read once, merged with its card (read through the record layer) and printed as a
// job of its own through the program's printer into one PDF file, as "Stampa" of the letters window does
// without a printer; against the floor of the same 1,000 merged letters, built beforehand as QTextDocuments,
// drawn one a page onto one QPdfWriter by Qt's own text layout. After the Google Benchmark runs, one line
// gives both rates in letters per second (the best pass of each) and the ratio of the run's rate to the
// floor's (the goal is at least 0.5). Then the same 1,000 letters with a 4000 x 3000 photograph in the
// template, printed once: their PDF file against the letters' without it plus the photograph stored once (the
// goal is at most 1.2x).
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchHarness.h"
#include "BenchPdfFloor.h"
#include "CountingBackend.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>

#include <memory>
#include <vector>

#include "mailing/LetterMerge.h"
#include "mailing/LetterPrinting.h"
#include "mailing/LetterTemplates.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "platform/Shell.h"
#include "richtext/Rtf.h"
#include "store/ArchiveStore.h"

namespace {

using namespace store;

constexpr int kCards = 1000;
const QString kArchive = QStringLiteral("001");

mailing::MergeFields g_fields;
std::vector<int> g_records;
std::vector<std::unique_ptr<QTextDocument>> g_merged;  // the floor's letters
QString g_folder;

bench::PassOutcome g_engine;
bench::PassOutcome g_floor;

QTextCharFormat styled(bool bold, bool italic = false, double size = 11)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(size);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    return f;
}

// A one-page letter with ten markers: a heading, the address block, a subject line and four paragraphs.
void buildTemplate(QTextDocument* doc)
{
    QTextCursor c(doc);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    QTextBlockFormat left;
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.setBlockFormat(right);
    c.insertText(QStringLiteral("Cartalume S.r.l. - Via dei Mille 12 - 40121 Bologna"), styled(true, false, 9));
    c.insertBlock(right);
    c.insertText(QStringLiteral("Bologna, 7 marzo 2004"), styled(false));
    c.insertBlock(left);
    c.insertBlock(left);
    c.insertText(QStringLiteral("Spett.le "), styled(false));
    c.insertText(QStringLiteral("$$$002$$$"), styled(true));
    c.insertBlock(left);
    c.insertText(QStringLiteral("$$$003$$$"), styled(false));
    c.insertBlock(left);
    c.insertText(QStringLiteral("$$$005$$$ $$$004$$$ ($$$006$$$)"), styled(false));
    c.insertBlock(left);
    c.insertText(QStringLiteral("Posta elettronica: $$$022$$$"), styled(false, true));
    c.insertBlock(left);
    c.insertBlock(left);
    c.insertText(QStringLiteral("Oggetto: estratto conto della categoria $$$023$$$"), styled(true));
    c.insertBlock(left);
    const QString body = QStringLiteral(
        "con la presente Le comunichiamo che alla data odierna il Suo conto presso la nostra società presenta "
        "un saldo di euro $$$007$$$, come risulta dalle registrazioni in nostro possesso. La preghiamo di "
        "verificare l'importo indicato e di segnalarci con cortese sollecitudine ogni eventuale discordanza, "
        "così che si possa provvedere alle opportune rettifiche prima della chiusura del periodo contabile.");
    const QString more = QStringLiteral(
        "Il numero di codice cliente che Le è stato assegnato è $$$008$$$: La invitiamo a citarlo in ogni "
        "comunicazione, insieme alla partita IVA $$$017$$$, per consentirci di trattare le Sue richieste con la "
        "massima rapidità. I nostri uffici restano a Sua disposizione dal lunedì al venerdì, dalle ore 9 alle "
        "ore 13 e dalle ore 14.30 alle ore 18, per qualsiasi chiarimento.");
    const QString close = QStringLiteral(
        "Nel ringraziarLa per la fiducia accordataci, cogliamo l'occasione per porgerLe i nostri più cordiali "
        "saluti e per ricordarLe che il nuovo catalogo è disponibile presso tutti i nostri punti vendita.");
    for (const QString& paragraph : {body, more, close, body}) {
        c.insertBlock(justified);
        c.insertText(paragraph, styled(false));
    }
    c.insertBlock(left);
    c.insertBlock(right);
    c.insertText(QStringLiteral("L'amministrazione"), styled(false, true));
}

// The cards of archive 001, the template 001 and the merge's field types and category names.
bool makeArchive()
{
    static const char* const cities[] = {"MILANO", "TORINO", "BOLOGNA", "FIRENZE", "NAPOLI", "BARI", "PADOVA"};
    static const char* const surnames[] = {"ROSSI", "BIANCHI", "FERRARI", "ESPOSITO", "ROMANO", "COLOMBO"};
    bench::CardFiles files;
    for (int n = 1; n <= kCards; ++n) {
        CardRecord card = CardRecord::blank();
        card.Field[0].set(QStringLiteral("%1 %2 & C. S.n.c.").arg(QString::fromLatin1(surnames[n % 6])).arg(n));
        card.Field[1].set(QStringLiteral("Via Garibaldi %1").arg(n % 200 + 1));
        card.Field[2].set(QString::fromLatin1(cities[n % 7]));
        card.Field[3].set(QStringLiteral("%1").arg(40100 + n % 90));
        card.Field[4].set(QStringLiteral("BO"));
        card.Field[5].set(QStringLiteral("%1.%2").arg((n * 37) % 99000 + 1).arg((n * 13) % 100, 2, 10, QLatin1Char('0')));
        card.Field[6].set(QStringLiteral("C%1").arg(n, 5, 10, QLatin1Char('0')));
        card.Category = std::int16_t(n % 5);
        CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
        extra.Field[0].set(QStringLiteral("0%1").arg(1234567890 + n));
        extra.Email.set(QStringLiteral("cliente%1@example.it").arg(n));
        files.add(card, extra);
        g_records.push_back(n);
    }
    if (!bench::writeArchiveFiles(kArchive, files) || !OpenArchiveFiles(kArchive).isEmpty())
        return false;

    QTextDocument letter;
    buildTemplate(&letter);
    if (!richtext::saveRtfFile(mailing::LetterTemplatePath(kArchive, 1), &letter))
        return false;

    g_fields.FieldTypes.fill(FieldAlphanumeric);
    g_fields.FieldTypes[5] = FieldNumeric2;  // field 6, code 007: the balance
    g_fields.CategoryNames = QStringList{QString()};
    for (int k = 0; k < 99; ++k)
        g_fields.CategoryNames << QStringLiteral("Categoria %1").arg(k);

    // The floor's letters: the same merge, done here, outside the timing.
    QTextDocument read;
    if (!richtext::loadRtfFile(mailing::LetterTemplatePath(kArchive, 1), &read))
        return false;
    for (int r : g_records) {
        auto doc = std::unique_ptr<QTextDocument>(read.clone());
        mailing::MergeLetter(doc.get(), platform::getRecord<CardRecord>(CardChannel, r),
                             platform::getRecord<CardExtraRecord>(CardExtraChannel, r), g_fields);
        g_merged.push_back(std::move(doc));
    }
    return true;
}

int g_sheets = 0;

// The size of the one PDF file in the folder, or -1.
qint64 pdfSize(const QString& folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return files.size() == 1 ? QFileInfo(QDir(folder).filePath(files[0])).size() : -1;
}

// The letters of `records` from the template file, with a 4000 x 3000 photograph 8 cm wide after the text
// when `withPhoto`, printed into one PDF file in `folder`: its size, or -1.
qint64 photoLettersPdf(const std::vector<int>& records, bool withPhoto, const QString& folder)
{
    QDir(folder).removeRecursively();
    platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
    QTextDocument letterTemplate;
    if (!richtext::loadRtfFile(mailing::LetterTemplatePath(kArchive, 1), &letterTemplate))
        return -1;
    if (withPhoto) {
        static const QImage photo = [] {
            QImage image(4000, 3000, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = qRgb((x * 255) / 4000, (y * 255) / 3000, ((x ^ y) >> 3) & 0xFF);
            }
            return image;
        }();
        letterTemplate.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("foto")), photo);
        QTextCursor c(&letterTemplate);
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        QTextImageFormat image;
        image.setName(QStringLiteral("foto"));
        image.setWidth(8 / 2.54 * 96);
        image.setHeight(6 / 2.54 * 96);
        c.insertImage(image);
    }
    const int printed = mailing::PrintLetterRun(letterTemplate, records, g_fields, QStringLiteral("Lettere"));
    platform::Shell::Script::take();
    return printed == int(records.size()) ? pdfSize(folder) : -1;
}

// The photograph's letters against the text's plus the photograph once; 1 when above 1.2x or failed.
int photoLetters()
{
    const qint64 text = photoLettersPdf(g_records, false, g_folder + QStringLiteral("/text"));
    const qint64 photo = photoLettersPdf(g_records, true, g_folder + QStringLiteral("/photo"));
    const qint64 oneText = photoLettersPdf({g_records.front()}, false, g_folder + QStringLiteral("/one-text"));
    const qint64 onePhoto = photoLettersPdf({g_records.front()}, true, g_folder + QStringLiteral("/one-photo"));
    if (text <= 0 || photo <= 0 || oneText <= 0 || onePhoto <= oneText) {
        std::printf("letters with a photograph: not printed\n");
        return 1;
    }
    const double ratio = double(photo) / double(text + onePhoto - oneText);
    std::printf("letters with a photograph: %lld bytes; without it %lld bytes, the photograph once %lld bytes: "
                "%.2fx (goal at most 1.2x): %s\n",
                static_cast<long long>(photo), static_cast<long long>(text),
                static_cast<long long>(onePhoto - oneText), ratio, bench::verdict(ratio, 1.2));
    return ratio <= 1.2 ? 0 : 1;
}

// One run: the template read from its file, every letter merged and printed into one PDF file; the number
// of pages, or -1 (with the reason) when it failed.
int enginePass(QString* error)
{
    const QString folder = g_folder + QStringLiteral("/engine");
    QDir(folder).removeRecursively();
    bench::beginCountedPass(&g_sheets, [folder] { return platform::makePdfFileBackend(folder); });
    QTextDocument letterTemplate;
    if (!richtext::loadRtfFile(mailing::LetterTemplatePath(kArchive, 1), &letterTemplate)) {
        *error = QStringLiteral("the template does not load");
        return -1;
    }
    const int printed = mailing::PrintLetterRun(letterTemplate, g_records, g_fields, QStringLiteral("Lettere"));
    if (printed != kCards || !platform::MessageScript::shown().isEmpty()) {
        *error = QStringLiteral("%1 letters printed").arg(printed);
        return -1;
    }
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    if (files.size() != 1 || QFileInfo(QDir(folder).filePath(files[0])).size() <= 0) {
        *error = QStringLiteral("%1 PDF files written").arg(files.size());
        return -1;
    }
    platform::Shell::Script::take();
    return g_sheets;
}

// The merged letters drawn one a page by Qt's text layout onto one PDF writer, with 2 cm margins.
int floorPass(QString* error)
{
    const auto draw = [](QPdfWriter& writer, QPainter& painter) {
        const QSizeF page = writer.pageLayout().paintRectPixels(writer.resolution()).size();
        int pages = 0;
        for (const auto& doc : g_merged) {
            if (pages > 0)
                writer.newPage();
            doc->documentLayout()->setPaintDevice(&writer);
            doc->setPageSize(page);
            doc->drawContents(&painter);
            ++pages;
        }
        return pages;
    };
    return bench::drawFloorPdf(g_folder + QStringLiteral("/floor.pdf"), QStringLiteral("Lettere"), draw, error,
                               QMarginsF(20, 20, 20, 20));
}

void BM_Letters(benchmark::State& state) { bench::runPasses(state, enginePass, g_engine, "letters/s", kCards); }
void BM_FloorLetters(benchmark::State& state) { bench::runPasses(state, floorPass, g_floor, "letters/s", kCards); }

// The same count of passes for both: the best of each is compared.
BENCHMARK(BM_Letters)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FloorLetters)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QGuiApplication> session(argc, argv, {.offscreen = true, .scriptedMessages = true});
    if (!session.ready())
        return 1;
    g_folder = session.folder();
    platform::Shell::Script::enable();  // no viewer
    if (!makeArchive())
        return bench::failedInDataFolder("cannot create the archive");

    benchmark::RunSpecifiedBenchmarks();

    const int rates = bench::printRates("letters", "letters", 0.5, g_engine, g_floor, kCards);
    return photoLetters() | rates;
}
