// The formatting words of word processors' letters, one small letter for each, against LibreOffice (installed by
// scripts/setup): printed by the program, every word stands on the page, line and place where LibreOffice
// prints it, at its size, on pages of the same size; stored after one typed word, LibreOffice prints the stored
// letter as it prints the original but for that word. docs/rtf-words.md lists the words and what becomes of
// each. A letter that still prints or stores otherwise is an expected failure naming what differs.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "support/PeerPrograms.h"

using namespace Qt::StringLiterals;

namespace {

// A paragraph long enough to wrap on an A4 page.
#define LONG_TEXT                                                                                               \
    "Gentile cliente, le scriviamo per ricordarle che il contratto di assistenza scade alla fine del mese e che " \
    "il rinnovo si fa con una semplice risposta a questa lettera, senza altri documenti."

// A letter: the file's tables, its page (A4, 2 cm margins), `head` (document words and groups before the text),
// then `body` in a paragraph of Arial at 12 points, and a last paragraph "Fine.".
QByteArray letter(const QByteArray& head, const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
           "{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\froman\\fcharset2 Symbol;}"
           "{\\f3\\fswiss\\fcharset238 Arial;}{\\f4\\fswiss\\fcharset204 Arial;}{\\f5\\fswiss\\fcharset161 Arial;}}"
           "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
           "\\red255\\green255\\blue0;\\red217\\green217\\blue217;}"
           "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n"_ba +
           head + "\n\\pard\\plain\\fs24 "_ba + body + "\\par\n\\pard\\plain\\fs24 Fine.\\par}\n"_ba;
}

// A list table of one list (\listid1) whose first level is `level`'s words, and its override \ls1 (or `override`).
QByteArray listTable(const QByteArray& level,
                     const QByteArray& override = "\\listoverride\\listid1\\listoverridecount0\\ls1")
{
    return "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel"_ba + level +
           "\\fi-360\\li720\\jclisttab\\tx720}{\\listname ;}\\listid1}}{\\*\\listoverridetable{"_ba + override + "}}"_ba;
}
const QByteArray Decimal = "\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}";

// A PNG of 8 x 6 pixels, red left and blue right, as its bytes.
QByteArray png()
{
    QImage image(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 4 ? qRgb(200, 0, 0) : qRgb(0, 0, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A table of a heading row and 60 rows under it, over two pages. Its lines are exactly 13.8 points apart, as
// LibreOffice's single spacing of Arial at 12 points, so that the rows' places do not add up the program's.
QByteArray trhdrTable()
{
    QByteArray t = "\\trowd\\trgaph108\\trhdr\\cellx3000\\cellx6000\\pard\\plain\\intbl\\sl-276\\slmult0\\fs24 Voce\\cell"
                   " Importo\\cell\\row"_ba;
    for (int k = 1; k <= 60; ++k)
        t += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\plain\\intbl\\sl-276\\slmult0\\fs24 Riga "_ba + QByteArray::number(k) +
             "\\cell "_ba + QByteArray::number(k * 10) + ",00\\cell\\row"_ba;
    return t + "\\pard\\plain\\fs24 Sotto"_ba;
}

struct Row {
    const char* name;
    QByteArray head, body;
    const char* printed = nullptr;  // how the program's print still differs from LibreOffice's, where it does
    const char* stored = nullptr;   // how the letter stored after an edit still prints otherwise, where it does
};

QList<Row> rows()
{
    const QByteArray pngHex = png().toHex();
    const QByteArray pict = "{\\pict\\pngblip\\picw8\\pich6\\picwgoal1134\\pichgoal851 "_ba + pngHex + "}"_ba;
    const QByteArray pictBin = "{\\pict\\pngblip\\picw8\\pich6\\picwgoal1134\\pichgoal851\\bin"_ba +
                               QByteArray::number(png().size()) + " "_ba + png() + "}"_ba;
    return {
        // Paragraphs.
        {"ql-qc-qr", {}, "\\ql A sinistra\\par\\pard\\plain\\fs24\\qc Al centro\\par\\pard\\plain\\fs24\\qr A destra"},
        {"qj", {}, "\\qj " LONG_TEXT},
        {"qd", {}, "\\qd " LONG_TEXT},
        {"li-ri-fi", {}, "\\li1134\\ri1701\\fi-567 " LONG_TEXT},
        {"sb-sa", {}, "Prima\\par\\pard\\plain\\fs24\\sb480\\sa360 Spaziato\\par\\pard\\plain\\fs24 Dopo"},
        {"sl-slmult", {}, "\\sl480\\slmult1 " LONG_TEXT},
        {"sl-exact", {}, "\\sl-420\\slmult0 " LONG_TEXT},
        {"sl-atleast", {}, "\\sl480\\slmult0 " LONG_TEXT},
        {"line", {}, "Prima riga\\line seconda riga"},
        {"page", {}, "Pagina uno\\page Pagina due"},
        {"pagebb", {}, "Pagina uno\\par\\pard\\plain\\fs24\\pagebb Pagina due"},
        // A paragraph of 18 lines and a title that fits under it on the first page, kept with the text after it.
        {"keepn", {}, "\\sl-760\\slmult0 " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT
                      " " LONG_TEXT " " LONG_TEXT " Gentile cliente, le scriviamo per ricordarle che il\\par"
                      "\\pard\\plain\\fs24\\sl-760\\slmult0\\keepn Titolo\\par\\pard\\plain\\fs24 Testo sotto il titolo"},
        // The same paragraph of 18 lines, and one of two lines kept whole that would start at the foot of the page.
        {"keep", {}, "\\sl-760\\slmult0 " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT
                     " " LONG_TEXT " " LONG_TEXT " Gentile cliente, le scriviamo per ricordarle che il\\par"
                     "\\pard\\plain\\fs24\\sl-760\\slmult0\\keep " LONG_TEXT},
        // A paragraph of 20 lines, whose last one would stand alone on the second page.
        {"widctl", "\\widowctrl", "\\widctl\\sl-760\\slmult0 " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT
                               " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT
                               " Gentile cliente, le scriviamo per ricordarle che il"},
        // The same paragraph of 18 lines, and one of three whose first line would stand alone at the foot of the page.
        {"widowctrl-orphan", "\\widowctrl", "\\sl-760\\slmult0 " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT " "
                                          LONG_TEXT " " LONG_TEXT " " LONG_TEXT " " LONG_TEXT
                                          " Gentile cliente, le scriviamo per ricordarle che il\\par"
                                          "\\pard\\plain\\fs24\\sl-760\\slmult0 " LONG_TEXT " Gentile cliente, le scriviamo"},
        {"sbauto", {}, "Prima\\par\\pard\\plain\\fs24\\sbauto1\\saauto1 Automatico\\par\\pard\\plain\\fs24 Dopo"},
        {"htmautsp", "\\htmautsp", "Prima\\par\\pard\\plain\\fs24\\sb60\\sbauto1\\saauto1 Automatico\\par\\pard\\plain\\fs24 Dopo"},
        // Two paragraphs of one style with no space between them, and the spaces to those of other styles.
        {"contextualspace", "{\\stylesheet{\\s0 Normal;}{\\s1\\sb240\\sa240\\contextualspace Elenco;}}",
         "Prima\\par\\pard\\plain\\s1\\fs24\\sb240\\sa240\\contextualspace Uno\\par"
         "\\pard\\plain\\s1\\fs24\\sb240\\sa240\\contextualspace Due"},
        {"dropcapli", {}, "\\pard\\plain\\dropcapli3\\dropcapt1\\absw0\\phmrg\\pvpara\\fs96 G\\par"
                          "\\pard\\plain\\fs24 " LONG_TEXT},
        {"absw-posx-posy", {}, "Testo\\par\\pard\\plain\\fs24\\absw2835\\phpg\\posx5670\\pvpg\\posy5670 Cornice"},
        // Tab stops.
        {"tx", {}, "\\tx2268\\tx4536 Uno\\tab Due\\tab Tre"},
        {"tqr-tqc", {}, "\\tqc\\tx4819\\tqr\\tx9638 Sinistra\\tab Centro\\tab Destra"},
        {"tqdec", {}, "\\tqdec\\tx5000 Importo\\tab 1.234,50"},
        {"tldot-tqr", {}, "\\tqr\\tldot\\tx9000 Totale\\tab \\u8364\\'80 1.234,50"},
        {"tb", {}, "\\tb3000\\tx4000 Uno\\tab Due"},
        {"deftab", "\\deftab1134", "Uno\\tab Due\\tab Tre"},
        // Borders and shading.
        {"box-brsp", {}, "\\box\\brdrs\\brdrw20\\brsp120 Riquadro\\par\\pard\\plain\\fs24 Fuori"},
        // Paragraphs of the same borders and indents make one box.
        {"box-joined", {}, "\\box\\brdrs\\brdrw10\\brsp100 Primo\\par Secondo\\par\\pard\\plain\\fs24 Fuori"},
        {"brdrb-cbpat", {}, "\\brdrb\\brdrdb\\brdrw15\\brsp40\\cbpat5 Sottolineato\\par\\pard\\plain\\fs24 Fuori"},
        {"brdrbtw", {}, "\\brdrt\\brdrs\\brdrw10\\brdrbtw\\brdrs\\brdrw10 Primo\\par Secondo"},
        {"brdrbtw-brsp", {}, "\\box\\brdrs\\brdrw10\\brsp100\\brdrbtw\\brdrs\\brdrw60\\brdrcf2\\brsp200 Primo\\par Secondo"
                             "\\par Terzo\\par\\pard\\plain\\fs24 Fuori"},
        {"brdrbar", {}, "\\brdrbar\\brdrs\\brdrw30\\brsp80 Con la barra"},
        // Lists.
        {"ls-decimal", listTable(Decimal), "\\ls1\\ilvl0\\fi-360\\li720 Primo\\par Secondo\\par Terzo"},
        {"ls-bullet", listTable("\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"),
         "\\ls1\\ilvl0\\fi-360\\li720 Primo\\par Secondo"},
        {"levelstartat", listTable("\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat5{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"),
         "\\ls1\\ilvl0\\fi-360\\li720 Quinto\\par Sesto"},
        {"levelnfc-roman", listTable("\\levelnfc2\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"),
         "\\ls1\\ilvl0\\fi-360\\li720 Primo\\par Secondo"},
        {"leveltext", listTable("\\levelnfc4\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'03(\\'00);}{\\levelnumbers\\'02;}"),
         "\\ls1\\ilvl0\\fi-360\\li720 Primo\\par Secondo",
         "the label's text around the number (\\leveltext) is not read: the labels print as \"a.\""},
        {"listoverride-leveltext",
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7"
         "\\listoverridecount1{\\lfolevel\\listoverridestartat{\\listlevel\\levelnfc0\\levelstartat1"
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}}\\ls1}}",
         "\\ls1\\ilvl0\\fi-360\\li720 Primo\\par Secondo"},
        {"lfolevel-restart",
         listTable(Decimal, "\\listoverride\\listid1\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat1}\\ls2"),
         "\\ls2\\ilvl0\\fi-360\\li720 Uno\\par Due"},
        {"pn-pntext", {}, "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}"
                          "\\fi-360\\li720 Primo\\par{\\pntext 2.\\tab}Secondo"},
        {"pnucrm", {}, "{\\pntext I.\\tab}{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1\\pnindent360{\\pntxta .}}"
                       "\\fi-360\\li720 Primo\\par{\\pntext II.\\tab}Secondo"},
        // Sections and the page.
        {"lndscpsxn", {}, "Verticale\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906 Orizzontale"},
        {"landscape", "\\landscape\\paperw16838\\paperh11906", "Pagina orizzontale"},
        {"sbkpage", {}, "Sezione uno\\sect\\sectd\\sbkpage Sezione due"},
        {"sbknone", {}, "Sezione uno\\sect\\sectd\\sbknone Sezione due"},
        {"column", {}, "\\sectd\\cols2\\colsx720 Colonna uno\\column Colonna due\\par Ancora\\column Terza"},
        // A column break in a section of one column starts a page; in a section before another one, a column.
        {"column-page", {}, "Pagina uno\\column Pagina due"},
        {"column-sect", {}, "\\sectd\\cols2\\colsx720 Uno\\column Due\\sect\\sectd\\sbknone Fuori"},
        {"sbkodd", {}, "Sezione uno\\sect\\sectd\\sbkodd Sezione due"},
        {"pgnucrm", "{\\footer\\pard\\plain\\fs24 Pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt I}}}",
         "\\sectd\\pgnlcltr Uno\\page Due\\sect\\sectd\\pgnucrm Tre"},
        {"pgbrdr", {}, "\\sectd\\pgbrdrt\\brdrs\\brdrw30\\brsp480\\pgbrdrl\\brdrs\\brdrw30\\brsp480\\pgbrdrb\\brdrs\\brdrw30"
                       "\\brsp480\\pgbrdrr\\brdrs\\brdrw30\\brsp480 Pagina con il bordo"},
        // From the paper's edge, in colour, around the header and footer; pictures as a line.
        {"pgbrdropt", {}, "\\sectd\\pgbrdrhead\\pgbrdrfoot\\pgbrdropt32\\pgbrdrsnap\\pgbrdrt\\brdrdb\\brdrw30\\brdrcf2"
                          "\\brsp240\\pgbrdrb\\brdrart1\\brdrw240\\brsp240 Pagina con il bordo"},
        {"cols", {}, "\\sectd\\cols2\\colsx720 " LONG_TEXT " " LONG_TEXT},
        {"margl-margt", "\\margl2268\\margt2268", "Margini larghi"},
        {"margmirror", "\\margmirror\\margl2268\\margr1134{\\header\\pard\\plain\\fs24 Intestazione}",
         "Pagina uno\\page Pagina due"},
        {"pgnstarts", "{\\footer\\pard\\plain\\fs24 Pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}}",
         "\\sectd\\pgnstarts5\\pgnrestart Testo"},
        {"vertalc", {}, "\\sectd\\vertalc Al centro della pagina"},
        // Headers and footers.
        {"header-footer", "{\\header\\pard\\plain\\fs24 Intestazione}{\\footer\\pard\\plain\\fs24 Piede}", "Testo"},
        {"titlepg-headerf", "\\titlepg{\\headerf\\pard\\plain\\fs24 Prima}{\\header\\pard\\plain\\fs24 Altre}",
         "Pagina uno\\page Pagina due"},
        {"facingp-headerl-headerr",
         "\\facingp{\\headerl\\pard\\plain\\fs24 Pari}{\\headerr\\pard\\plain\\fs24 Dispari}",
         "Pagina uno\\page Pagina due\\page Pagina tre"},
        {"footerr-alone", "{\\footerr\\pard\\plain\\fs24 Pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}}",
         "Pagina uno\\page Pagina due"},
        {"headerl-headerr-nofacingp", "{\\headerl\\pard\\plain\\fs24 Pari}{\\headerr\\pard\\plain\\fs24 Dispari}",
         "Pagina uno\\page Pagina due"},
        // Tables.
        {"trowd-cellx", {}, "Sopra\\par\\trowd\\trgaph108\\trleft0\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs"
                            "\\clbrdrr\\brdrs\\cellx3000\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs"
                            "\\cellx9000\\pard\\plain\\intbl\\fs24 Voce\\cell Importo\\cell\\row\\pard\\plain\\fs24 Sotto"},
        {"clmgf-clmrg", {}, "\\trowd\\trgaph108\\clmgf\\cellx3000\\clmrg\\cellx6000\\cellx9000\\pard\\plain\\intbl\\fs24"
                            " Unite\\cell\\cell Terza\\cell\\row\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000"
                            "\\pard\\plain\\intbl\\fs24 A\\cell B\\cell C\\cell\\row\\pard\\plain\\fs24 Sotto"},
        {"clvmgf-clvmrg", {}, "\\trowd\\trgaph108\\clvmgf\\cellx3000\\cellx6000\\pard\\plain\\intbl\\fs24 Alta\\cell"
                              " Uno\\cell\\row\\trowd\\trgaph108\\clvmrg\\cellx3000\\cellx6000\\pard\\plain\\intbl\\fs24"
                              "\\cell Due\\cell\\row\\pard\\plain\\fs24 Sotto"},
        {"trbrdr", {}, "\\trowd\\trgaph108\\trbrdrt\\brdrs\\brdrw30\\trbrdrb\\brdrs\\brdrw30\\cellx3000\\cellx6000"
                       "\\pard\\plain\\intbl\\fs24 Uno\\cell Due\\cell\\row\\pard\\plain\\fs24 Sotto"},
        {"trrh-clvertalc", {}, "\\trowd\\trgaph108\\trrh1134\\clvertalc\\cellx3000\\clvertalb\\cellx6000\\pard\\plain"
                               "\\intbl\\fs24 Centro\\cell Basso\\cell\\row\\pard\\plain\\fs24 Sotto"},
        {"trqc", {}, "\\trowd\\trgaph108\\trqc\\cellx3000\\pard\\plain\\intbl\\fs24 Centrata\\cell\\row"
                     "\\pard\\plain\\fs24 Sotto"},
        // LibreOffice does not repeat a file's heading row on the pages after the first.
        {"trhdr", {}, trhdrTable()},
        {"itap-nestcell", {}, "\\trowd\\trgaph108\\cellx4500\\cellx9000\\pard\\plain\\intbl\\fs24 Esterna\\cell"
                              "\\pard\\plain\\intbl\\itap2\\fs24 Interna1\\nestcell Interna2\\nestcell"
                              "{\\*\\nesttableprops\\trowd\\trgaph108\\cellx1500\\cellx4000\\nestrow}"
                              "{\\nonesttables\\par}\\pard\\plain\\intbl\\fs24\\cell\\row\\pard\\plain\\fs24 Sotto"},
        // Fields.
        {"field-page", {}, "Pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}} di {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}"},
        {"chpgn", "{\\footer\\pard\\plain\\fs24 Pagina \\chpgn  di {\\chdate}{\\chdpl}{\\chdpa}{\\chtime}{\\sectnum} fine}",
         "Pagina \\chpgn\\page Pagina {\\b\\chpgn} e{\\chdate\\chtime} fine"},
        {"field-hyperlink", {}, "Sito {\\field{\\*\\fldinst HYPERLINK \"http://example.com\"}{\\fldrslt esempio}} fine"},
        // Pictures and shapes.
        {"pict-pngblip", {}, "Logo " + pict + " dopo"},
        {"pict-bin", {}, "Logo " + pictBin + " dopo"},
        {"picscalex", {}, "Logo {\\pict\\pngblip\\picw8\\pich6\\picwgoal1134\\pichgoal851\\picscalex200\\picscaley50 "
                          + pngHex + "} dopo"},
        {"piccrop", {}, "Logo {\\pict\\pngblip\\picw8\\pich6\\picwgoal1134\\pichgoal851\\piccropl567 " + pngHex + "} dopo"},
        {"shp-shptxt", {}, "Testo{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2835\\shpbottom1134\\shpbxpage"
                           "\\shpbypage\\shpwr3{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard\\plain\\fs24 Casella}}}"},
        // Footnotes.
        {"footnote", {}, "Testo{\\super\\chftn}{\\footnote\\pard\\plain\\fs20{\\super\\chftn} Nota a pie di pagina.}"
                         " segue",
         "the footnote's number at the foot of the page prints small and raised (LibreOffice: full size)"},
        {"ftnalt", {}, "Testo{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain\\fs20{\\super\\chftn} Nota di chiusura.} segue",
         "an endnote prints at the foot of its page (LibreOffice: on a page of its own at the end, numbered i, ii ...)"},
        // Comments.
        {"annotation", {}, "Testo{\\*\\atnid AB}{\\*\\atnauthor Anna}\\chatn{\\*\\annotation{\\*\\atnref 1}"
                           "\\pard\\plain\\fs20 Commento} segue"},
        // Characters.
        {"b-i-fs-f", {}, "Normale {\\b grassetto} {\\i corsivo} {\\fs40 grande} {\\f1 Times}"},
        {"ul-strike-cf", {}, "{\\ul sottolineato} {\\strike barrato} {\\cf2 rosso}"},
        {"highlight-cb", {}, "{\\highlight4 evidenziato} {\\cb4 sfondo}"},
        {"up-dn", {}, "a{\\up6 su} b{\\dn6 giu} fine"},
        {"expndtw-expnd", {}, "Prima {\\expndtw60 largo} e {\\expnd-4 stretto} poi {\\expndtw10 " LONG_TEXT "}"},
        {"charscalex", {}, "Prima {\\charscalex200 larga} e {\\charscalex50 stretta} poi {\\charscalex80 " LONG_TEXT "}"},
        {"kerning", {}, "{\\kerning1 AVAVA WAVE} {\\kerning0 AVAVA WAVE} fine",
         "\\kerning0 text prints kerned: LibreOffice prints it without kerning, wider"},
        {"outl-shad-embo-impr", {}, "Prima {\\outl vuoto} {\\shad ombra} {\\embo rilievo} {\\impr incisa} "
                                    "{\\outl\\shad\\cf2 rosso} fine"},
        {"chbrdr", {}, "Prima {\\chbrdr\\brdrs\\brdrw10\\brsp20 bordo} e {\\chbrdr\\brdrdb\\brdrw15\\brdrcf2 doppio} fine"},
        {"qmspace-zwj", {}, "a\\qmspace b\\zwj c"},
        {"deleted", "{\\*\\revtbl{Unknown;}{Anna;}}", "Testo {\\deleted\\revauthdel1 tolto }{\\revised\\revauth1 messo} fine"},
        {"v", {}, "Testo {\\v NASCOSTO }visibile."},
        {"super-sub", {}, "m{\\super 2} e H{\\sub 2}O"},
        {"caps-scaps", {}, "{\\caps maiuscolo} e {\\scaps maiuscoletto}"},
        {"fcharset2", {}, "{\\f2 \\'a5\\'b3\\'b9}",
         "Symbol's characters print in a symbol font whose PDF text names none of them (LibreOffice's PDF file has an "
         "empty word in their place, the program's none)"},
        {"fcharset238", {}, "{\\f3 \\'e8\\'9a}"},
        {"ansicpg1250", {}, "{\\f0\\cpg1250 \\'e8}"},
        {"chars", {}, "\\lquote a\\rquote  \\ldblquote b\\rdblquote  c\\endash d\\emdash e\\bullet f\\~g"},
    };
}

