// What reading and writing RTF costs on documents of about 1 MB of RTF, against the floor of loading the
// same text into a QTextDocument with setPlainText:
//  - "lettere": notes and letters as an office writes them, with varied formatting: headings centred in a
//    larger bold face, justified and left paragraphs with a few words in bold, italic, underline,
//    strike-through, colour or another font and size, right-aligned dates, indented paragraphs, bulleted and
//    numbered lists, tabs, accents, the euro sign, quotes and now and then a character beyond Windows-1252,
//    and the office's logo (a PNG picture of about 10 KB) at the top, as a letter template holds it, in a
//    shape as a word processor saves it and again in the page header; now and then a table of amounts with
//    borders under a shaded heading across its columns; the page's size and margins, a rule under centred
//    paragraphs, sections in two columns and shaded paragraphs; dates at a right tab with a dot leader, links
//    and footnotes as fields and notes. The goal (read and write each within 5x the floor) is set on this one.
//  - "denso": a stress case where the format changes every few words and every word is an accent, a quote
//    or a symbol; shown for information, it bounds what a document can cost.
// After the Google Benchmark runs, one line per document gives each figure (the best pass) and the ratios.
#include <benchmark/benchmark.h>

#include "BenchHarness.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "../tests/richtext/RtfDescribe.h"
#include "richtext/Rtf.h"

namespace {

constexpr qsizetype kTargetBytes = 1024 * 1024;
constexpr double kGoal = 5.0;

struct Case {
    const char* name;
    bool goal;
    QByteArray rtf;
    QString plain;
    std::unique_ptr<QTextDocument> document;  // the document read from rtf, for the writer
    double read = -1;
    double write = -1;
    double floor = -1;
};
std::array<Case, 2> g_cases{{{"lettere", true, {}, {}, {}}, {"denso", false, {}, {}, {}}}};

void keepBest(double& best, double seconds)
{
    if (best < 0 || seconds < best)
        best = seconds;
}

// A small, fixed pseudo-random sequence, so that every run measures the same documents.
class Dice {
public:
    unsigned operator()(unsigned n)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 16) % n;
    }

private:
    unsigned m_seed = 12345;
};

QTextCharFormat plainFormat() { return QTextCharFormat(); }

QTextCharFormat someFormat(Dice& dice)
{
    static const QColor colours[] = {Qt::red, Qt::blue, Qt::darkGreen, QColor(128, 64, 0)};
    static const char* const families[] = {"Arial", "Times New Roman", "Courier New"};
    QTextCharFormat f;
    switch (dice(6)) {
    case 0:
        f.setFontWeight(QFont::Bold);
        break;
    case 1:
        f.setFontItalic(true);
        break;
    case 2:
        f.setFontUnderline(true);
        break;
    case 3:
        f.setFontStrikeOut(true);
        break;
    case 4:
        f.setForeground(colours[dice(4)]);
        break;
    default:
        f.setFontFamilies({QString::fromLatin1(families[dice(3)])});
        f.setFontPointSize(8 + 2 * dice(8));
        break;
    }
    return f;
}

// Appends a paragraph (the first one takes the document's empty block), in a list when one is given.
void startParagraph(QTextCursor& c, const QTextBlockFormat& bf, QTextList*& list, const QTextListFormat* style)
{
    if (c.document()->characterCount() <= 1)
        c.setBlockFormat(bf);
    else
        c.insertBlock(bf, plainFormat());
    if (!style) {
        list = nullptr;
    } else if (list) {
        list->add(c.block());
    } else {
        list = c.createList(*style);
    }
}

void grow(QTextDocument& doc, const std::function<void(QTextCursor&, int)>& paragraph)
{
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);  // after what the document holds already (the logo)
    for (int p = 0;; ++p) {
        if (p % 64 == 0 && p > 0 && richtext::writeRtf(&doc).size() >= kTargetBytes)
            break;
        paragraph(c, p);
    }
}

// The office's logo: a band of colour shading across, a frame and the office's name.
QImage makeLogo()
{
    QImage logo(240, 80, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    QLinearGradient band(0, 0, 240, 0);
    band.setColorAt(0, QColor(0, 60, 140));
    band.setColorAt(1, QColor(120, 180, 230));
    p.fillRect(0, 0, 240, 24, band);
    p.setPen(QColor(0, 60, 140));
    p.drawRect(0, 0, 239, 79);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 28, 240, 48), Qt::AlignCenter, QStringLiteral("Studio Rossi & C."));
    return logo;
}