// The words of a PDF file in the order of its pages, their lines from the top and each line from the left (a
// leader's run of dots, hyphens or rules taken off the word it is joined to), whatever order the file draws
// them in.
struct Word {
    QString text;
    int page = 0;
    int line = 0;  // its line on its page, from 0
    double x = 0, y = 0, right = 0, bottom = 0;
    bool leader = false;  // a leader was joined to it: its width is the two's
};
struct Printed {
    QList<Word> words;
    QList<QSizeF> pages;
    int leaders = 0;  // rows of the pages that hold a leader
};

Printed readPrinted(const QString& pdf)
{
    Printed p;
    p.pages = testing::pdfPageSizes(pdf).value_or(QList<QSizeF>{});
    static const QRegularExpression leader(u"([.\\-_=\u00B7])\\1{2,}"_s);
    QSet<std::pair<int, int>> leaderRows;  // page, and the middle of the leader's height to 4 points
    for (const testing::PdfWord& w : testing::pdfWords(pdf)) {
        QString text = w.text;
        const bool joined = text.contains(leader);
        if (joined)
            leaderRows.insert({w.page, int(std::lround((w.y + w.bottom) / 8))});
        text.remove(leader);
        if (!text.isEmpty())
            p.words.append({text, w.page, 0, w.x, w.y, w.right, w.bottom, joined});
    }
    p.leaders = int(leaderRows.size());
    // Lines: a word shares a line with the words above whose heights it mostly shares (a raised or lowered
    // word too).
    std::stable_sort(p.words.begin(), p.words.end(), [](const Word& a, const Word& b) {
        return a.page != b.page ? a.page < b.page : a.y + a.bottom < b.y + b.bottom;
    });
    double top = 0, bottom = 0;
    for (qsizetype k = 0; k < p.words.size(); ++k) {
        Word& w = p.words[k];
        const double shared = std::min(bottom, w.bottom) - std::max(top, w.y);
        if (k > 0 && w.page == p.words[k - 1].page && shared >= 0.3 * std::min(bottom - top, w.bottom - w.y)) {
            w.line = p.words[k - 1].line;
            top = std::min(top, w.y);
            bottom = std::max(bottom, w.bottom);
        } else {
            w.line = k > 0 && w.page == p.words[k - 1].page ? p.words[k - 1].line + 1 : 0;
            top = w.y;
            bottom = w.bottom;
        }
    }
    std::stable_sort(p.words.begin(), p.words.end(), [](const Word& a, const Word& b) {
        return a.page != b.page ? a.page < b.page : a.line != b.line ? a.line < b.line : a.x < b.x;
    });
    return p;
}

// The same, each file read once.
Printed printed(const QString& pdf)
{
    static QHash<QString, Printed> read;
    const auto it = read.constFind(pdf);
    return it != read.constEnd() ? *it : *read.insert(pdf, readPrinted(pdf));
}

QString wordsText(const QList<Word>& words, qsizetype from)
{
    QStringList out;
    for (qsizetype k = std::max<qsizetype>(from, 0); k < words.size() && k < from + 8; ++k)
        out << words[k].text;
    return out.join(u' ');
}

// How `ours` differs from `theirs`: the pages' sizes, the words, the lines they fall on, their places (within
// `tolerance` points) and sizes. Heights are compared as a share of the height the two files give most words
// (each embeds its font with heights of its own).
QStringList differences(const Printed& ours, const Printed& theirs, double tolerance)
{
    QStringList out;
    if (theirs.words.isEmpty())
        return {u"LibreOffice printed nothing"_s};
    if (ours.pages.size() != theirs.pages.size()) {
        out << u"%1 pages for %2"_s.arg(ours.pages.size()).arg(theirs.pages.size());
    } else {
        for (qsizetype k = 0; k < ours.pages.size(); ++k)
            if (qAbs(ours.pages[k].width() - theirs.pages[k].width()) > 2 ||
                qAbs(ours.pages[k].height() - theirs.pages[k].height()) > 2)
                out << u"page %1 is %2 x %3 for %4 x %5"_s.arg(k + 1)
                           .arg(ours.pages[k].width(), 0, 'f', 0)
                           .arg(ours.pages[k].height(), 0, 'f', 0)
                           .arg(theirs.pages[k].width(), 0, 'f', 0)
                           .arg(theirs.pages[k].height(), 0, 'f', 0);
    }
    if (ours.leaders != theirs.leaders)
        out << u"leaders on %1 lines for %2"_s.arg(ours.leaders).arg(theirs.leaders);
    for (qsizetype k = 0; k < std::max(ours.words.size(), theirs.words.size()); ++k) {
        if (k >= ours.words.size() || k >= theirs.words.size() || ours.words[k].text != theirs.words[k].text) {
            out << u"words \"%1\" for \"%2\""_s.arg(wordsText(ours.words, k), wordsText(theirs.words, k));
            return out;
        }
    }
    QList<double> ratios;
    for (qsizetype k = 0; k < ours.words.size(); ++k)
        ratios << (ours.words[k].bottom - ours.words[k].y) / std::max(theirs.words[k].bottom - theirs.words[k].y, 0.1);
    std::sort(ratios.begin(), ratios.end());
    const double usual = ratios[ratios.size() / 2];
    for (qsizetype k = 0; k < ours.words.size(); ++k) {
        const Word& o = ours.words[k];
        const Word& t = theirs.words[k];
        const QString at = u"\"%1\""_s.arg(o.text);
        if (o.page != t.page || o.line != t.line) {
            out << u"%1 on page %2 line %3 for page %4 line %5"_s.arg(at).arg(o.page).arg(o.line + 1).arg(t.page).arg(t.line + 1);
            continue;
        }
        if (qAbs(o.x - t.x) > tolerance || qAbs(o.y - t.y) > tolerance)
            out << u"%1 at (%2, %3) for (%4, %5)"_s.arg(at).arg(o.x, 0, 'f', 1).arg(o.y, 0, 'f', 1)
                       .arg(t.x, 0, 'f', 1).arg(t.y, 0, 'f', 1);
        const double w = o.right - o.x, tw = t.right - t.x, h = o.bottom - o.y, th = t.bottom - t.y;
        const bool widthsApart = !o.leader && !t.leader && qAbs(w - tw) > std::max(2.0, tw * 0.1);
        if (widthsApart || qAbs(h / std::max(th, 0.1) / usual - 1) > 0.12)
            out << u"%1 is %2 x %3 for %4 x %5"_s.arg(at).arg(w, 0, 'f', 1).arg(h / usual, 0, 'f', 1)
                       .arg(tw, 0, 'f', 1).arg(th, 0, 'f', 1);
    }
    return out;
}