void makeLetters(QTextDocument& doc)
{
    static const char16_t* const words[] = {
        u"il", u"la", u"di", u"che", u"e", u"per", u"una", u"con", u"non", u"sono", u"del", u"della", u"alla",
        u"cliente", u"fornitura", u"ordine", u"consegna", u"fattura", u"pagamento", u"settimana", u"ufficio",
        u"prossima", u"richiesta", u"conferma", u"materiale", u"prezzo", u"sconto", u"telefono", u"indirizzo",
        u"Milano", u"Torino", u"marzo", u"aprile", u"presente", u"comunichiamo", u"restiamo", u"disposizione",
        u"è", u"più", u"già", u"perché", u"città", u"però", u"qualità", u"disponibilità", u"attività",
    };
    static const char16_t* const rare[] = {u"€ 1.250,00", u"“urgente”", u"–", u"Ω", u"✓", u"(vedi nota)", u"n°"};
    Dice dice;
    QTextList* list = nullptr;
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    const auto sentence = [&](QTextCursor& c, int count, int spans) {
        QString text;
        int nextSpan = spans > 0 ? int(dice(unsigned(count))) : count;
        for (int w = 0; w < count; ++w) {
            if (w == nextSpan) {
                c.insertText(text, plainFormat());
                text.clear();
                QString span;
                for (int k = 1 + int(dice(3)); k > 0; --k)
                    span += QString::fromUtf16(words[dice(std::size(words))]) + u' ';
                c.insertText(span, someFormat(dice));
                nextSpan = --spans > 0 ? w + 1 + int(dice(unsigned(std::max(count - w, 1)))) : count;
            }
            text += QString::fromUtf16(dice(25) == 0 ? rare[dice(std::size(rare))] : words[dice(std::size(words))]);
            text += dice(40) == 0 ? u'\t' : u' ';
        }
        text += u'.';
        c.insertText(text, plainFormat());
    };
    // The logo at the top, 4 x 1.33 cm on the page.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), makeLogo());
    QTextImageFormat logo;
    logo.setName(QStringLiteral("logo"));
    logo.setWidth(151.2);
    logo.setHeight(50.4);
    QTextCursor top(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    top.setBlockFormat(centred);
    top.insertImage(logo);
    grow(doc, [&](QTextCursor& c, int p) {
        QTextBlockFormat bf;
        const int part = p % 24;
        if (part == 0) {
            bf.setAlignment(Qt::AlignHCenter);
            startParagraph(c, bf, list, nullptr);
            QTextCharFormat heading;
            heading.setFontWeight(QFont::Bold);
            heading.setFontPointSize(14);
            c.insertText(u"Comunicazione n° %1 – riepilogo della pratica"_qs.arg(p / 24 + 1), heading);
        } else if (part == 1) {
            bf.setAlignment(Qt::AlignRight);
            startParagraph(c, bf, list, nullptr);
            c.insertText(u"Milano, %1 marzo 2024"_qs.arg(1 + p % 28), plainFormat());
        } else if (part >= 8 && part <= 11) {
            startParagraph(c, bf, list, &bullets);
            sentence(c, 8 + int(dice(10)), int(dice(2)));
        } else if (part >= 16 && part <= 19) {
            startParagraph(c, bf, list, &numbers);
            sentence(c, 8 + int(dice(10)), int(dice(2)));
        } else if (part == 20) {
            // A table of amounts with borders, after a paragraph that introduces it.
            startParagraph(c, bf, list, nullptr);
            c.insertText(u"Riepilogo degli importi:"_qs, plainFormat());
            QTextTableFormat tf;
            tf.setBorder(0);
            tf.setCellSpacing(0);
            tf.setBorderCollapse(true);
            tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 240),
                                          QTextLength(QTextLength::FixedLength, 120),
                                          QTextLength(QTextLength::FixedLength, 120)});
            QTextTable* table = c.insertTable(4, 3, tf);
            QTextTableCellFormat cf;
            cf.setBorder(1);
            cf.setBorderBrush(Qt::black);
            cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            for (int r = 0; r < 4; ++r)
                for (int col = 0; col < 3; ++col) {
                    QTextTableCell cell = table->cellAt(r, col);
                    cell.setFormat(cf);
                    cell.firstCursorPosition().insertText(
                        col == 0 ? QString::fromUtf16(words[dice(std::size(words))]) : u"%1,%2"_qs.arg(dice(5000)).arg(dice(100)),
                        plainFormat());
                }
            // A heading row across the three columns, shaded, as word processors write one.
            table->insertRows(0, 1);
            table->mergeCells(0, 0, 1, 3);
            QTextTableCellFormat heading = cf;
            heading.setBackground(QColor(192, 192, 192));
            table->cellAt(0, 0).setFormat(heading);
            table->cellAt(0, 0).firstCursorPosition().insertText(u"Importi"_qs, plainFormat());
            c.setPosition(table->lastPosition() + 1);
        } else {
            bf.setAlignment(part % 3 == 0 ? Qt::AlignLeft : Qt::AlignJustify);
            if (part == 13) {
                bf.setLeftMargin(48);
                bf.setTextIndent(-12);
            }
            startParagraph(c, bf, list, nullptr);
            sentence(c, 50 + int(dice(60)), 1 + int(dice(3)));
        }
    });
}