bool inkApart(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) > 64 || qAbs(qGreen(a) - qGreen(b)) > 64 || qAbs(qBlue(a) - qBlue(b)) > 64;
}

// Where the pages of two PDF files drawn at 72 dots per inch differ (a point a pixel), outside the box `except`
// on page `exceptPage`: colours, lines, fills and pictures as well as text.
QStringList inkDiffers(const QString& pdf, const QString& other, int pages, int exceptPage, const QRectF& except)
{
    QStringList out;
    for (int page = 1; page <= pages; ++page) {
        const auto a = testing::pdfPage(pdf, page, 72, false), b = testing::pdfPage(other, page, 72, false);
        if (!a || !b || a->size() != b->size()) {
            out << u"page %1 could not be drawn alike"_s.arg(page);
            continue;
        }
        int differing = 0;
        QPoint first;
        for (int y = 0; y < a->height(); ++y)
            for (int x = 0; x < a->width(); ++x)
                if (inkApart(a->pixel(x, y), b->pixel(x, y)) &&
                    !(page == exceptPage && except.contains(QPointF(x + 0.5, y + 0.5))) && differing++ == 0)
                    first = QPoint(x, y);
        if (differing > 0)
            out << u"page %1 differs in %2 points, the first at (%3, %4)"_s.arg(page).arg(differing).arg(first.x()).arg(first.y());
    }
    return out;
}

constexpr double PointsPerMillimetre = 72 / 25.4;
// The word the stored letters have typed at their end.
const QString Typed = u"Aggiunta"_s;

}  // namespace

class TestRtfWords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printedAsLibreOffice_data();
    void printedAsLibreOffice();
    void storedAsRead_data() { printedAsLibreOffice_data(); }
    void storedAsRead();

private:
    QString path(const QString& folder, const QString& name, const QString& ext) const
    {
        return m_dir.filePath(folder + u"/"_s + name + ext);
    }
    testing::SofficeFolder m_dir;
};

void TestRtfWords::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(),
             "soffice is missing: scripts/setup installs libreoffice-writer-nogui");
    QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
             "pdftotext is missing: scripts/setup installs poppler-utils");
    QVERIFY(m_dir.isValid());
    for (const QString& folder : {u"lettere"_s, u"nostre"_s})
        QVERIFY(QDir().mkpath(m_dir.filePath(folder)));
    // Every letter and every letter stored after a word typed at its end, for one run of LibreOffice; each
    // letter printed by the program.
    QStringList files;
    for (const Row& row : rows()) {
        const QString name = QString::fromLatin1(row.name);
        const QString original = path(u"lettere"_s, name, u".rtf"_s);
        QFile f(original);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(letter(row.head, row.body));
        f.close();
        QTextDocument doc;
        QString error;
        QVERIFY2(richtext::loadRtfFile(original, &doc, &error), qPrintable(name + u": "_s + error));

        const QString pdf = path(u"nostre"_s, name, u".pdf"_s);
        platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        richtext::DrawRichText(richtext::LayoutRichText(&doc));
        platform::Printer::instance().EndDoc();
        platform::PrintRecording::install();

        QTextCursor c(&doc);
        c.movePosition(QTextCursor::End);
        c.insertText(u" "_s + Typed);
        const QString stored = path(u"lettere"_s, name + u"-memorizzata"_s, u".rtf"_s);
        QVERIFY2(richtext::saveRtfFile(stored, &doc, &error), qPrintable(name + u": "_s + error));
        files << original << stored;
    }
    qputenv("LC_ALL", "it_IT.UTF-8");
    QVERIFY(m_dir.convert(files, u"pdf"_s, m_dir.filePath(u"loro"_s)));
    qunsetenv("LC_ALL");
}