void makeDense(QTextDocument& doc)
{
    static const char16_t* const words[] = {
        u"Spettabile", u"ditta", u"comunichiamo", u"che", u"la", u"fornitura", u"è", u"pronta", u"città",
        u"perché", u"€ 1.250,00", u"“consegna”", u"entro", u"marzo", u"–", u"pagamento", u"anticipato",
        u"Ω", u"✓", u"{nota}", u"c:\\archivio", u"cordiali", u"saluti", u"Sig.", u"Rossi", u"Milano",
    };
    Dice dice;
    QTextList* list = nullptr;
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    grow(doc, [&](QTextCursor& c, int p) {
        QTextBlockFormat bf;
        bf.setAlignment(aligns[p % 4]);
        if (p % 7 == 3) {
            bf.setLeftMargin(24);
            bf.setTextIndent(-12);
        }
        const int kind = p % 10;
        startParagraph(c, bf, list, kind == 5 || kind == 6 ? &bullets : kind >= 8 ? &numbers : nullptr);
        for (int r = 4 + int(dice(8)); r > 0; --r) {
            QString text;
            for (int w = 2 + int(dice(6)); w > 0; --w) {
                text += QString::fromUtf16(words[dice(std::size(words))]);
                text += dice(12) == 0 ? u'\t' : u' ';
            }
            c.insertText(text, dice(8) < 3 ? plainFormat() : someFormat(dice));
        }
    });
}

// The template as a word processor saves it: its logo in a shape, and again in a shape of the page header.
void asWordProcessorSavesIt(QByteArray& rtf)
{
    const qsizetype at = rtf.indexOf("{\\pict");
    const QByteArray picture = testing::groupsOf(rtf, "{\\pict").value(0);
    const QByteArray shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2268\\shpbottom756"
                             "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + picture + "}}}}";
    rtf.replace(at, picture.size(), shape);
    rtf.insert(rtf.indexOf("\\pard"), "{\\header\\pard\\qr " + shape + " Studio Rossi & C.\\par}");
}

// The page, sections and paragraph borders as a word processor writes them: the page's size and margins, a
// rule under each centred paragraph, and at each date line a section in two columns and a shaded paragraph
// (in the text, after the page header).
void withPageSectionsAndBorders(QByteArray& rtf)
{
    const QByteArray header = "Studio Rossi & C.\\par}";
    const qsizetype text = rtf.indexOf(header) + header.size();
    QByteArray body = rtf.mid(text);
    body.replace("\\pard\\qc", "\\pard\\qc\\brdrb\\brdrs\\brdrw10\\brsp20");
    body.replace("\\pard\\qr", "\\sect\\sectd\\sbknone\\cols2\\colsx708\\pard\\qr\\cbpat1");
    body.insert(body.indexOf("\\pard"), "\\sectd\\sbknone");
    rtf.truncate(text);
    rtf += body;
    rtf.insert(rtf.indexOf("{\\header"), "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt850\\margb850\r\n");
}

// Fields, tab stops with leaders and footnotes as a word processor saves them: the dates' paragraphs with a
// right tab and its dot leader, a link in every fifth " cliente ", a footnote after every fourth "(vedi nota)"
// (over a hundred of each in the megabyte).
void withFieldsTabsAndNotes(QByteArray& rtf)
{
    rtf.replace("\\pard\\qr ", "\\pard\\qr\\tqr\\tldot\\tx8504 ");
    const QByteArray note = "{\\super\\chftn}{\\*\\footnote \\chftn\\pard\\plain\\fs18 Salvo diversa indicazione.}";
    int n = 0;
    for (qsizetype at = rtf.indexOf("(vedi nota)"); at >= 0; at = rtf.indexOf("(vedi nota)", at + 11)) {
        if (++n % 4 == 0) {
            rtf.insert(at + 11, note);
            at += note.size();
        }
    }
    n = 0;
    for (qsizetype at = rtf.indexOf(" cliente "); at >= 0; at = rtf.indexOf(" cliente ", at + 9)) {
        if (++n % 5 != 0)
            continue;
        const QByteArray link = " {\\field{\\*\\fldinst HYPERLINK \"https://www.esempio.it/\"}{\\fldrslt cliente}} ";
        rtf.replace(at, 9, link);
        at += link.size() - 9;
    }
}