void TestRtfWords::printedAsLibreOffice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("printedDiffers");
    QTest::addColumn<QString>("storedDiffers");
    for (const Row& row : rows())
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromLatin1(row.printed)
                                << QString::fromLatin1(row.stored);
}

// Printed by the program, each word within 2 mm of where LibreOffice prints it.
void TestRtfWords::printedAsLibreOffice()
{
    QFETCH(QString, name);
    QFETCH(QString, printedDiffers);
    const QStringList diff = differences(printed(path(u"nostre"_s, name, u".pdf"_s)),
                                         printed(path(u"loro"_s, name, u".pdf"_s)), 2 * PointsPerMillimetre);
    if (!printedDiffers.isEmpty())
        QEXPECT_FAIL("", qPrintable(printedDiffers), Abort);
    if (!diff.isEmpty())
        qInfo("%s", qPrintable(diff.join(u"; "_s)));
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(u"; "_s)));
}

// Stored after a word typed at its end, the letter prints in LibreOffice as the original does but for that word.
void TestRtfWords::storedAsRead()
{
    QFETCH(QString, name);
    QFETCH(QString, storedDiffers);
    Printed stored = printed(path(u"loro"_s, name + u"-memorizzata"_s, u".pdf"_s));
    const auto typed = std::find_if(stored.words.begin(), stored.words.end(), [](const Word& w) { return w.text == Typed; });
    QVERIFY2(typed != stored.words.end(), "the typed word is not printed");
    const QRectF typedBox = QRectF(QPointF(typed->x, typed->y), QPointF(typed->right, typed->bottom)).adjusted(-2, -2, 2, 2);
    const int typedPage = typed->page;
    stored.words.erase(typed);
    const Printed original = printed(path(u"loro"_s, name, u".pdf"_s));
    QStringList diff = differences(stored, original, 0.5);
    if (diff.isEmpty())
        diff = inkDiffers(path(u"loro"_s, name + u"-memorizzata"_s, u".pdf"_s), path(u"loro"_s, name, u".pdf"_s),
                          int(original.pages.size()), typedPage, typedBox);
    if (!storedDiffers.isEmpty())
        QEXPECT_FAIL("", qPrintable(storedDiffers), Abort);
    if (!diff.isEmpty())
        qInfo("%s", qPrintable(diff.join(u"; "_s)));
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(u"; "_s)));
}

QTEST_MAIN(TestRtfWords)
#include "tst_rtf_words.moc"