void prepare(Case& k, void (*make)(QTextDocument&))
{
    QTextDocument doc;
    make(doc);
    k.rtf = richtext::writeRtf(&doc);
    if (k.goal) {
        asWordProcessorSavesIt(k.rtf);
        withFieldsTabsAndNotes(k.rtf);  // first: it finds the dates' paragraphs by "\\pard\\qr "
        withPageSectionsAndBorders(k.rtf);
    }
    k.document = std::make_unique<QTextDocument>();
    richtext::readRtf(k.rtf, k.document.get());
    if (richtext::writeRtf(k.document.get()) != k.rtf)
        std::fprintf(stderr, "%s: the document read does not write back as read\n", k.name);
    k.plain = richtext::plainText(k.document.get());
    k.plain.replace(u"\r\n"_qs, u"\n"_qs);
}

template <typename Op>
void timed(benchmark::State& state, double& best, Op op)
{
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();  // made and dropped outside the time
        const auto start = std::chrono::steady_clock::now();
        op(doc.get());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        keepBest(best, took.count());
    }
}

void BM_ReadRtf(benchmark::State& state)
{
    Case& k = g_cases[size_t(state.range(0))];
    state.SetLabel(k.name);
    timed(state, k.read, [&k](QTextDocument* doc) {
        if (!richtext::readRtf(k.rtf, doc))
            std::abort();
    });
    state.SetBytesProcessed(state.iterations() * k.rtf.size());
}

void BM_WriteRtf(benchmark::State& state)
{
    Case& k = g_cases[size_t(state.range(0))];
    state.SetLabel(k.name);
    timed(state, k.write, [&k](QTextDocument*) {
        const QByteArray out = richtext::writeRtf(k.document.get());
        benchmark::DoNotOptimize(out.constData());
        if (out.size() != k.rtf.size())
            std::abort();
    });
    state.SetBytesProcessed(state.iterations() * k.rtf.size());
}

void BM_FloorSetPlainText(benchmark::State& state)
{
    Case& k = g_cases[size_t(state.range(0))];
    state.SetLabel(k.name);
    timed(state, k.floor, [&k](QTextDocument* doc) { doc->setPlainText(k.plain); });
}

BENCHMARK(BM_ReadRtf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_WriteRtf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_FloorSetPlainText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QGuiApplication> session(argc, argv, {.offscreen = true, .drive = false});
    if (!session.ready())
        return 1;
    prepare(g_cases[0], makeLetters);
    prepare(g_cases[1], makeDense);
    for (const Case& k : g_cases) {
        int runs = 0;
        int pictures = 0;
        for (QTextBlock b = k.document->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                ++runs;
                pictures += it.fragment().charFormat().isImageFormat() ? 1 : 0;
            }
        std::printf("%s: %lld bytes of RTF, %lld characters, %d paragraphs, %d runs of one format, %d pictures, "
                    "%d tables, %zu page header and footer groups\n",
                    k.name, static_cast<long long>(k.rtf.size()), static_cast<long long>(k.plain.size()),
                    k.document->blockCount(), runs, pictures, int(k.document->rootFrame()->childFrames().size()),
                    richtext::pageFurniture(k.document.get()).size());
    }

    benchmark::RunSpecifiedBenchmarks();

    for (const Case& k : g_cases) {
        if (k.read <= 0 || k.write <= 0 || k.floor <= 0)
            continue;
        const double readRatio = k.read / k.floor;
        const double writeRatio = k.write / k.floor;
        std::printf("%s: read %.1f ms, write %.1f ms, floor (setPlainText) %.1f ms; read/floor %.2fx, "
                    "write/floor %.2fx",
                    k.name, k.read * 1000, k.write * 1000, k.floor * 1000, readRatio, writeRatio);
        if (k.goal)
            std::printf(" (goal <= %.0fx: %s)", kGoal, readRatio <= kGoal && writeRatio <= kGoal ? "met" : "NOT met");
        std::printf("\n");
    }

    // A template of 5 MB: the letters' text five times over, with all their groups; read in under half a second.
    const Case& letters = g_cases[0];
    const qsizetype bodyStart = letters.rtf.indexOf("{\\header");
    const QByteArray body = letters.rtf.mid(bodyStart, letters.rtf.size() - 1 - bodyStart);
    QByteArray big = letters.rtf.left(letters.rtf.size() - 1);
    while (big.size() < 5 * 1024 * 1024)
        big += body;
    big += '}';
    double bigRead = -1;
    for (int pass = 0; pass < 3; ++pass) {
        QTextDocument doc;
        const auto start = std::chrono::steady_clock::now();
        richtext::readRtf(big, &doc);
        keepBest(bigRead, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("template of %.1f MB: read %.3f s (goal < 0.5 s: %s)\n", big.size() / (1024.0 * 1024.0), bigRead,
                bigRead < 0.5 ? "met" : "NOT met");
    return 0;
}
