// The RTF reader: one pass over the bytes, a stack of group states, and the paragraphs put into the document
// as each one ends. Every loop moves forward through the input, so the work follows its length, and the
// nesting, the words and their numbers are bounded, so no input can make it crash or hang.
#include "Rtf.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QSet>
#include <QUrl>
#ifndef BRIVOLA_RTF_PUBLIC_QT
#include <QtGui/private/qtextdocument_p.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "RtfFields.h"
#include "RtfShared.h"
#include "platform/Cp1252.h"

namespace richtext {
namespace {

using namespace detail;

// Groups nested deeper than this are read past without being looked at.
constexpr int kMaxDepth = 256;
// A control word has at most 32 letters and its number at most 10 digits; what goes beyond is read past.
constexpr int kMaxWordLength = 32;
constexpr int kMaxParamDigits = 10;
// Font names are cut to this length.
constexpr int kMaxFontName = 256;

enum class Dest : std::uint8_t {
    Text,               // the document's text
    Skip,               // read past: everything up to the group's end is ignored
    FontTable,
    ColorTable,
    ListTable,
    ListOverrideTable,
    Pn,                 // the paragraph numbering of the old lists: {\*\pn ...}
    Pict,               // a picture: {\pict ...}, its words and its data in hexadecimal
    NestProps,          // the properties of a nested table row, {\*\nesttableprops ...}: only its \nestrow
    Shape,              // a shape, {\shp ...}: its place, its size, its picture or its text
    ShapeName,          // {\sn ...} in a shape: the name of a property
    ShapeValue,         // {\sv ...} in a shape: its value
};

// What becomes of a group the reader does not turn into text, once it ends.
enum class Keep : std::uint8_t {
    None,
    Text,        // kept at its place in the text and written back there
    Document,    // kept with the document and written back before its text (a style sheet, the file's information)
    Furniture,   // a page header or footer
    Dropped,     // what the writer writes anew (list labels) or a copy of what is read elsewhere
    FontTable,   // the font, colour and list tables: kept as read, so that kept groups written back keep their meaning
    ColourTable,
    ListTable,
    OverrideTable,
    Shape,       // the shape's group, its value and its text
    ShapeValue,
    ShapeText,
    Field,       // a field: its result is text whose runs keep the field; one with no result is kept as read
};

enum class ListKind : std::uint8_t { None, Bullet, Number };

// A paragraph's frame (\absw, \posx ...): consecutive paragraphs with the same one are one frame.
struct FramePlace {
    int width = 0, height = 0;  // twips; a negative height is exact, a positive one the least
    int x = 0, y = 0;           // twips from the page's corner when onPageX/onPageY, else from the column or paragraph
    bool onPageX = false, onPageY = false;
    bool framed = false;

    bool operator==(const FramePlace&) const = default;
};

// A paragraph's border on one side as the file gives it: width, space to the text (twips), line style (its
// index in borderStyles(), 0 for none said) and colour (the index in the file's colour table).
struct ParaBorder {
    bool on = false;
    std::uint8_t style = 0;
    int width = 0;
    int space = 0;
    int colour = 0;

    bool operator==(const ParaBorder&) const = default;
};

// Top, left, bottom, right (\brdrt, \brdrl, \brdrb, \brdrr), and the shading: \cbpat and \shading, -1 when
// not said.
struct ParaBorders {
    std::array<ParaBorder, 4> side{};
    int pattern = -1;
    int shading = -1;

    bool operator==(const ParaBorders&) const = default;
    bool any() const
    {
        return pattern >= 0 || shading >= 0 ||
               std::any_of(side.begin(), side.end(), [](const ParaBorder& b) { return b.on; });
    }
};

struct TabStop {
    int position = 0;  // twips
    std::uint8_t kind = TabLeft;
    std::uint8_t leader = LeaderNone;

    bool operator==(const TabStop&) const = default;
};

struct ParaState {
    int left = 0;   // twips
    int right = 0;
    int first = 0;
    int ls = 0;     // \ls list, 0 for none
    int level = 0;  // \ilvl, 0 to 8
    int pnStart = 1;
    ListKind pn = ListKind::None;
    std::vector<TabStop> tabs;  // the tab stops so far
    std::uint8_t tabKind = TabLeft, tabLeader = LeaderNone;  // of the next one
    Qt::Alignment align = Qt::AlignLeft;
    bool inTable = false;    // \intbl
    bool pageBefore = false; // \pagebb
    FramePlace frame;
    ParaBorders borders;     // \brdrt ... \cbpat, \shading

    bool operator==(const ParaState&) const = default;
};

// What a paragraph's format is made of, in the document's units.
struct BlockKey {
    double left = 0, right = 0, first = 0;
    int align = 0;
    bool pageBreak = false;
    int layout = 0;  // the paragraph's borders and shading and the section it starts, by number (0 for none)
    int tabs = 0;  // the reader's number of the paragraph's tab stops, 0 for none

    bool operator==(const BlockKey&) const = default;
};

size_t qHash(const BlockKey& k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.left, k.right, k.first, k.align, k.pageBreak, k.layout, k.tabs);
}

struct GroupState {
    RunFormat chr;
    ParaState para;
    Dest dest = Dest::Text;
    std::uint8_t uc = 1;    // fallback characters after \uN
    bool starred = false;   // \* seen, and no control word yet
    bool fresh = false;     // nothing but \* read in the group yet: a destination word here names the whole group
    Keep keep = Keep::None;
    const char* start = nullptr;    // the group's opening brace
    const char* content = nullptr;  // after the destination word of a kept group
    int field = 0;                  // of a field's group: its number
    bool super = false;             // \super: a footnote's mark is kept raised
};

enum class Kw : std::uint8_t {
    // structure
    Deff, Uc, U, Bin,
    FontTable, ColorTable, ListTable, ListOverrideTable, Pn, SkipDest, TextDest, Pict, NestTableProps,
    // pictures
    PngBlip, JpegBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
    // tables
    Red, Green, Blue, List, ListLevel, LevelNfc, ListId, Ls, Ilvl,
    PnLvlBlt, PnLvlBody, PnLvlCont, PnLvl, PnStart,
    // characters
    Plain, F, Fs, B, I, Ul, UlNone, Strike, Cf,
    // paragraphs
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi,
    Par, Line, Tab, Cell, Row, NestCell, NestRow, Page, PageBb, TitlePg,
    // table rows
    Intbl, Trowd, Trleft, Trgaph, Cellx, ClBrdrT, ClBrdrL, ClBrdrB, ClBrdrR, OtherBorder, BrdrW, BrdrCf, BrdrNone,
    BrdrLine, ClPadT, ClPadL, ClPadB, ClPadR, ClVmgf, ClVmrg, ClMgf, ClMrg, ClCbPat, ClCfPat, ClShdng,
    // paragraph frames
    Absw, Absh, Posx, Posy, Phpg, Pvpg, FrameOther,
    // shapes
    Shp, ShpInst, Sn, Sv, ShpTxt, ShpRslt, ShpLeft, ShpTop, ShpRight, ShpBottom, ShpBxPage, ShpByPage,
    Char,  // a word that stands for a character
    Layout,  // a word of the page, a section or a paragraph's borders: its LayoutWord in the KwInfo's ch
    // fields, tab stops, footnotes
    Field, FldInst, FldRslt, Tx, Tb, TabKindWord, TabLeaderWord, Chftn, Super, NoSuper,
};

// The words of the page, of a section and of a paragraph's borders and shading (Kw::Layout).
enum LayoutWord : std::uint16_t {
    LwBrdrT = 1, LwBrdrL, LwBrdrB, LwBrdrR, LwBox, LwBrsp, LwCbpat, LwShading, LwSectd, LwSect,
    LwPage,     // a word of the document's page: kept and written back before the text
    LwSection,  // a word of a section's layout: kept with the section's first paragraph
};

const std::vector<std::pair<const char*, int>>& layoutWords()
{
    static const std::vector<std::pair<const char*, int>> words = [] {
        std::vector<std::pair<const char*, int>> w = {
            {"brdrt", LwBrdrT}, {"brdrl", LwBrdrL}, {"brdrb", LwBrdrB}, {"brdrr", LwBrdrR}, {"box", LwBox},
            {"brsp", LwBrsp}, {"cbpat", LwCbpat}, {"shading", LwShading}, {"sectd", LwSectd}, {"sect", LwSect}};
        for (const char* name : {"paperw", "paperh", "margl", "margr", "margt", "margb", "gutter", "landscape",
                                 "margmirror", "facingp"})
            w.emplace_back(name, LwPage);
        for (const char* name : {"cols", "colsx", "colno", "colsr", "colw", "linebetcol", "sbknone", "sbkcol",
                                 "sbkpage", "sbkeven", "sbkodd", "pgwsxn", "pghsxn", "marglsxn", "margrsxn",
                                 "margtsxn", "margbsxn", "guttersxn", "lndscpsxn", "headery", "footery",
                                 "pgnstarts", "pgnrestart", "pgncont", "pgndec", "vertalt", "vertalc", "vertalb",
                                 "vertalj", "endnhere", "ltrsect", "rtlsect"})
            w.emplace_back(name, LwSection);
        return w;
    }();
    return words;
}

// The line styles of a border, as the file names them; a border keeps its style by its place here plus one.
constexpr const char* kBorderStyles[] = {"brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair",
                                         "brdrdashsm", "brdrdashd", "brdrdashdd", "brdrinset", "brdroutset",
                                         "brdrtriple", "brdrwavy", "brdrengrave", "brdremboss", "brdrframe"};

struct KwInfo {
    Kw kw;
    char16_t ch = 0;
    Keep keep = Keep::Text;  // for a group read past
};

// The control words this reader knows, in a small open-addressing table: a word is looked up for every
// control word of the input, so the lookup is a hash of its letters and a probe or two.
class KeywordTable {
public:
    void emplace(std::string_view name, KwInfo info)
    {
        size_t i = hash(name);
        while (!m_slots[i].name.empty())
            i = (i + 1) % kSlots;
        m_slots[i] = Slot{name, info};
    }
    const KwInfo* find(std::string_view word) const
    {
        for (size_t i = hash(word);; i = (i + 1) % kSlots) {
            const Slot& s = m_slots[i];
            if (s.name.empty())
                return nullptr;
            if (s.name == word)
                return &s.info;
        }
    }

private:
    static constexpr size_t kSlots = 512;  // more than twice the words, so probes stay short
    struct Slot {
        std::string_view name;
        KwInfo info{};
    };
    static size_t hash(std::string_view w)
    {
        std::uint32_t h = 2166136261u;
        for (const char c : w)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h % kSlots;
    }
    std::array<Slot, kSlots> m_slots{};
};

const KeywordTable& keywords()
{
    static const KeywordTable table = [] {
        KeywordTable t;
        const std::pair<const char*, Kw> plain[] = {
            {"deff", Kw::Deff}, {"uc", Kw::Uc}, {"u", Kw::U}, {"bin", Kw::Bin},
            {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable}, {"listtable", Kw::ListTable},
            {"listoverridetable", Kw::ListOverrideTable}, {"pn", Kw::Pn}, {"field", Kw::Field},
            {"fldinst", Kw::FldInst}, {"fldrslt", Kw::FldRslt}, {"tx", Kw::Tx}, {"tb", Kw::Tb},
            {"chftn", Kw::Chftn}, {"super", Kw::Super}, {"sub", Kw::NoSuper}, {"nosupersub", Kw::NoSuper},
            // The picture of a shape: the same as a picture outside one. The fallback for readers that know no
            // shapes ({\nonshppict}) is a copy of it, read past.
            {"shppict", Kw::TextDest}, {"pict", Kw::Pict}, {"nesttableprops", Kw::NestTableProps},
            {"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip}, {"picw", Kw::PicW}, {"pich", Kw::PicH},
            {"picwgoal", Kw::PicWGoal}, {"pichgoal", Kw::PicHGoal}, {"picscalex", Kw::PicScaleX},
            {"picscaley", Kw::PicScaleY},
            {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue}, {"list", Kw::List},
            {"listlevel", Kw::ListLevel}, {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc},
            {"listid", Kw::ListId}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
            {"pnlvlblt", Kw::PnLvlBlt}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlcont", Kw::PnLvlCont},
            {"pnlvl", Kw::PnLvl}, {"pnstart", Kw::PnStart},
            {"plain", Kw::Plain}, {"f", Kw::F}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I},
            {"ulnone", Kw::UlNone}, {"strike", Kw::Strike}, {"striked", Kw::Strike}, {"cf", Kw::Cf},
            {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr}, {"qj", Kw::Qj},
            {"qd", Kw::Qj}, {"li", Kw::Li}, {"ri", Kw::Ri}, {"fi", Kw::Fi},
            {"par", Kw::Par}, {"page", Kw::Page}, {"pagebb", Kw::PageBb}, {"row", Kw::Row},
            {"nestrow", Kw::NestRow}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Cell},
            {"nestcell", Kw::NestCell}, {"titlepg", Kw::TitlePg},
            {"intbl", Kw::Intbl}, {"trowd", Kw::Trowd}, {"trleft", Kw::Trleft}, {"trgaph", Kw::Trgaph},
            {"cellx", Kw::Cellx}, {"clbrdrt", Kw::ClBrdrT}, {"clbrdrl", Kw::ClBrdrL}, {"clbrdrb", Kw::ClBrdrB},
            {"clbrdrr", Kw::ClBrdrR}, {"trbrdrt", Kw::OtherBorder}, {"trbrdrl", Kw::OtherBorder},
            {"trbrdrb", Kw::OtherBorder}, {"trbrdrr", Kw::OtherBorder}, {"trbrdrh", Kw::OtherBorder},
            {"trbrdrv", Kw::OtherBorder},
            {"brdrw", Kw::BrdrW}, {"brdrcf", Kw::BrdrCf}, {"brdrnone", Kw::BrdrNone}, {"brdrnil", Kw::BrdrNone},
            {"clpadl", Kw::ClPadL}, {"clpadt", Kw::ClPadT}, {"clpadb", Kw::ClPadB}, {"clpadr", Kw::ClPadR},
            {"clvmgf", Kw::ClVmgf}, {"clvmrg", Kw::ClVmrg}, {"clmgf", Kw::ClMgf}, {"clmrg", Kw::ClMrg},
            {"clcbpat", Kw::ClCbPat}, {"clcfpat", Kw::ClCfPat}, {"clshdng", Kw::ClShdng},
            {"shp", Kw::Shp}, {"shpinst", Kw::ShpInst}, {"sn", Kw::Sn}, {"sv", Kw::Sv}, {"shptxt", Kw::ShpTxt},
            {"shprslt", Kw::ShpRslt}, {"shpleft", Kw::ShpLeft}, {"shptop", Kw::ShpTop},
            {"shpright", Kw::ShpRight}, {"shpbottom", Kw::ShpBottom}, {"shpbxpage", Kw::ShpBxPage},
            {"shpbypage", Kw::ShpByPage},
            {"absw", Kw::Absw}, {"absh", Kw::Absh}, {"posx", Kw::Posx}, {"posy", Kw::Posy}, {"phpg", Kw::Phpg},
            {"pvpg", Kw::Pvpg},
        };
        for (const auto& [name, kw] : plain)
            t.emplace(name, KwInfo{kw});
        // A tab stop's kind and leader, for the \tx or \tb that follows.
        for (const auto& [name, kind] : {std::pair{"tql", TabLeft}, {"tqr", TabRight}, {"tqc", TabCentre},
                                         {"tqdec", TabDecimal}})
            t.emplace(name, KwInfo{Kw::TabKindWord, char16_t(kind)});
        for (const auto& [name, leader] : {std::pair{"tldot", LeaderDot}, {"tlhyph", LeaderHyphen},
                                           {"tlul", LeaderUnderline}, {"tlth", LeaderThick}, {"tleq", LeaderEqual},
                                           {"tlmdot", LeaderMiddleDot}})
            t.emplace(name, KwInfo{Kw::TabLeaderWord, char16_t(leader)});
        // Every kind of underline is an underline.
        for (const char* name : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                                 "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                                 "ululdbwave", "ulw", "ulwave"})
            t.emplace(name, KwInfo{Kw::Ul});
        // The other words of a paragraph's frame: they make it a frame, placed by default.
        for (const char* name : {"phmrg", "phcol", "pvmrg", "pvpara", "posxc", "posxi", "posxo", "posxr", "posxl",
                                 "posyt", "posyil", "posyb", "posyc", "posyin", "posyout", "dxfrtext", "dfrmtxtx",
                                 "dfrmtxty", "nowrap", "overlay", "absnoovrlp", "frmtxlrtb"})
            t.emplace(name, KwInfo{Kw::FrameOther});
        // Every kind of border line is a line.
        for (const char* name : kBorderStyles)
            t.emplace(name, KwInfo{Kw::BrdrLine});
        // Groups whose content is not text, written with or without \*: kept at their place in the text and
        // written back there.
        for (const char* name :
             {"object", "footnote", "xe", "tc", "txe", "rxe", "objdata", "objclass", "objname",
              "annotation", "atnid", "atnauthor", "atnref", "atntime", "atndate", "datafield", "formfield", "do",
              "bkmkstart", "bkmkend", "upr", "pntxta", "pntxtb", "leveltext", "levelnumbers", "listname",
              "author", "operator", "title", "subject", "keywords", "comment", "doccomm", "company"})
            t.emplace(name, KwInfo{Kw::SkipDest, 0, Keep::Text});
        // Groups that belong to the document as a whole: kept and written back before its text.
        for (const char* name :
             {"stylesheet", "info", "filetbl", "revtbl", "rsidtbl", "template", "generator", "userprops",
              "docvar", "private", "fchars", "lchars", "themedata", "colorschememapping", "latentstyles",
              "datastore", "xmlnstbl", "listpicture", "pgdsctbl", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
              "aftnsepc", "aftncn", "defchp", "defpap", "mmathPr", "pgptbl", "protusertbl", "wgrffmtfilter", "pnseclvl",
              "pgdscno"})
            t.emplace(name, KwInfo{Kw::SkipDest, 0, Keep::Document});
        for (const char* name : {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf"})
            t.emplace(name, KwInfo{Kw::SkipDest, 0, Keep::Furniture});
        // What is read in another form: the labels of list paragraphs (the writer writes its own), a
        // picture's copy for readers that know no shapes, the copy of a nested table's rows for readers that
        // know no nested tables.
        for (const char* name : {"pntext", "listtext", "nonshppict", "nonesttables"})
            t.emplace(name, KwInfo{Kw::SkipDest, 0, Keep::Dropped});
        const std::pair<const char*, char16_t> chars[] = {
            {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
            {"bullet", 0x2022}, {"endash", 0x2013}, {"emdash", 0x2014}, {"emspace", 0x2003},
            {"enspace", 0x2002},
        };
        for (const auto& [name, ch] : chars)
            t.emplace(name, KwInfo{Kw::Char, ch});
        for (const auto& [name, id] : layoutWords())
            t.emplace(name, KwInfo{Kw::Layout, char16_t(id)});
        return t;
    }();
    return table;
}

ListKind kindOfNfc(int nfc)
{
    if (nfc == 23)
        return ListKind::Bullet;
    if (nfc == 255)
        return ListKind::None;
    return ListKind::Number;
}

int clampTwips(int v) { return std::clamp(v, -kMaxTwips, kMaxTwips); }

// The size of a picture on the page in twips: the size the file asks for (\picwgoal), else its own pixels
// at 96 to the inch, by the scale the file gives in per cent; at least a twip, at most the longest length.
int pictureTwips(int goal, int scale, int pixels)
{
    const double base = goal > 0 ? double(goal) : double(pixels) * kTwipsPerPixel;
    const double t = std::round(base * (scale > 0 ? scale : 100) / 100.0);
    return int(std::clamp(t, 1.0, double(kMaxTwips)));
}

// A picture of PNG or JPEG bytes; null when they do not make one. The picture's pixels are bounded by the
// length of its data (no real picture packs more than a few hundred pixels in a byte), so that a short file
// cannot ask for a huge picture.
QImage decodePicture(const QByteArray& data, PictureKind kind)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind == PicturePng ? "png" : "jpeg");
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.width() <= 0 || size.height() <= 0 || pixels > qint64(1024) * data.size() + (qint64(1) << 22))
        return {};
    return reader.read();
}

// What a byte of a picture's data is: a hexadecimal digit's value, -2 for a blank, -1 for anything else.
// The end of a span of plain text from `p`: the first brace, backslash or line end, or `end`. `ascii` tells
// whether every byte before it is printable ASCII (0x20 to 0x7f). Sixteen bytes at a time where the processor
// allows: most of a document is such spans.
const char* plainSpanEnd(const char* p, const char* end, bool& ascii)
{
    bool printable = true;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), belowSpace = _mm_set1_epi8(0x1f);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, open)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, close),
                                                        _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        // As signed bytes, printable ASCII is above 0x1f and every byte from 0x80 up below 0.
        const unsigned other = ~unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, belowSpace))) & 0xffffu;
        const unsigned stop = unsigned(_mm_movemask_epi8(stops));
        if (stop != 0) {
            const unsigned before = (1u << unsigned(__builtin_ctz(stop))) - 1u;
            ascii = printable && (other & before) == 0;
            return p + __builtin_ctz(stop);
        }
        printable = printable && other == 0;
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            break;
        printable = printable && c - 0x20u < 0x60u;
    }
    ascii = printable;
    return p;
}

const std::array<std::int8_t, 256>& hexDigits()
{
    static const std::array<std::int8_t, 256> table = [] {
        std::array<std::int8_t, 256> t;
        t.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            t[size_t(c)] = std::int8_t(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            t[size_t(c)] = std::int8_t(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            t[size_t(c)] = std::int8_t(c - 'A' + 10);
        t[size_t(' ')] = -2;
        t[size_t('\t')] = -2;
        return t;
    }();
    return table;
}

// A table's column count is brought into this range: no word processor makes wider tables.
constexpr int kMaxColumns = 63;
// Text frames inside text frames are read to this depth; deeper ones are kept as read.
constexpr int kMaxFrameNesting = 2;
// The names and values of a shape's properties that the reader looks at are short; longer ones are cut.
constexpr qsizetype kMaxShapeWord = 64;

// A cell border as the row's definition gives it: its width in twips (0 for none), its colour and its line
// word (its place in kBorderStyles plus one; 0 where none was given).
struct CellBorder {
    int width = 0;
    int colour = 0;
    std::uint8_t style = 0;
};

// A cell as the row's definition gives it: its right edge, its borders (top, left, bottom, right), its
// padding in twips (-1: none given), whether it goes on a merge of cells above it (\clvmrg) or of the cells
// before it (\clmrg), and its shading (colour numbers, -1 for none given;
// hundredths of a per cent).
struct CellDef {
    int right = 0;
    std::array<CellBorder, 4> borders{};
    std::array<int, 4> padding{-1, -1, -1, -1};
    bool merged = false;
    bool mergeNext = false;
    int background = -1;
    int pattern = -1;
    int shading = 0;
};

// Where a cell of the row being read goes in the table: its first column, how many it spans, and whether it
// goes on the cell before it (\clmrg).
struct RowCell {
    int column = 0;
    int span = 1;
    bool continues = false;
};

// A cell's format as a row's definition makes it from the format its mark has: that format's number in the
// document, and the borders and padding of the definition.
struct CellKey {
    int was = -1;
    std::array<int, 4> widths{}, colours{}, padding{};
    std::array<std::uint8_t, 4> styles{};
    int background = -1, pattern = -1, shading = 0;
    bool mergeWords = false;
    std::vector<int> rights;

    bool operator==(const CellKey&) const = default;
};

[[maybe_unused]] size_t qHash(const CellKey& k, size_t seed = 0) noexcept
{
    seed = qHashMulti(seed, k.was, k.background, k.pattern, k.shading, k.mergeWords);
    for (const int r : k.rights)
        seed = qHashMulti(seed, r);
    for (size_t i = 0; i < 4; ++i)
        seed = qHashMulti(seed, k.widths[i], k.colours[i], k.padding[i], k.styles[i]);
    return seed;
}

class Reader {
public:
    Reader(const char* begin, const char* end, QTextDocument* document)
        : m_p(begin), m_end(end), m_doc(document), m_cursor(document), m_pictures(&m_ownPictures),
          m_coloursNamed(&m_ownColoursNamed)
    {
    }
    // A reader of a text frame's content, which is put at the cursor (inside the frame), with the tables of
    // the file it is part of.
    Reader(const char* begin, const char* end, const QTextCursor& cursor, const Reader& file)
        : m_p(begin), m_end(end), m_doc(file.m_doc), m_cursor(cursor), m_deff(file.m_deff), m_fields(file.m_fields),
          m_pictures(file.m_pictures), m_coloursNamed(file.m_coloursNamed), m_nesting(file.m_nesting + 1), m_fonts(file.m_fonts), m_colours(file.m_colours),
          m_lists(file.m_lists), m_overrides(file.m_overrides), m_formats(file.m_formats)
    {
        m_st.chr.font = m_deff;  // the frame's text starts as after \plain
        m_fontTableSeen = m_colourTableSeen = m_deffSeen = m_listTableSeen = m_overrideTableSeen = true;
    }

    void run();
    // After run(): whether the file's groups were whole (see RtfIntegrity).
    RtfIntegrity integrity() const { return m_integrity; }

private:
    bool strayClose();
    // The page's, a section's and a paragraph's borders' words; true when the word was taken.
    bool layoutWord(Kw kw, int id, std::string_view word, bool hasParam, int param);
    int layoutNumber(const ParaState& para);
    void applyLayout(QTextBlockFormat& format, int number) const;
    QVariant colourValue(int index) const;
    int colourNumber(int param);
    // --- input
    void openGroup();
    bool closeGroup();  // false when the document's own group has ended
    void controlSequence();
    void controlWord(std::string_view word, bool hasParam, int param);
    void textSpan();
    void textByte(unsigned char byte);
    void textChar(char16_t c);
    Dest dest() const { return m_overflow > 0 ? Dest::Skip : m_st.dest; }

    // --- tables
    void commitFont();
    void commitColour();

    // --- pictures
    void pictureData(const char* from, const char* to);
    void endPicture(const char* end, int closingBraces);
    void insertObject(const QTextCharFormat& format);

    // --- kept groups, shapes, tables
    void keepGroup(Keep keep);
    void keptGroupEnds(const GroupState& group);
    void insertKeptGroup(const QByteArray& group);
    void endShape(const QByteArray& group);
    QByteArray ownDocument(const char* from, const char* to) const;
    void startCellBorder(int side);
    void enterCell();
    bool startsAbove(const QTextTableCell& cell, int row, int column) const;
    void endCell();
    void endRow();
    void mergeDown(const QTextTableCell& above, int column);
    void leaveTable();
    struct KnownCell;
    KnownCell cellFormat(const CellKey& key, const QTextCharFormat& stored) const;
    void startRow();
    int edgeColumn(int twips) const;
    void splitColumn(int edge);
    void startTableRtf();
    void keepTableRtf(QTextTable* table);
    void enterParaFrame(const FramePlace& place);
    void leaveParaFrame();
    void afterFrame(QTextFrame* frame);
    void markStructural();
    void flushPendingMarks();
    void keepDocumentProperties();

    // --- output
    void startRunIfNeeded();
    void endParagraph();
    void finish();
    const QTextCharFormat& charFormat(const RunFormat& c);
    int formatIndex(const RunFormat& c);
    ListKind listKindOf(const ParaState& p) const;
    QTextList* listFor(const ParaState& p, ListKind kind, int level);

    const char* m_p;
    const char* m_end;
    QTextDocument* m_doc;
    QTextCursor m_cursor;

    std::vector<GroupState> m_stack;
    GroupState m_st;
    int m_overflow = 0;  // groups opened beyond kMaxDepth and not yet closed
    int m_ucSkip = 0;    // fallback characters still to skip
    int m_deff = 0;
    const char* m_wordStart = nullptr;  // the backslash of the control word being read

    // The picture being read: from its \pict word to the end of its group.
    struct Picture {
        const char* start = nullptr;
        size_t depth = 0;  // the groups around the picture's own
        PictureKind kind = PictureNone;
        bool bin = false;      // its data comes as \bin bytes
        bool damaged = false;  // something other than hexadecimal digits in its data
        bool half = false;     // a digit read whose pair has not come yet
        std::uint8_t high = 0;
        QByteArray data;
        int goalWidth = 0, goalHeight = 0;  // twips
        int scaleX = 100, scaleY = 100;     // per cent
    };
    Picture m_pict;
    bool m_inPicture = false;
    // The fields read (shared with frames' readers). A field's result is text whose runs name one of two formats
    // for its start (RunFormat::field): fields of one start side by side take turns, so that they stay apart,
    // and all the others share their formats.
    struct Fields {
        struct Record {
            int format = 0;      // its result's, 0 while none
            qint64 put = 0;      // putSoFar() where the field began
            bool acted = false;  // its own group (a damaged one's) or a paragraph end in it did something
        };
        std::vector<Record> records;                    // by the field's number less one
        std::vector<QByteArray> starts;                 // by the format's number less one: the group up to its result
        QHash<QByteArray, std::array<int, 3>> byStart;  // the turn, then the two formats' numbers
    };
    Fields m_ownFields;
    Fields* m_fields = &m_ownFields;
    void fieldActs()
    {
        if (m_st.field > 0)
            m_fields->records[size_t(m_st.field - 1)].acted = true;
    }
    int fieldFormat(const QByteArray& start)
    {
        std::array<int, 3>& e = m_fields->byStart[start];
        const size_t k = size_t(1 + e[0]);
        e[0] ^= 1;
        if (e[k] == 0) {
            m_fields->starts.push_back(start);
            e[k] = int(m_fields->starts.size());
        }
        return e[k];
    }
    // How much the document and the paragraph being read hold: it grows with whatever is put in.
    qint64 putSoFar() const { return m_doc->characterCount() + qint64(m_text.size()); }
    // The paragraphs' tab stops, by their number in BlockKey less one.
    QHash<QByteArray, int> m_tabNumbers;
    std::vector<std::vector<TabStop>> m_tabLists;
    int tabsNumber(const std::vector<TabStop>& tabs);
    bool m_pictureOfShape = false;  // the picture being read is a shape's: it goes to m_shape
    int m_ownPictures = 0;
    int* m_pictures;     // pictures put into the document, for their names (shared with frames' readers)
    QSet<int> m_ownColoursNamed;
    QSet<int>* m_coloursNamed;  // colour numbers named past the colour table's end so far (shared likewise)
    int m_nesting = 0;   // 0 for the document, 1 for a text frame's content, ...
    RtfIntegrity m_integrity = RtfIntegrity::Whole;
    // Borders, sections and the page.
    int m_paraSide = -1;        // the paragraph border the words \brdrw ... describe: 0 to 3, 4 for \box
    QByteArray m_pageWords;     // the document's page words, as read
    QByteArray m_sectWords;     // the words of the section being read
    bool m_sectPending = false; // a section starts with the next paragraph
    bool m_sectBreak = false;   // ... after \sect
    struct LayoutKey {
        ParaBorders borders;
        int section = 0;
        bool operator==(const LayoutKey&) const = default;
    };
    struct LayoutKeyHash {
        size_t operator()(const LayoutKey& k) const noexcept
        {
            size_t seed = qHashMulti(0, k.section, k.borders.pattern, k.borders.shading);
            for (const ParaBorder& b : k.borders.side)
                seed = qHashMulti(seed, b.on, b.style, b.width, b.space, b.colour);
            return seed;
        }
    };
    std::unordered_map<LayoutKey, int, LayoutKeyHash> m_layoutNumbers;
    std::vector<std::pair<LayoutKey, QByteArray>> m_layouts;  // by number - 1: the key and the section's words
    const char* m_contentAfter = nullptr;  // where a stray brace's scan last found more of the file

    // The shape being read.
    struct Shape {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool pageX = false, pageY = false;
        int posrelh = -1, posrelv = -1;
        QByteArray name, value;
        const char* textFrom = nullptr;
        const char* textTo = nullptr;
        bool hasPicture = false;
        QTextImageFormat picture;
    };
    Shape m_shape;
    bool m_inShape = false;

    // What the document keeps from the file.
    QByteArray m_fontTable, m_colourTable, m_listTable, m_overrideTable, m_docGroups;
    bool m_fontTableSeen = false, m_colourTableSeen = false, m_deffSeen = false;
    bool m_listTableSeen = false, m_overrideTableSeen = false;
    bool m_textStarted = false;  // a paragraph or text read: tables after it are read past
    int m_highestLs = 0;  // the highest \\ls of the file
    QVariantList m_furniture;
    QSet<QString> m_furnitureKinds;
    bool m_titlePage = false;

    // Tables: the row definition being read, the table being filled, and where in it.
    std::vector<CellDef> m_rowDefs;
    CellDef m_cellDef;
    int m_borderSide = -1;  // the cell border the \brdr words describe, -1 for another border
    int m_rowLeft = 0;
    int m_rowGap = 0;
    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_cell = 0;
    bool m_inCell = false;
    int m_cellColumn = 0;  // the column of the cell the cursor went into last
    bool m_widthsSet = false;
    // The table's column edges (twips, the first its left edge) from all its rows read so far, while the
    // table's columns are those edges' (a row of more cells than columns can be made breaks it).
    std::vector<int> m_edges;
    bool m_edgesValid = false;
    // Every row's cells from the table's left edge to its right one, each between two of its edges, with a
    // definition for each cell: the writer can then give each row its own cells back.
    bool m_tableRegular = true;
    bool m_edgesChanged = false;
    std::vector<RowCell> m_rowCells;  // where each cell of the row being read goes
    QVariantList m_rowLefts;
    // The table's rows as read: from the \trowd before its first cell to the end of its last \row, while its
    // groups are whole in it (`m_tableDepth`: the groups around its start).
    const char* m_tableStart = nullptr;
    const char* m_tableEnd = nullptr;
    size_t m_tableDepth = 0;
    bool m_tableLeftGroup = false;
    int m_tableLast = -1;  // the table's last position at the end of its last row
    const char* m_headGroup = nullptr;  // the last group taken to be written back before the text
    FormatDigests m_formatDigests;  // for tableDigest
    QByteArray m_tableEntry;  // the words that set the paragraph and character formats in force at its start
    bool m_pageBreak = false;  // a \page read: the next paragraph starts a page
    QTextFrame* m_paraFrame = nullptr;  // the frame of the paragraphs with a frame's place being read
    FramePlace m_paraFramePlace;

    QHash<int, QString> m_fonts;
    int m_fontNumber = -1;
    QString m_fontName;

    struct Colour {
        int r = 0, g = 0, b = 0;
        bool set = false;
    };
    QList<Colour> m_colours;  // shared with the readers of text frames, as the other tables
    Colour m_colour;

    QHash<int, std::array<std::uint8_t, kMaxListLevel>> m_lists;  // \listid -> \levelnfc of each level
    std::array<std::uint8_t, kMaxListLevel> m_listNfc{};
    int m_listLevel = -1;
    QHash<int, int> m_overrides;  // \ls -> \listid
    int m_overrideList = 0;

    ParaState m_pn;  // what the {\*\pn ...} group being read says

    // The paragraph being read: its text and where each run of one format begins.
    std::u16string m_text;
    bool m_chrChanged = true;  // the character formats may differ from those of the last run
    struct Run {
        qsizetype start;
        RunFormat chr;
        int object = -1;  // a picture: its format in m_objects
    };
    std::vector<Run> m_runs;
    std::vector<QTextCharFormat> m_objects;
    bool m_freshBlock = true;  // the cursor's paragraph is empty and not yet used: the next paragraph takes it

    struct KnownFormat {
        QTextCharFormat format;
        int index = -1;  // where the document keeps it, once looked up
    };
    QHash<RunFormat, KnownFormat> m_formats;
    KnownFormat& knownFormat(const RunFormat& c);
    struct KnownBlock {
        QTextBlockFormat format;
        int index;  // where the document keeps it
    };
    QHash<BlockKey, KnownBlock> m_blockFormats;
    struct KnownCell {
        QTextCharFormat format;  // as the cell's mark keeps it, its object's number and spans included
        bool same;               // the definition changes nothing of the mark's format
        int index = -1;          // the document's number of the format, once put there (of a kind's: the first)
    };
    QHash<CellKey, KnownCell> m_cellFormats;
#ifndef BRIVOLA_RTF_PUBLIC_QT
    // The cells of two tables differ in their table's object number alone: the format a definition makes is
    // made once for each kind of mark (its format with another table's number, `m_markKinds`), and given
    // each table's number. `was` of these keys is the kind's number.
    QHash<CellKey, KnownCell> m_cellFormatsByKind;
    std::vector<std::pair<QTextFormat, int>> m_markKinds;  // the first mark of each kind met (and its number)
    QHash<int, int> m_markKindOf;          // the document's number of a mark's format -> its kind, -1: none
    int markKind(int formatIndex);
    // The first format a merge of cells made of one that differs from `before` in its table's number alone,
    // with the span: (that format's first number, span) -> the merge's.
    QHash<std::pair<int, int>, int> m_mergedFormats;
    void mergedFormat(int before, int after, int span);
    void setMarkFormat(int mark, const RunFormat& c);
    struct KnownMark {
        QTextCharFormat format;
        int index;
    };
    QHash<std::pair<int, int>, KnownMark> m_markFormats;  // (format, object) -> the mark's format
    // The marks of the row's cells whose first paragraph gave them a format not yet put there: the row's end
    // gives them their own at once (their position, and the format they would have had).
    struct PendingMark {
        int row, column;  // the cell's, whose mark is found there when its format is put
        int index;
        QTextCharFormat format;
    };
    std::vector<PendingMark> m_pendingMarks;
    const KnownCell& knownCell(const CellKey& key);
#endif
    // The lists met, as guarded pointers: a merge of table cells may leave one with no paragraph, which the
    // document then deletes.
    QHash<qint64, QPointer<QTextList>> m_lsLists;                      // (\ls, level) -> its list
    std::array<QPointer<QTextList>, kMaxListLevel + 1> m_openPn{};    // the old lists still running, by level
    std::array<QPointer<QTextList>, kMaxListLevel + 1> m_lastNumbered{};
};

void Reader::run()
{
    // One edit for the whole document: the document's users hear of it once, at the end.
    if (m_nesting == 0)
        m_cursor.beginEditBlock();
    // The caller has checked for "{\rtf": the first brace opens the document's own group.
    ++m_p;
    const char* stop = m_end;
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '{') {
            ++m_p;
            openGroup();
        } else if (c == '}') {
            ++m_p;
            if (!closeGroup()) {
                if (strayClose())
                    continue;
                stop = m_p - 1;
                break;
            }
        } else if (c == '\\') {
            ++m_p;
            controlSequence();
        } else if (c == '\r' || c == '\n') {
            ++m_p;
        } else {
            textSpan();
        }
    }
    if (m_inPicture) {
        // A picture that the file's end cuts off: kept as far as it goes, with the groups it opened closed.
        const qsizetype open = qsizetype(m_stack.size()) + m_overflow - qsizetype(m_pict.depth);
        endPicture(stop, int(std::max<qsizetype>(open, 0)) + 1);
    }
    // A file that ends before its document's group does was cut short.
    if (m_nesting == 0 && stop == m_end && m_integrity == RtfIntegrity::Whole)
        m_integrity = RtfIntegrity::Incomplete;
    finish();
    if (m_nesting == 0) {
        keepDocumentProperties();
        m_cursor.endEditBlock();
    }
}

// A brace that closes the document's group with more of the file after it (anything but blanks, NULs and
// braces) is a stray one: the file is damaged, and what follows is read as part of the document (unless it is
// another document).
bool Reader::strayClose()
{
    if (m_nesting > 0)
        return false;
    if (m_contentAfter < m_p) {
        m_contentAfter = m_p;
        while (m_contentAfter < m_end && (*m_contentAfter == ' ' || *m_contentAfter == '\r' || *m_contentAfter == '\n' ||
                                          *m_contentAfter == '\t' || *m_contentAfter == '\0' || *m_contentAfter == '}'))
            ++m_contentAfter;
    }
    if (m_contentAfter >= m_end)
        return false;
    m_integrity = RtfIntegrity::Damaged;
    // Another document after this one's end (files joined together) is not read into it.
    if (QByteArrayView(m_contentAfter, m_end - m_contentAfter).startsWith("{\\rtf"))
        return false;
    if (m_inPicture) {
        // A picture the document's own group holds ends with it, as at the file's end.
        const qsizetype open = qsizetype(m_stack.size()) + m_overflow - qsizetype(m_pict.depth);
        endPicture(m_p - 1, int(std::max<qsizetype>(open, 0)) + 1);
    }
    return true;
}

void Reader::openGroup()
{
    m_ucSkip = 0;
    m_chrChanged = true;
    if (m_overflow > 0 || int(m_stack.size()) >= kMaxDepth) {
        ++m_overflow;
        return;
    }
    m_st.fresh = false;  // a destination word after this group names the group around it no more
    if (m_st.dest == Dest::ListOverrideTable)
        m_overrideList = 0;  // each entry of the table names its own list: one that names none has none
    m_stack.push_back(m_st);
    m_st.starred = false;
    m_st.fresh = true;
    m_st.keep = Keep::None;
    m_st.start = m_p - 1;
    m_st.content = nullptr;
    if (m_st.dest == Dest::Pict)
        m_st.dest = Dest::Skip;  // the groups inside a picture say things about it, never its data
}

bool Reader::closeGroup()
{
    m_ucSkip = 0;
    m_chrChanged = true;
    if (m_overflow > 0) {
        --m_overflow;
        return true;
    }
    if (m_stack.empty())
        return false;
    if (m_tableStart && m_stack.size() <= m_tableDepth)
        m_tableLeftGroup = true;  // a row that ends after this would not end the groups the table began in
    const bool pictureEnds = m_inPicture && m_stack.size() == m_pict.depth;
    const GroupState inner = m_st;
    GroupState outer = m_stack.back();
    m_stack.pop_back();
    if (m_st.dest == Dest::FontTable)
        commitFont();
    if (m_st.dest == Dest::Pn && outer.dest != Dest::Pn) {
        // What the numbering group said belongs to the paragraph around it.
        outer.para.pn = m_pn.pn;
        outer.para.pnStart = m_pn.pnStart;
    }
    m_st = outer;
    if (pictureEnds)
        endPicture(m_p, 0);
    if (inner.keep != Keep::None)
        keptGroupEnds(inner);
    return true;
}

void Reader::controlSequence()
{
    if (m_p >= m_end)
        return;
    const char c = *m_p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        const char* wordStart = m_p;
        m_wordStart = m_p - 1;
        while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
            ++m_p;
        const std::string_view word(wordStart, size_t(std::min<qsizetype>(m_p - wordStart, kMaxWordLength + 1)));
        bool negative = false;
        if (m_p + 1 < m_end && *m_p == '-' && m_p[1] >= '0' && m_p[1] <= '9') {
            negative = true;
            ++m_p;
        }
        bool hasParam = false;
        std::int64_t value = 0;
        int digits = 0;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            if (digits < kMaxParamDigits)
                value = value * 10 + (*m_p - '0');
            ++digits;
            ++m_p;
            hasParam = true;
        }
        if (negative)
            value = -value;
        value = std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        if (word.size() > size_t(kMaxWordLength)) {
            // Longer than any control word: read past.
            if (m_ucSkip > 0)
                --m_ucSkip;
            m_st.starred = false;
            return;
        }
        controlWord(word, hasParam, int(value));
        return;
    }

    ++m_p;
    switch (c) {
    case '\'': {
        int byte = 0;
        int n = 0;
        while (n < 2 && m_p < m_end) {
            const char h = *m_p;
            int v;
            if (h >= '0' && h <= '9')
                v = h - '0';
            else if (h >= 'a' && h <= 'f')
                v = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                v = h - 'A' + 10;
            else
                break;
            byte = byte * 16 + v;
            ++n;
            ++m_p;
        }
        if (n == 2)
            textByte(static_cast<unsigned char>(byte));
        else if (m_ucSkip > 0)
            --m_ucSkip;
        return;
    }
    case '*':
        m_st.starred = true;
        return;
    case '\\':
    case '{':
    case '}':
        textChar(char16_t(c));
        return;
    case '~':
        textChar(0x00A0);
        return;
    case '-':
        textChar(0x00AD);
        return;
    case '_':
        textChar(0x2011);
        return;
    case '\r':
    case '\n':
        controlWord("par", false, 0);
        return;
    case '\t':
        controlWord("tab", false, 0);
        return;
    default:
        if (m_ucSkip > 0)
            --m_ucSkip;
        return;
    }
}

void Reader::controlWord(std::string_view word, bool hasParam, int param)
{
    const KwInfo* found = keywords().find(word);
    const bool starred = m_st.starred;
    const bool fresh = m_st.fresh;
    m_st.starred = false;
    m_st.fresh = false;
    // A group read past; one that is the text's is kept at its place.
    const auto skipGroup = [&](Dest in, Keep keep) {
        m_st.dest = Dest::Skip;
        if (in == Dest::Text && fresh && m_ucSkip == 0)
            keepGroup(keep);
    };
    if (!found) {
        if (starred)
            skipGroup(dest(), Keep::Text);  // a destination this reader does not know
        else if (m_ucSkip > 0)
            --m_ucSkip;
        return;
    }
    const Kw kw = found->kw;
    if (m_st.keep == Keep::Field && kw != Kw::Field)
        fieldActs();
    if (kw == Kw::Bin) {
        // Raw bytes follow: read past them, whatever the group.
        const qsizetype n = hasParam && param > 0 ? std::min<qsizetype>(param, m_end - m_p) : 0;
        m_p += n;
        if (m_inPicture)  // in the picture's own group or one inside it
            m_pict.bin = true;
        if (m_ucSkip > 0)
            --m_ucSkip;
        return;
    }
    if (kw == Kw::Ls && hasParam)
        m_highestLs = std::max(m_highestLs, param);  // in groups kept as read too: the writer's lists come after
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    const Dest d = dest();
    if (d == Dest::Skip)
        return;
    if (d == Dest::Text && layoutWord(kw, found->ch, word, hasParam, param))
        return;

    // Destinations.
    switch (kw) {
    case Kw::FontTable:
        // One font table, before the text: the fonts of all the text are those of the first, and so are those
        // of the groups kept as read once written back with it. So for the other tables.
        if (m_fontTableSeen || m_textStarted) {
            m_st.dest = Dest::Skip;
            return;
        }
        m_fontTableSeen = true;
        m_formats.clear();  // formats made before it (for a group kept at its place) knew none of its fonts
        if (d == Dest::Text && fresh)
            keepGroup(Keep::FontTable);
        m_st.dest = Dest::FontTable;
        m_fontNumber = -1;
        m_fontName.clear();
        return;
    case Kw::ColorTable:
        if (m_colourTableSeen || m_textStarted) {
            m_st.dest = Dest::Skip;
            return;
        }
        m_colourTableSeen = true;
        m_formats.clear();  // so for its colours
        if (d == Dest::Text && fresh)
            keepGroup(Keep::ColourTable);
        m_st.dest = Dest::ColorTable;
        m_colour = Colour{};
        return;
    case Kw::ListTable:
    case Kw::ListOverrideTable: {
        // Counted where a file has them, outside any group; one inside another table (in a damaged file) is
        // read as it comes, and kept with the table around it. One whose word does not open its group (in a
        // damaged file) could not be written back as read, while the groups kept as read name its lists: it is
        // read past, as the writer's file will be.
        bool& seen = kw == Kw::ListTable ? m_listTableSeen : m_overrideTableSeen;
        if (d == Dest::Text && (seen || m_textStarted || !fresh)) {
            m_st.dest = Dest::Skip;
            return;
        }
        if (d == Dest::Text)
            seen = true;
        // Kept as read too: the groups kept as read name lists by their numbers.
        if (d == Dest::Text && fresh)
            keepGroup(kw == Kw::ListTable ? Keep::ListTable : Keep::OverrideTable);
        m_st.dest = kw == Kw::ListTable ? Dest::ListTable : Dest::ListOverrideTable;
        return;
    }
    case Kw::Pn:
        if (d == Dest::Text) {
            m_st.dest = Dest::Pn;
            m_pn = ParaState{};
            m_pn.pn = ListKind::Number;
        } else {
            m_st.dest = Dest::Skip;
        }
        return;
    case Kw::SkipDest:
        skipGroup(d, found->keep);
        return;
    case Kw::Shp:
        if (d == Dest::Text && fresh && !m_inShape) {
            m_st.dest = Dest::Shape;
            m_st.keep = Keep::Shape;
            m_shape = Shape{};
            m_inShape = true;
        } else {
            skipGroup(d, Keep::Text);
        }
        return;
    case Kw::ShpInst:
        if (d != Dest::Shape)
            skipGroup(d, Keep::Text);
        return;
    case Kw::Sn:
    case Kw::Sv:
        if (d == Dest::Shape) {
            m_st.dest = kw == Kw::Sn ? Dest::ShapeName : Dest::ShapeValue;
            (kw == Kw::Sn ? m_shape.name : m_shape.value).clear();
            if (kw == Kw::Sv)
                m_st.keep = Keep::ShapeValue;
        } else {
            skipGroup(d, Keep::Text);
        }
        return;
    case Kw::ShpTxt:
    case Kw::ShpRslt:
        // The words name a group of their own; one in the middle of a group (a damaged shape) names nothing.
        if (!fresh)
            return;
        if (d == Dest::Shape) {
            m_st.dest = Dest::Skip;
            if (kw == Kw::ShpTxt)
                keepGroup(Keep::ShapeText);
        } else {
            skipGroup(d, Keep::Text);
        }
        return;
    case Kw::TextDest:
        return;  // a field's result is text, as around it
    case Kw::Field:
        if (d == Dest::Text && fresh) {
            m_st.keep = Keep::Field;
            m_st.content = m_p;
            m_fields->records.push_back(Fields::Record{0, putSoFar()});
            m_st.field = int(m_fields->records.size());
        }
        return;
    case Kw::FldInst:
        // The instruction of a field is kept with the field's result; one outside a field at its place.
        if (d == Dest::Text && fresh && !m_stack.empty() && m_stack.back().keep == Keep::Field)
            m_st.dest = Dest::Skip;
        else
            skipGroup(d, Keep::Text);
        return;
    case Kw::FldRslt:
        // The result is text, as around it, whose runs keep the field: all of its group up to here.
        if (d == Dest::Text && fresh && !m_stack.empty() && m_stack.back().keep == Keep::Field &&
            m_stack.back().field > 0) {
            const GroupState& field = m_stack.back();
            Fields::Record& record = m_fields->records[size_t(field.field - 1)];
            // Only a field whose group put nothing in the document before its result (a damaged one may):
            // else what it put would be written twice.
            if (record.format == 0 && record.put == putSoFar() && !record.acted) {
                record.format = fieldFormat(QByteArray(field.start, m_st.start - field.start));
                m_st.chr.field = record.format;
                m_chrChanged = true;
            }
        }
        return;
    case Kw::Pict:
        if (d == Dest::Text ||
            (d == Dest::ShapeValue && m_shape.name == "pib" && !m_shape.hasPicture && !m_inPicture)) {
            m_pictureOfShape = d == Dest::ShapeValue;
            m_st.dest = Dest::Pict;
            m_pict = Picture{};
            m_pict.start = m_wordStart;
            m_pict.depth = m_stack.size();
            m_inPicture = true;
        } else if (d != Dest::Pict) {
            m_st.dest = Dest::Skip;
        }
        return;
    case Kw::NestTableProps:
        m_st.dest = d == Dest::Text ? Dest::NestProps : Dest::Skip;
        return;
    default:
        break;
    }
    if (starred) {
        skipGroup(d, Keep::Text);  // a word this reader knows, but not as a destination
        return;
    }
    if (kw == Kw::Uc) {
        m_st.uc = std::uint8_t(std::clamp(param, 0, 255));
        return;
    }
    if (kw == Kw::U) {
        // A Unicode character as a signed 16-bit number, followed by its fallback for older readers.
        const int v = param < 0 ? param + 65536 : param;
        if (v >= 0 && v <= 0xFFFF)
            textChar(char16_t(v));
        m_ucSkip = m_st.uc;
        return;
    }

    const int on = !hasParam || param != 0;
    switch (d) {
    case Dest::FontTable:
        if (kw == Kw::F) {
            commitFont();
            m_fontNumber = param;
        }
        return;
    case Dest::ColorTable:
        if (kw == Kw::Red || kw == Kw::Green || kw == Kw::Blue) {
            const int v = std::clamp(param, 0, 255);
            (kw == Kw::Red ? m_colour.r : kw == Kw::Green ? m_colour.g : m_colour.b) = v;
            m_colour.set = true;
        }
        return;
    case Dest::ListTable:
        if (kw == Kw::List) {
            m_listNfc.fill(0);
            m_listLevel = -1;
        } else if (kw == Kw::ListLevel) {
            ++m_listLevel;
        } else if (kw == Kw::LevelNfc) {
            if (m_listLevel >= 0 && m_listLevel < kMaxListLevel)
                m_listNfc[size_t(m_listLevel)] = std::uint8_t(std::clamp(param, 0, 255));
        } else if (kw == Kw::ListId) {
            m_lists.insert(param, m_listNfc);
        }
        return;
    case Dest::ListOverrideTable:
        if (kw == Kw::ListId)
            m_overrideList = param;
        else if (kw == Kw::Ls)
            m_overrides.insert(param, m_overrideList);
        return;
    case Dest::Pn:
        switch (kw) {
        case Kw::PnLvlBlt:
            m_pn.pn = ListKind::Bullet;
            break;
        case Kw::PnLvlBody:
        case Kw::PnLvl:
            m_pn.pn = ListKind::Number;
            break;
        case Kw::PnLvlCont:
            m_pn.pn = ListKind::None;
            break;
        case Kw::PnStart:
            m_pn.pnStart = std::max(param, 0);
            break;
        default:
            break;
        }
        return;
    case Dest::Pict:
        switch (kw) {
        case Kw::PngBlip:
            m_pict.kind = PicturePng;
            break;
        case Kw::JpegBlip:
            m_pict.kind = PictureJpeg;
            break;
        case Kw::PicWGoal:
        case Kw::PicHGoal:
            (kw == Kw::PicWGoal ? m_pict.goalWidth : m_pict.goalHeight) = std::clamp(param, 0, kMaxTwips);
            break;
        case Kw::PicScaleX:
        case Kw::PicScaleY:
            (kw == Kw::PicScaleX ? m_pict.scaleX : m_pict.scaleY) = std::clamp(param, 0, 10000);
            break;
        default:
            break;  // \picw and \pich: the picture's own pixels tell them
        }
        return;
    case Dest::NestProps:
        // A nested table's row ends here; the rest describes the row.
        if (kw == Kw::NestRow)
            endParagraph();
        return;
    case Dest::Shape:
        switch (kw) {
        case Kw::ShpLeft:
            m_shape.left = clampTwips(param);
            break;
        case Kw::ShpTop:
            m_shape.top = clampTwips(param);
            break;
        case Kw::ShpRight:
            m_shape.right = clampTwips(param);
            break;
        case Kw::ShpBottom:
            m_shape.bottom = clampTwips(param);
            break;
        case Kw::ShpBxPage:
            m_shape.pageX = true;
            break;
        case Kw::ShpByPage:
            m_shape.pageY = true;
            break;
        default:
            break;
        }
        return;
    case Dest::ShapeName:
    case Dest::ShapeValue:
        return;
    case Dest::Text:
        break;
    case Dest::Skip:
        return;
    }

    RunFormat& chr = m_st.chr;
    ParaState& para = m_st.para;
    m_chrChanged = true;
    switch (kw) {
    case Kw::Deff:
        // The file's default font is given once, at its start; a later \deff (in a damaged file) would give
        // the text before and after it two meanings, and so would one after text (written back at the start).
        if (!m_deffSeen && !m_textStarted) {
            m_deffSeen = true;
            m_deff = param;
            chr.font = param;
        }
        break;
    case Kw::Plain:
        chr = RunFormat{};
        chr.font = m_deff;
        m_st.super = false;
        break;
    case Kw::Super:
    case Kw::NoSuper:
        m_st.super = kw == Kw::Super && on;
        break;
    case Kw::F:
        chr.font = param;
        break;
    case Kw::Fs:
        chr.halfPoints = param <= 0 ? kDefaultHalfPoints : std::clamp(param, kMinHalfPoints, kMaxHalfPoints);
        break;
    case Kw::B:
        chr.bold = on;
        break;
    case Kw::I:
        chr.italic = on;
        break;
    case Kw::Ul:
        chr.underline = on;
        break;
    case Kw::UlNone:
        chr.underline = false;
        break;
    case Kw::Strike:
        chr.strike = on;
        break;
    case Kw::Cf:
        chr.colour = colourNumber(param);
        break;
    case Kw::Pard:
        para = ParaState{};
        break;
    case Kw::Ql:
        para.align = Qt::AlignLeft;
        break;
    case Kw::Qc:
        para.align = Qt::AlignHCenter;
        break;
    case Kw::Qr:
        para.align = Qt::AlignRight;
        break;
    case Kw::Qj:
        para.align = Qt::AlignJustify;
        break;
    case Kw::Li:
        para.left = clampTwips(param);
        break;
    case Kw::Ri:
        para.right = clampTwips(param);
        break;
    case Kw::Fi:
        para.first = clampTwips(param);
        break;
    case Kw::Ls:
        para.ls = std::max(param, 0);
        break;
    case Kw::Ilvl:
        para.level = std::clamp(param, 0, kMaxListLevel - 1);
        break;
    case Kw::Par:
    case Kw::NestRow:
        endParagraph();
        break;
    case Kw::Page:
        // A page break: the paragraph ends, and the next one starts a page.
        if (!m_text.empty())
            endParagraph();
        m_pageBreak = true;
        break;
    case Kw::PageBb:
        para.pageBefore = on;
        break;
    case Kw::TitlePg:
        m_titlePage = true;
        break;
    case Kw::Line:
        textChar(0x2028);
        break;
    case Kw::Tab:
    case Kw::NestCell:
        textChar(u'\t');
        break;
    case Kw::Intbl:
        para.inTable = on;
        break;
    case Kw::Cell:
        endCell();
        break;
    case Kw::Row:
        endRow();
        break;
    case Kw::Trowd:
        if (!m_table && !m_inCell)
            startTableRtf();
        m_rowDefs.clear();
        m_cellDef = CellDef{};
        m_borderSide = -1;
        m_rowLeft = 0;
        m_rowGap = 0;
        break;
    case Kw::Trleft:
        m_rowLeft = clampTwips(param);
        break;
    case Kw::Trgaph:
        m_rowGap = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::Cellx:
        m_cellDef.right = clampTwips(param);
        if (m_rowDefs.size() < size_t(kMaxColumns))
            m_rowDefs.push_back(m_cellDef);
        m_cellDef = CellDef{};
        m_borderSide = -1;
        break;
    case Kw::ClBrdrT:
    case Kw::ClBrdrL:
    case Kw::ClBrdrB:
    case Kw::ClBrdrR:
        m_borderSide = int(kw) - int(Kw::ClBrdrT);
        m_cellDef.borders[size_t(m_borderSide)] = CellBorder{kDefaultBorderTwips, 0, 0};
        break;
    case Kw::BrdrLine:
        if (m_borderSide >= 0)
            for (size_t i = 0; i < std::size(kBorderStyles); ++i)
                if (word == kBorderStyles[i])
                    m_cellDef.borders[size_t(m_borderSide)].style = std::uint8_t(i + 1);
        break;
    case Kw::OtherBorder:
        m_borderSide = -1;
        break;
    case Kw::BrdrW:
        if (m_borderSide >= 0)
            m_cellDef.borders[size_t(m_borderSide)].width = std::clamp(param, 0, 1440);
        break;
    case Kw::BrdrCf:
        if (m_borderSide >= 0)
            m_cellDef.borders[size_t(m_borderSide)].colour = colourNumber(param);
        break;
    case Kw::BrdrNone:
        if (m_borderSide >= 0)
            m_cellDef.borders[size_t(m_borderSide)].width = 0;
        break;
    case Kw::ClPadT:
    case Kw::ClPadL:
    case Kw::ClPadB:
    case Kw::ClPadR:
        m_cellDef.padding[size_t(int(kw) - int(Kw::ClPadT))] = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::ClVmrg:
        m_cellDef.merged = true;
        break;
    case Kw::ClMgf:
        break;  // the first of merged cells: the \clmrg cells after it say so
    case Kw::ClMrg:
        m_cellDef.mergeNext = true;
        break;
    case Kw::ClCbPat:
        m_cellDef.background = colourNumber(std::clamp(param, 0, 32767));
        break;
    case Kw::ClCfPat:
        m_cellDef.pattern = colourNumber(std::clamp(param, 0, 32767));
        break;
    case Kw::ClShdng:
        m_cellDef.shading = std::clamp(param, 0, 10000);
        break;
    case Kw::Absw:
        para.frame.width = std::clamp(param, 0, kMaxTwips);
        para.frame.framed = true;
        break;
    case Kw::Absh:
        para.frame.height = clampTwips(param);
        para.frame.framed = true;
        break;
    case Kw::Posx:
    case Kw::Posy:
        (kw == Kw::Posx ? para.frame.x : para.frame.y) = clampTwips(param);
        para.frame.framed = true;
        break;
    case Kw::Phpg:
    case Kw::Pvpg:
        (kw == Kw::Phpg ? para.frame.onPageX : para.frame.onPageY) = true;
        para.frame.framed = true;
        break;
    case Kw::FrameOther:
        para.frame.framed = true;
        break;
    case Kw::Char:
        textChar(found->ch);
        break;
    case Kw::TabKindWord:
        para.tabKind = std::uint8_t(found->ch);
        break;
    case Kw::TabLeaderWord:
        para.tabLeader = std::uint8_t(found->ch);
        break;
    case Kw::Tx:
    case Kw::Tb:
        if (para.tabs.size() < size_t(kMaxTabStops))
            para.tabs.push_back(TabStop{std::clamp(param, 0, kMaxTwips),
                                        kw == Kw::Tb ? std::uint8_t(TabBar) : para.tabKind, para.tabLeader});
        para.tabKind = TabLeft;
        para.tabLeader = LeaderNone;
        break;
    case Kw::Chftn: {
        // The footnote's number, where the file puts it: kept, so that it is written back there.
        QTextCharFormat f = charFormat(m_st.chr);
        f.setObjectType(kKeptGroupObject);
        f.setProperty(kKeptGroup, QByteArray(m_st.super ? "{\\super\\chftn}" : "{\\chftn}"));
        f.setProperty(kFootnoteMark, true);
        insertObject(f);
        break;
    }
    default:
        break;
    }
}

void Reader::textSpan()
{
    // Plain bytes up to the next brace, backslash or line end.
    const char* const start = m_p;
    bool spanAscii = false;
    const char* const p = plainSpanEnd(m_p, m_end, spanAscii);
    m_p = p;
    const char* s = start;
    while (m_ucSkip > 0 && s < m_p) {
        ++s;
        --m_ucSkip;
    }
    const Dest d = dest();
    if (d == Dest::Text && s < p && m_st.keep == Keep::Field)
        fieldActs();
    if (d == Dest::Text) {
        static const std::array<char16_t, 256> decoded = [] {
            std::array<char16_t, 256> t{};
            for (int b = 0; b < 256; ++b) {
                const char16_t c = cp1252::toUnicode(static_cast<unsigned char>(b)).unicode();
                t[size_t(b)] = isDroppedChar(c) ? 0 : c;  // 0: dropped
            }
            return t;
        }();
        if (s < p) {
            startRunIfNeeded();
            const size_t old = m_text.size();
            m_text.resize(old + size_t(p - s));
            char16_t* out = m_text.data() + old;
            // Printable ASCII (most of a text) is widened as it is; the rest goes through the code page.
            bool ascii = spanAscii;
            if (s != start) {  // fallback characters skipped: the rest is looked at anew
                ascii = true;
                for (const char* q = s; q < p; ++q)
                    ascii &= static_cast<unsigned char>(*q) - 0x20u < 0x60u;
            }
            if (ascii) {
                for (const char* q = s; q < p; ++q)
                    *out++ = char16_t(static_cast<unsigned char>(*q));
            } else {
                for (; s < p; ++s) {
                    const char16_t c = decoded[static_cast<unsigned char>(*s)];
                    *out = c;
                    out += c != 0;
                }
            }
            m_text.resize(size_t(out - m_text.data()));
        }
    } else if (d == Dest::FontTable || d == Dest::ColorTable) {
        for (; s < m_p; ++s)
            textByte(static_cast<unsigned char>(*s));
    } else if (d == Dest::Pict) {
        pictureData(s, m_p);
    } else if (d == Dest::ShapeName || d == Dest::ShapeValue) {
        QByteArray& to = d == Dest::ShapeName ? m_shape.name : m_shape.value;
        to.append(s, std::min<qsizetype>(m_p - s, std::max<qsizetype>(kMaxShapeWord - to.size(), 0)));
    }
    if (start < m_p)
        m_st.fresh = false;
}

void Reader::pictureData(const char* from, const char* to)
{
    const auto& digits = hexDigits();
    Picture& p = m_pict;
    for (const char* s = from; s < to; ++s) {
        const int v = digits[static_cast<unsigned char>(*s)];
        if (v < 0) {
            p.damaged = p.damaged || v == -1;
            continue;
        }
        if (p.half)
            p.data.append(char((p.high << 4) | v));
        else
            p.high = std::uint8_t(v);
        p.half = !p.half;
    }
}

void Reader::endPicture(const char* end, int closingBraces)
{
    m_inPicture = false;
    Picture& p = m_pict;
    QImage image;
    if (p.kind != PictureNone && !p.bin && !p.damaged && !p.half && !p.data.isEmpty())
        image = decodePicture(p.data, p.kind);
    const bool ofShape = m_pictureOfShape;
    m_pictureOfShape = false;
    if (!image.isNull()) {
        QTextImageFormat f;
        f.merge(charFormat(m_st.chr));
        const QString name = QStringLiteral("%1:%2").arg(QLatin1String(kPictureScheme)).arg(++*m_pictures);
        f.setName(name);
        f.setWidth(pictureTwips(p.goalWidth, p.scaleX, image.width()) / kTwipsPerPixel);
        f.setHeight(pictureTwips(p.goalHeight, p.scaleY, image.height()) / kTwipsPerPixel);
        f.setProperty(kPictureBytes, p.data);
        f.setProperty(kPictureKind, int(p.kind));
        f.setProperty(kPicturePixelWidth, image.width());
        f.setProperty(kPicturePixelHeight, image.height());
        m_doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        if (ofShape) {
            m_shape.picture = f;
            m_shape.hasPicture = true;
        } else {
            insertObject(f);
        }
    } else if (!ofShape && !(p.bin && closingBraces > 0)) {
        // Kept as the file has it. A group the file's end cut off is closed; one whose \bin bytes it cut off
        // would swallow what follows it once written, and is left out.
        QByteArray group("{");
        qsizetype length = end - p.start;
        if (closingBraces > 0) {
            qsizetype slashes = 0;
            while (slashes < length && p.start[length - 1 - slashes] == '\\')
                ++slashes;
            length -= slashes % 2;  // a backslash alone would take the brace after it as text
        }
        group.append(p.start, length);
        group.append(QByteArray(closingBraces, '}'));
        QTextCharFormat f = charFormat(m_st.chr);
        f.setObjectType(kKeptGroupObject);
        f.setProperty(kKeptGroup, group);
        insertObject(f);
    }
    p = Picture{};
}

void Reader::insertObject(const QTextCharFormat& format)
{
    m_objects.push_back(format);
    m_runs.push_back(Run{qsizetype(m_text.size()), m_st.chr, int(m_objects.size()) - 1});
    m_text.push_back(char16_t(QChar::ObjectReplacementCharacter));
    m_chrChanged = true;  // the text after it is a run of its own
}

void Reader::textByte(unsigned char byte)
{
    textChar(cp1252::toUnicode(byte).unicode());
}

void Reader::textChar(char16_t c)
{
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    m_st.fresh = false;
    switch (dest()) {
    case Dest::Text:
        if (m_st.keep == Keep::Field)
            fieldActs();
        if (!isDroppedChar(c)) {
            startRunIfNeeded();
            m_text.push_back(c);
        }
        break;
    case Dest::FontTable:
        if (c == u';')
            commitFont();
        else if (m_fontName.size() < kMaxFontName && !isDroppedChar(c) && c != u'\t')
            m_fontName.append(QChar(c));
        break;
    case Dest::ColorTable:
        if (c == u';')
            commitColour();
        break;
    case Dest::Pict:
        m_pict.damaged = true;  // a picture's data is hexadecimal digits alone
        break;
    default:
        break;
    }
}

void Reader::commitFont()
{
    const QString name = m_fontName.trimmed();
    if (m_fontNumber >= 0 && !name.isEmpty())
        m_fonts.insert(m_fontNumber, name);
    m_fontName.clear();
}

void Reader::commitColour()
{
    m_colours.push_back(m_colour);
    m_colour = Colour{};
}

void Reader::startRunIfNeeded()
{
    m_textStarted = true;
    if (!m_chrChanged && !m_runs.empty())
        return;
    m_chrChanged = false;
    if (m_runs.empty() || m_runs.back().object >= 0 || !(m_runs.back().chr == m_st.chr)) {
        if (!m_runs.empty() && m_runs.back().start == qsizetype(m_text.size()))
            m_runs.back().chr = m_st.chr;  // an empty run: take the new format in its place
        else
            m_runs.push_back(Run{qsizetype(m_text.size()), m_st.chr});
    }
}

const QTextCharFormat& Reader::charFormat(const RunFormat& c) { return knownFormat(c).format; }

#ifndef BRIVOLA_RTF_PUBLIC_QT
int Reader::formatIndex(const RunFormat& c)
{
    KnownFormat& known = knownFormat(c);
    if (known.index < 0)
        known.index = QTextDocumentPrivate::get(m_doc)->formatCollection()->indexForFormat(known.format);
    return known.index;
}
#endif

Reader::KnownFormat& Reader::knownFormat(const RunFormat& c)
{
    auto it = m_formats.find(c);
    if (it != m_formats.end())
        return *it;
    QTextCharFormat f;
    const auto font = m_fonts.constFind(c.font);
    if (font != m_fonts.constEnd())
        f.setFontFamilies(QStringList(*font));
    f.setFontPointSize(c.halfPoints / 2.0);
    // What the document's own font already gives is left unsaid: a format of few properties is found again in
    // the document's table of formats at a fraction of the cost, and reads and prints the same.
    const QFont& base = m_doc->defaultFont();
    if (c.bold != (base.weight() >= QFont::DemiBold))
        f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    if (c.italic != base.italic())
        f.setFontItalic(c.italic);
    if (c.underline != base.underline())
        f.setFontUnderline(c.underline);
    if (c.strike != base.strikeOut())
        f.setFontStrikeOut(c.strike);
    // Entry 0 is the automatic colour, unless the table gives it a value (as old writers do).
    if (c.colour >= 0 && c.colour < m_colours.size() && m_colours[c.colour].set) {
        const Colour& k = m_colours[c.colour];
        f.setForeground(QColor(k.r, k.g, k.b));
    }
    if (c.field > 0 && size_t(c.field) <= m_fields->starts.size()) {
        // The text of a field's result: the field kept with it; a hyperlink's is a link.
        f.setProperty(kFieldStart, m_fields->starts[size_t(c.field - 1)]);
        f.setProperty(kFieldNumber, c.field);
        const QString href = hyperlinkTarget(fieldInstruction(f));
        if (!href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(href);
        }
    }
    return *m_formats.insert(c, KnownFormat{f});
}

ListKind Reader::listKindOf(const ParaState& p) const
{
    if (p.ls > 0) {
        const auto over = m_overrides.constFind(p.ls);
        if (over == m_overrides.constEnd())
            return ListKind::Bullet;  // a list whose table is missing: its items keep a mark
        const auto list = m_lists.constFind(*over);
        if (list == m_lists.constEnd())
            return ListKind::Bullet;
        return kindOfNfc((*list)[size_t(p.level)]);
    }
    return p.pn;
}

QTextList* Reader::listFor(const ParaState& p, ListKind kind, int level)
{
    QTextListFormat format;
    format.setStyle(kind == ListKind::Bullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
    format.setIndent(level);

    if (p.ls > 0) {
        // The paragraphs of one \ls list and level make one list, however far apart.
        m_openPn.fill(nullptr);
        const qint64 key = qint64(p.ls) * kMaxListLevel + p.level;
        const auto it = m_lsLists.constFind(key);
        if (it != m_lsLists.constEnd() && *it && (*it)->format().style() == format.style()) {
            (*it)->add(m_cursor.block());
            return *it;
        }
        // The list knows its number and kind in the file's table, so that it is written back as that list.
        format.setProperty(kListNumber, listNumberProperty(p.ls, kind == ListKind::Bullet));
        QTextList* list = m_cursor.createList(format);
        m_lsLists.insert(key, list);
        return list;
    }

    // Old lists: one list for each run of paragraphs of one kind and level. A numbered run whose \pnstart
    // goes on from the last numbered list of its level goes on in that list.
    for (int l = level + 1; l <= kMaxListLevel; ++l)
        m_openPn[size_t(l)] = nullptr;
    QPointer<QTextList>& open = m_openPn[size_t(level)];
    if (open && open->format().style() == format.style()) {
        open->add(m_cursor.block());
        return open;
    }
    QPointer<QTextList>& last = m_lastNumbered[size_t(level)];
    if (kind == ListKind::Number && last && p.pnStart > 1 && last->count() == p.pnStart - 1) {
        last->add(m_cursor.block());
        open = last;
        return last;
    }
    open = m_cursor.createList(format);
    if (kind == ListKind::Number)
        last = open;
    return open;
}

void Reader::endParagraph()
{
    m_textStarted = true;
    fieldActs();  // a field that ends a paragraph is never kept whole as well
    if (m_st.para.inTable) {
        if (m_paraFrame && !m_table)
            leaveParaFrame();
        enterCell();
    } else {
        if (m_table)
            leaveTable();
        m_tableStart = nullptr;  // a row definition before text outside a table starts no table
        const FramePlace& place = m_st.para.frame;
        if (m_paraFrame && !(place.framed && place == m_paraFramePlace))
            leaveParaFrame();
        if (place.framed && !m_paraFrame)
            enterParaFrame(place);
    }
    const ParaState& para = m_st.para;
    const ListKind kind = listKindOf(para);
    const int level = para.level + 1;
    // The writer writes an old list (\pn) as a list of its own, which the paragraphs outside the table that go
    // on in it name: a table that holds one is written from the document, that its rows name that list too.
    if (kind != ListKind::None && para.ls <= 0 && para.inTable)
        m_tableStart = nullptr;

    double left = para.left / kTwipsPerPixel;
    double first = para.first / kTwipsPerPixel;
    if (kind != ListKind::None) {
        left -= level * m_doc->indentWidth();
        first = (para.first + kListHangTwips) / kTwipsPerPixel;
    }
    BlockKey key{left, para.right / kTwipsPerPixel, first, int(para.align), m_pageBreak || para.pageBefore};
    key.layout = layoutNumber(para);
    key.tabs = para.tabs.empty() ? 0 : tabsNumber(para.tabs);
    m_pageBreak = false;
    // Each kind of paragraph and each run's format is looked up in the document's table of formats once, and
    // the paragraphs and runs go into the document by that number: no copy of a format for each of them.
    // (Without Qt's private headers, through QTextCursor, which looks each format up again.)
#ifndef BRIVOLA_RTF_PUBLIC_QT
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
#endif
    auto known = m_blockFormats.constFind(key);
    if (known == m_blockFormats.constEnd()) {
        // Margins and indent of 0 are left unsaid; the alignment is always said, so that a paragraph read from
        // the file is never taken for one the reader left before a table (which has no property).
        QTextBlockFormat made;
        made.setAlignment(para.align);
        if (key.left != 0)
            made.setLeftMargin(key.left);
        if (key.right != 0)
            made.setRightMargin(key.right);
        if (key.first != 0)
            made.setTextIndent(key.first);
        if (key.pageBreak)
            made.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (key.layout > 0)
            applyLayout(made, key.layout);
        if (key.tabs > 0) {
            // The stops as read, and those the document knows as its tab positions.
            QVariantList stops;
            QList<QTextOption::Tab> positions;
            for (const TabStop& t : m_tabLists[size_t(key.tabs - 1)]) {
                stops << t.position << int(t.kind) << int(t.leader);
                if (t.kind == TabBar)
                    continue;
                const auto type = t.kind == TabRight    ? QTextOption::RightTab
                                  : t.kind == TabCentre  ? QTextOption::CenterTab
                                  : t.kind == TabDecimal ? QTextOption::DelimiterTab
                                                         : QTextOption::LeftTab;
                positions << QTextOption::Tab(t.position / kTwipsPerPixel, type,
                                              t.kind == TabDecimal ? QChar(u',') : QChar());
            }
            made.setProperty(kTabStops, stops);
            made.setTabPositions(positions);
        }
#ifndef BRIVOLA_RTF_PUBLIC_QT
        // The document's own copy of the format, which its table of formats finds again without comparing
        // its properties.
        const int index = priv->formatCollection()->indexForFormat(made);
        known = m_blockFormats.insert(key, KnownBlock{priv->formatCollection()->blockFormat(index), index});
#else
        known = m_blockFormats.insert(key, KnownBlock{made, -1});
#endif
    }
    const QTextBlockFormat& block = known->format;

    // (A paragraph of no text, whose runs are those of characters dropped, takes the format in force at its end.)
    const RunFormat& blockChar = m_runs.empty() || m_text.empty() ? m_st.chr : m_runs.front().chr;
    if (m_freshBlock) {
        m_cursor.setBlockFormat(block);
#ifndef BRIVOLA_RTF_PUBLIC_QT
        // The format of the paragraph's mark, as QTextCursor::setBlockCharFormat sets it.
        setMarkFormat(m_cursor.block().position() - 1, blockChar);
#else
        m_cursor.setBlockCharFormat(charFormat(blockChar));
#endif
        m_freshBlock = false;
    } else {
        // The cursor is at the insertion and moves on with what is inserted, as with QTextCursor::insertBlock.
#ifndef BRIVOLA_RTF_PUBLIC_QT
        priv->insertBlock(m_cursor.position(), known->index, formatIndex(blockChar));
#else
        m_cursor.insertBlock(block, charFormat(blockChar));
#endif
    }
    if (kind != ListKind::None)
        listFor(para, kind, level);
    else
        m_openPn.fill(nullptr);

    const QChar* text = reinterpret_cast<const QChar*>(m_text.data());
    for (size_t i = 0; i < m_runs.size(); ++i) {
        const qsizetype from = m_runs[i].start;
        const qsizetype to = i + 1 < m_runs.size() ? m_runs[i + 1].start : qsizetype(m_text.size());
        if (to <= from)
            continue;
        if (m_runs[i].object >= 0)
            m_cursor.insertText(QString::fromRawData(text + from, to - from), m_objects[size_t(m_runs[i].object)]);
        else  // the text holds no paragraph or frame marks (the reader drops them)
#ifndef BRIVOLA_RTF_PUBLIC_QT
            priv->insert(m_cursor.position(), QString::fromRawData(text + from, to - from), formatIndex(m_runs[i].chr));
#else
            m_cursor.insertText(QString::fromRawData(text + from, to - from), charFormat(m_runs[i].chr));
#endif
    }
    m_text.clear();  // keeps its room for the next paragraph
    m_runs.clear();
    m_objects.clear();
}

int Reader::tabsNumber(const std::vector<TabStop>& tabs)
{
    QByteArray key;
    key.reserve(qsizetype(tabs.size()) * 6);
    for (const TabStop& t : tabs) {
        key.append(reinterpret_cast<const char*>(&t.position), sizeof t.position);
        key.append(char(t.kind));
        key.append(char(t.leader));
    }
    const auto it = m_tabNumbers.constFind(key);
    if (it != m_tabNumbers.constEnd())
        return *it;
    m_tabLists.push_back(tabs);
    return *m_tabNumbers.insert(key, int(m_tabLists.size()));
}

void Reader::finish()
{
    // Text after the last paragraph end is a paragraph of its own; an end with nothing after it is not.
    if (!m_text.empty())
        endParagraph();
    if (m_table)
        leaveTable();
    if (m_paraFrame)
        leaveParaFrame();
}

// Paragraphs with a frame's place are a text frame, with the frame's size and, where the file places it on
// the page, its place there.
void Reader::enterParaFrame(const FramePlace& place)
{
    QTextFrameFormat ff;
    if (place.width > 0)
        ff.setWidth(QTextLength(QTextLength::FixedLength, place.width / kTwipsPerPixel));
    if (place.height != 0)
        ff.setHeight(QTextLength(QTextLength::FixedLength, std::abs(place.height) / kTwipsPerPixel));
    if (place.onPageX)
        ff.setProperty(FramePageX, double(place.x));
    if (place.onPageY)
        ff.setProperty(FramePageY, double(place.y));
    ff.setProperty(kParaFrame, QVariantList{place.width, place.height, place.x, place.y, place.onPageX, place.onPageY});
    markStructural();
    m_paraFrame = m_cursor.insertFrame(ff);
    m_paraFramePlace = place;
    m_cursor = m_paraFrame->firstCursorPosition();
    m_freshBlock = true;
}

void Reader::leaveParaFrame()
{
    QTextFrame* frame = m_paraFrame;
    m_paraFrame = nullptr;
    afterFrame(frame);
}

void Reader::keepGroup(Keep keep)
{
    m_st.keep = keep;
    m_st.content = m_p;
}

// The word that names a kept group: "header" for "{\*\header ...".
QString groupWord(const QByteArray& group)
{
    qsizetype i = 1;
    while (i < group.size() && (group[i] == '\\' || group[i] == '*' || group[i] == ' '))
        ++i;
    qsizetype end = i;
    while (end < group.size() && end - i < kMaxWordLength && std::isalpha(static_cast<unsigned char>(group[end])))
        ++end;
    return QString::fromLatin1(group.mid(i, end - i));
}

void Reader::keptGroupEnds(const GroupState& group)
{
    const QByteArray bytes(group.start, m_p - group.start);
    switch (group.keep) {
    case Keep::Text:
        if (bytes.startsWith("{\\footnote") || bytes.startsWith("{\\*\\footnote")) {
            // A footnote: kept as read, with its content as a document of its own.
            QTextCharFormat f = charFormat(m_st.chr);
            f.setObjectType(kKeptGroupObject);
            f.setProperty(kKeptGroup, bytes);
            const QByteArray rtf = ownDocument(group.content, m_p - 1);
            f.setProperty(kFootnoteRtf, rtf);
            f.setProperty(kFootnoteRead, rtf);
            insertObject(f);
            break;
        }
        insertKeptGroup(bytes);
        break;
    case Keep::Field:
        // A field with no result in the document is kept as read; not one that holds a group taken to be written
        // back before the text (a page header or footer, a table of the file), which would then be written twice.
        if (group.field > 0 && !(m_headGroup && m_headGroup > group.start)) {
            const Fields::Record& record = m_fields->records[size_t(group.field - 1)];
            if (!record.acted && record.put == putSoFar())
                insertKeptGroup(bytes);
        }
        break;
    case Keep::Document:
        m_docGroups += bytes;
        m_headGroup = group.start;
        break;
    case Keep::Furniture: {
        // The first header or footer of each kind is the document's; a later one (of a later section) is kept
        // at its place.
        const QString kind = groupWord(bytes);
        if (m_nesting > 0 || m_furnitureKinds.contains(kind)) {
            insertKeptGroup(bytes);
            break;
        }
        m_furnitureKinds.insert(kind);
        m_headGroup = group.start;
        const QByteArray rtf = ownDocument(group.content, m_p - 1);
        m_furniture.append(QVariant(QVariantList{kind, rtf, bytes, rtf}));
        break;
    }
    case Keep::FontTable:
        m_fontTable = bytes;
        m_headGroup = group.start;
        break;
    case Keep::ColourTable:
        m_colourTable = bytes;
        m_headGroup = group.start;
        break;
    case Keep::ListTable:
        m_listTable = bytes;
        m_headGroup = group.start;
        break;
    case Keep::OverrideTable:
        m_overrideTable = bytes;
        m_headGroup = group.start;
        break;
    case Keep::Shape:
        endShape(bytes);
        break;
    case Keep::ShapeValue:
        if (m_shape.name == "posrelh" || m_shape.name == "posrelv")
            (m_shape.name == "posrelh" ? m_shape.posrelh : m_shape.posrelv) = m_shape.value.trimmed().toInt();
        break;
    case Keep::ShapeText:
        m_shape.textFrom = group.content;
        m_shape.textTo = m_p - 1;
        break;
    case Keep::Dropped:
    case Keep::None:
        break;
    }
}

void Reader::insertKeptGroup(const QByteArray& group)
{
    QTextCharFormat f = charFormat(m_st.chr);
    f.setObjectType(kKeptGroupObject);
    f.setProperty(kKeptGroup, group);
    insertObject(f);
}

// Part of the file as an RTF document of its own: the file's font and colour tables, then the part.
QByteArray Reader::ownDocument(const char* from, const char* to) const
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff" + QByteArray::number(m_deff) + ' ';
    rtf += m_fontTable;
    rtf += m_colourTable;
    if (from < to)
        rtf.append(from, to - from);
    rtf += '}';
    return rtf;
}

// A shape ends. One with text is a text frame at its place; one with a picture an image, sized as the shape;
// anything else is kept as read.
void Reader::endShape(const QByteArray& group)
{
    m_inShape = false;
    const Shape& sh = m_shape;
    const int width = std::clamp(sh.right - sh.left, 0, kMaxTwips);
    const int height = std::clamp(sh.bottom - sh.top, 0, kMaxTwips);
    if (sh.textFrom && sh.textTo && sh.textFrom <= sh.textTo && m_nesting < kMaxFrameNesting) {
        QTextFrameFormat ff;
        if (width > 0)
            ff.setWidth(QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel));
        if (height > 0)
            ff.setHeight(QTextLength(QTextLength::FixedLength, height / kTwipsPerPixel));
        if (sh.pageX || sh.posrelh == 1)
            ff.setProperty(FramePageX, double(sh.left));
        if (sh.pageY || sh.posrelv == 1)
            ff.setProperty(FramePageY, double(sh.top));
        ff.setProperty(kShapeGroup, group);
        markStructural();
        QTextFrame* frame = m_cursor.insertFrame(ff);
        // The frame's text read on its own, with this file's tables (shared, not copied: a file of many frames
        // is read in a time that follows its length).
        QByteArray own = "{\\rtf1 ";
        own.append(sh.textFrom, sh.textTo - sh.textFrom);
        own += '}';
        {
            Reader inner(own.constData(), own.constData() + own.size(), frame->firstCursorPosition(), *this);
            inner.run();
        }
        ff = frame->frameFormat();
        ff.setProperty(kFrameText, frameText(frame));
        frame->setFrameFormat(ff);
        afterFrame(frame);
    } else if (sh.hasPicture) {
        QTextImageFormat f = sh.picture;
        f.merge(charFormat(m_st.chr));
        f.setName(sh.picture.name());
        if (width > 0)
            f.setWidth(width / kTwipsPerPixel);
        if (height > 0)
            f.setHeight(height / kTwipsPerPixel);
        f.setProperty(kShapeGroup, group);
        f.setProperty(kShapeWidth, f.width());
        f.setProperty(kShapeHeight, f.height());
        insertObject(f);
    } else {
        insertKeptGroup(group);
    }
    m_shape = Shape{};
}

// A frame or table is put after the cursor's paragraph; one that no paragraph of the file took is there for
// the document's structure alone, and the writer leaves it out.
void Reader::markStructural()
{
    if (!m_freshBlock)
        return;
    QTextBlockFormat bf = m_cursor.blockFormat();
    bf.setProperty(kStructuralBlock, true);
    m_cursor.setBlockFormat(bf);
}

// After a frame or a table the cursor goes on in the paragraph that follows it, which is still empty.
void Reader::afterFrame(QTextFrame* frame)
{
    m_cursor.setPosition(frame->lastPosition() + 1);
    m_freshBlock = true;
}

// Whether `cell`, at `row` and `column` of the table being read, starts in a row above: the cell above is the
// same one (cheaper than asking the cell its row, which Qt looks for among all the table's cells).
bool Reader::startsAbove(const QTextTableCell& cell, int row, int column) const
{
    return row > 0 && m_table->cellAt(row - 1, column) == cell;
}

// A cell of the table being read takes the paragraph that ends: the table is made at its first cell, with
// the columns of its first row, and gains columns as later rows' cells need.
void Reader::enterCell()
{
    if (!m_table) {
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setCellPadding(m_rowGap / kTwipsPerPixel);
        tf.setBorderCollapse(true);
        const int columns = std::clamp(int(m_rowDefs.size()), 1, kMaxColumns);
        markStructural();
        m_table = m_cursor.insertTable(1, columns, tf);
        m_row = 0;
        m_cell = 0;
        m_inCell = false;
        m_widthsSet = false;
        m_edges.clear();
        m_edgesValid = false;
        m_tableRegular = true;
        m_rowLefts.clear();
        startRow();
    }
    if (m_inCell)
        return;
    m_tableEnd = nullptr;  // the table's bytes end with a row's end
    if (m_row >= m_table->rows()) {
        flushPendingMarks();
        m_table->appendRows(1);
        startRow();
    }
    bool fresh = true;
    int column = m_cell;
    if (size_t(m_cell) < m_rowCells.size()) {
        column = m_rowCells[size_t(m_cell)].column;
        fresh = !m_rowCells[size_t(m_cell)].continues;
    } else if (!m_rowCells.empty()) {
        // A cell the row's definition does not describe: in the column after the last one described.
        const RowCell& last = m_rowCells.back();
        column = last.column + last.span + (m_cell - int(m_rowCells.size()));
        m_tableRegular = false;
    }
    if (column >= m_table->columns()) {
        if (m_table->columns() < kMaxColumns) {
            const int added = std::min(column + 1, kMaxColumns) - m_table->columns();
            flushPendingMarks();
            m_table->appendColumns(added);
            m_tableRegular = false;
            // The columns of cells no definition describes: an inch wide each, beyond the others, as far as
            // edges from a file go (and a twip each beyond, as rows of more edges than that are read).
            for (int k = 0; k < added && m_edgesValid; ++k)
                m_edges.push_back(m_edges.back() < kMaxTwips ? std::min(m_edges.back() + 1440, kMaxTwips)
                                                             : m_edges.back() + 1);
            m_edgesChanged = true;
            column = std::min(column, m_table->columns() - 1);
        } else {
            column = m_table->columns() - 1;  // cells beyond the last column go on in it
            fresh = false;
            m_tableRegular = false;
        }
    }
    QTextTableCell cell = m_table->cellAt(m_row, column);
    if (!cell.isValid() || startsAbove(cell, m_row, column)) {
        fresh = false;  // a cell under one that reaches down over its row: its text goes on in that cell
    }
    if (!fresh)
        flushPendingMarks();  // (text put into a cell before the row's marks)
    m_cellColumn = column;
    m_cursor = fresh ? cell.firstCursorPosition() : cell.lastCursorPosition();
    m_freshBlock = fresh;
    m_inCell = true;
}

// The column whose left edge (or, past the last, the table's right edge) is at `twips`, within the tolerance;
// -1 when there is none.
int Reader::edgeColumn(int twips) const
{
    // The nearest of the edges within the tolerance (a row may have edges closer than that).
    auto at = std::lower_bound(m_edges.begin(), m_edges.end(), twips - kEdgeTolerance);
    int best = -1;
    for (; at != m_edges.end() && *at <= twips + kEdgeTolerance; ++at)
        if (best < 0 || std::abs(*at - twips) < std::abs(m_edges[size_t(best)] - twips))
            best = int(at - m_edges.begin());
    return best;
}

// A cell edge of a row inside a column of the rows above: the column becomes two, and the cells of the rows
// above that were in it span both.
void Reader::splitColumn(int edge)
{
    flushPendingMarks();
    const auto at = std::upper_bound(m_edges.begin(), m_edges.end(), edge);
    if (at == m_edges.begin() || m_table->columns() >= kMaxColumns) {
        m_edgesValid = false;
        return;
    }
    const int column = int(at - m_edges.begin()) - 1;  // the column the edge falls in (or the last, past its end)
    m_edges.insert(at, edge);
    m_edgesChanged = true;
    if (column >= m_table->columns()) {
        // Past the right edge: a new column at the end, which the rows above have no cell in.
        m_table->appendColumns(1);
        m_tableRegular = false;
        return;
    }
    m_table->insertColumns(column + 1, 1);
    // A cell that reached over the column already spans the new one; one that ended with it takes it in.
    for (int r = 0; r < m_row; ++r) {
        const QTextTableCell cell = m_table->cellAt(r, column);
        if (cell.row() != r || cell.column() + cell.columnSpan() - 1 != column)
            continue;
        m_table->mergeCells(r, cell.column(), cell.rowSpan(), cell.columnSpan() + 1);
    }
}

// A row starts (its definition read, its first cell coming): the table's columns take the edges of its cells,
// and each of its cells is put in the columns from its left edge to its right one.
void Reader::startRow()
{
    m_rowCells.clear();
    m_rowLefts.append(m_rowLeft);
    std::vector<int> rights;
    int previous = m_rowLeft;
    for (const CellDef& def : m_rowDefs) {
        previous = std::max(def.right, previous + 1);
        rights.push_back(previous);
    }
    if (m_row == 0) {
        m_edges.assign(1, m_rowLeft);
        m_edges.insert(m_edges.end(), rights.begin(), rights.end());
        m_edgesValid = !rights.empty() && int(rights.size()) == m_table->columns();
        m_edgesChanged = true;
    } else if (m_edgesValid) {
        for (const int right : rights)
            if (m_edgesValid && edgeColumn(right) < 0)
                splitColumn(right);
    }
    if (!m_edgesValid) {
        // Cells by their order, as a table without edges to go by.
        for (size_t k = 0; k < m_rowDefs.size(); ++k)
            m_rowCells.push_back(RowCell{int(k), 1, false});
        return;
    }
    const int columns = m_table->columns();
    int column = std::max(0, edgeColumn(m_rowLeft));
    if (column != 0 || (!rights.empty() && edgeColumn(rights.back()) != columns))
        m_tableRegular = false;  // a row that starts or ends inside the table
    for (size_t k = 0; k < rights.size(); ++k) {
        const CellDef& def = m_rowDefs[k];
        if (def.mergeNext && k > 0 && !m_rowCells.empty()) {
            // \clmrg: the cell goes on the one before it, which now reaches to this one's right edge.
            size_t at = m_rowCells.size() - 1;
            while (at > 0 && m_rowCells[at].continues)
                --at;
            RowCell& first = m_rowCells[at];
            const int end = std::max(edgeColumn(rights[k]), first.column + first.span);
            if (end != edgeColumn(rights[k]) || end > columns)
                m_tableRegular = false;
            first.span = std::max(1, std::min(end, columns) - first.column);
            const RowCell joined{first.column, first.span, true};
            m_rowCells.push_back(joined);
            column = joined.column + joined.span;
            continue;
        }
        const int end = std::max(edgeColumn(rights[k]), column + 1);
        if (end != edgeColumn(rights[k]) || end > columns)
            m_tableRegular = false;
        m_rowCells.push_back(RowCell{std::min(column, columns - 1), std::max(1, std::min(end, columns) - column), false});
        column = end;
    }
}

void Reader::endCell()
{
    m_st.para.inTable = true;
    // The empty paragraph of a cell that goes on the one before it (\clmrg) adds nothing to that cell.
    const bool continues = size_t(m_cell) < m_rowCells.size() && m_rowCells[size_t(m_cell)].continues;
    if (continues && m_text.empty() && m_objects.empty()) {
        m_runs.clear();
    } else {
        endParagraph();
    }
    m_inCell = false;
    ++m_cell;
}

// A row ends: its cells take the borders, padding and shading its definition gives, and the table the widths
// of its columns.
void Reader::endRow()
{
    if (!m_table || m_row >= m_table->rows()) {
        m_st.para.inTable = false;
        return;  // no cell of a row read
    }
    if (!m_text.empty())
        endCell();
    if (m_edgesChanged && m_edgesValid && int(m_edges.size()) == m_table->columns() + 1) {
        QList<QTextLength> widths;
        for (size_t c = 1; c < m_edges.size(); ++c)
            widths.append(QTextLength(QTextLength::FixedLength, std::max(m_edges[c] - m_edges[c - 1], 1) / kTwipsPerPixel));
        QTextTableFormat tf = m_table->format();
        tf.setColumnWidthConstraints(widths);
        m_table->setFormat(tf);
        m_widthsSet = true;
        m_edgesChanged = false;
    } else if (!m_widthsSet && !m_rowDefs.empty()) {
        const int columns = m_table->columns();
        const int described = std::min(columns, int(m_rowDefs.size()));
        QList<QTextLength> widths;
        int left = m_rowLeft;
        for (int c = 0; c < columns; ++c) {
            if (c < described) {
                const int right = m_rowDefs[size_t(c)].right;
                widths.append(QTextLength(QTextLength::FixedLength, std::max(right - left, 1) / kTwipsPerPixel));
                left = right;
            } else {
                widths.append(QTextLength());
            }
        }
        QTextTableFormat tf = m_table->format();
        tf.setColumnWidthConstraints(widths);
        m_table->setFormat(tf);
        m_widthsSet = true;
    }
#ifndef BRIVOLA_RTF_PUBLIC_QT
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
#endif
    const size_t described = std::min(m_rowDefs.size(), m_rowCells.size());
    for (size_t k = 0; k < described; ++k) {
        const CellDef& def = m_rowDefs[k];
        const RowCell& place = m_rowCells[k];
        if (place.continues || place.column >= m_table->columns())
            continue;
        const int c = place.column;
        QTextTableCell cell = m_table->cellAt(m_row, c);
        if (!cell.isValid() || startsAbove(cell, m_row, c) || (c > 0 && m_table->cellAt(m_row, c - 1) == cell))
            continue;
        // The cell's format, made once for each format a mark has and each definition.
        CellKey key;
        for (size_t side = 0; side < 4; ++side) {
            key.widths[side] = def.borders[side].width;
            key.colours[side] = def.borders[side].colour;
            key.styles[side] = def.borders[side].style;
            key.padding[side] = def.padding[side];
        }
        key.background = def.background;
        key.pattern = def.pattern;
        key.shading = def.shading;
        key.rights.push_back(def.right);
        for (size_t n = k + 1; n < described && m_rowCells[n].continues; ++n)
            key.rights.push_back(m_rowDefs[n].right);
        key.mergeWords = key.rights.size() > 1;  // (a \clmrg after a cell without \clmgf merges all the same)
#ifdef BRIVOLA_RTF_PUBLIC_QT
        // Without Qt's private headers: through QTextTableCell.
        if (const KnownCell made = cellFormat(key, cell.format()); !made.same)
            cell.setFormat(made.format);
#else
        // The cell's mark.
        const int mark = cell.firstPosition() - 1;
        const auto pending = std::find_if(m_pendingMarks.begin(), m_pendingMarks.end(), [&](const PendingMark& m) {
            return m.row == m_row && m.column == c;
        });
        key.was = pending != m_pendingMarks.end() ? pending->index : priv->find(mark)->format;
        const KnownCell& known = knownCell(key);
        if (pending != m_pendingMarks.end()) {
            m_pendingMarks.erase(pending);
            priv->setCharFormat(mark, 1, known.format, QTextDocumentPrivate::SetFormat);  // (the same: the pending one)
        } else if (!known.same) {  // a row added after another has its cells' formats already
            priv->setCharFormat(mark, 1, known.format, QTextDocumentPrivate::SetFormat);
        }
#endif
        // A cell wider than a column spans the columns between its edges (its format set first: a paragraph
        // put in a cell takes its mark's format for its own, spans and all).
        if (place.span > 1 && c + place.span <= m_table->columns()) {
            flushPendingMarks();
#ifndef BRIVOLA_RTF_PUBLIC_QT
            const int before = priv->find(mark)->format;
            m_table->mergeCells(m_row, c, 1, place.span);
            mergedFormat(before, priv->find(m_table->cellAt(m_row, c).firstPosition() - 1)->format, place.span);
#else
            m_table->mergeCells(m_row, c, 1, place.span);
#endif
        }
        if (def.merged && m_row > 0) {
            // The cell goes on a merge of the cells above it, where it is as wide as they are.
            const QTextTableCell above = m_table->cellAt(m_row - 1, c);
            if (above.column() == c && above.columnSpan() == m_table->cellAt(m_row, c).columnSpan()) {
                flushPendingMarks();
                mergeDown(above, c);
            }
        }
    }
    flushPendingMarks();
    if (m_tableLeftGroup || m_stack.size() != m_tableDepth)
        m_tableStart = nullptr;  // the rows as read would not be whole groups
    // A group of the rows that goes before the text (a page header or footer, the file's information, its font
    // or colour table) would be written back twice with them, and the rows read after it: the table is written
    // from the document.
    if (m_tableStart && m_headGroup && m_headGroup > m_tableStart)
        m_tableStart = nullptr;
    m_tableEnd = m_p;
    m_tableLast = m_table->lastPosition();
    ++m_row;
    m_cell = 0;
    m_inCell = false;
    m_st.para.inTable = false;  // what follows the row is not in the table unless it says so again
}

// The row's cell in `column` goes on the merge of the cells above it (`above`). The merge moves the cell's
// paragraphs and removes the mark they start with, and the paragraphs' formats and lists do not all follow: the
// paragraph before that mark (the last of the cell before it in the document, often one in another column, such
// as an empty cell the reader added) would take one of theirs. Each paragraph is given its own back. An empty
// cell adds nothing, as an empty cell that goes on the one before it (\clmrg) adds nothing.
void Reader::mergeDown(const QTextTableCell& above, int column)
{
    struct Para {
        QTextBlockFormat format;
        QPointer<QTextList> list;
        const void* was;  // the list, to know its paragraphs by should the document delete it meanwhile
        QTextListFormat listFormat;
    };
    const auto paraOf = [](const QTextBlock& b) {
        QTextList* list = b.textList();
        return Para{b.blockFormat(), list, list, list ? list->format() : QTextListFormat()};
    };
    const QTextTableCell cell = m_table->cellAt(m_row, column);
    const bool empty = cell.firstPosition() == cell.lastPosition();
    std::vector<Para> paras;
    for (QTextBlock b = m_doc->findBlock(cell.firstPosition()); !empty && b.isValid() && b.position() <= cell.lastPosition();
         b = b.next())
        paras.push_back(paraOf(b));
    const QTextBlock before = m_doc->findBlock(cell.firstPosition()).previous();
    const Para kept = paraOf(before);
    const QTextCursor beforeAt(before);

    if (empty && before.isValid()) {
        // Its one paragraph, which goes, takes the format of the one before, which keeps it.
        const QTextBlock block = m_doc->findBlock(cell.firstPosition());
        if (QTextList* list = block.textList())
            list->remove(block);
        QTextCursor(block).setBlockFormat(kept.format);
        if (kept.list)
            kept.list->add(block);
    }
    m_table->mergeCells(above.row(), column, m_row - above.row() + 1, above.columnSpan());
    if (empty)
        return;

    QHash<const void*, QPointer<QTextList>> remade;  // lists the document deleted, made anew (and maybe deleted again)
    const auto restore = [&](const QTextBlock& block, const Para& para) {
        QTextCursor at(block);
        QTextList* list = para.list ? para.list.data() : remade.value(para.was).data();
        if (block.textList() && block.textList() != list)
            block.textList()->remove(block);
        if (list && block.textList() != list)
            list->add(block);
        else if (!list && para.was)
            remade.insert(para.was, at.createList(para.listFormat));
        at.setBlockFormat(para.format);  // (keeps the list given)
    };
    // The cell's paragraphs are the merge's last ones.
    const QTextTableCell merged = m_table->cellAt(above.row(), column);
    QTextBlock moved = m_doc->findBlock(merged.lastPosition());
    for (size_t k = 1; k < paras.size() && moved.isValid() && moved.position() > merged.firstPosition(); ++k)
        moved = moved.previous();
    for (const Para& para : paras) {
        if (!moved.isValid() || moved.position() > merged.lastPosition())
            break;
        restore(moved, para);
        moved = moved.next();
    }
    if (before.isValid())
        restore(beforeAt.block(), kept);
}

#ifndef BRIVOLA_RTF_PUBLIC_QT
// A paragraph's mark takes the format `c` and keeps the object it belongs to (a table cell's), as
// QTextDocumentPrivate::setCharFormat with SetFormatAndPreserveObjectIndices does; the format with the object's
// number is made once for each format and object, the document's own copy, which its table of formats finds
// again without comparing its properties.
void Reader::setMarkFormat(int mark, const RunFormat& c)
{
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
    const int index = formatIndex(c);  // (put into the document first, as setCharFormat puts it)
    const int object = mark >= 0 ? priv->formatCollection()->format(priv->find(mark)->format).objectIndex() : -1;
    if (object == -1) {
        priv->setCharFormat(mark, 1, charFormat(c), QTextDocumentPrivate::SetFormatAndPreserveObjectIndices);
        return;
    }
    auto known = m_markFormats.constFind({index, object});
    if (known == m_markFormats.constEnd()) {
        QTextCharFormat f = charFormat(c);
        f.setObjectIndex(object);
        const int made = priv->formatCollection()->indexForFormat(f);
        known = m_markFormats.insert({index, object}, KnownMark{priv->formatCollection()->charFormat(made), made});
    }
    // The mark of a cell of the row being read takes its format from the row's definition at the row's end,
    // made from this one: it is put there then, once.
    if (m_table && m_inCell && object == m_table->objectIndex() &&
        m_table->cellAt(m_row, m_cellColumn).firstPosition() - 1 == mark) {
        m_pendingMarks.push_back(PendingMark{m_row, m_cellColumn, known->index, known->format});
        return;
    }
    priv->setCharFormat(mark, 1, known->format, QTextDocumentPrivate::SetFormat);
}
#endif

// The formats cells' marks are waiting for, put there before anything moves or reads them.
void Reader::flushPendingMarks()
{
#ifndef BRIVOLA_RTF_PUBLIC_QT
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
    if (m_table) {
        for (const PendingMark& m : m_pendingMarks)
            priv->setCharFormat(m_table->cellAt(m.row, m.column).firstPosition() - 1, 1, m.format,
                                QTextDocumentPrivate::SetFormat);
    }
    m_pendingMarks.clear();
#endif
}

#ifndef BRIVOLA_RTF_PUBLIC_QT
// A merge of cells across gave the mark of the first the format `after` in place of `before` (their spans
// set): the merge of a cell that differs from it in its table's number alone makes one that differs from this
// one in that number alone, which takes this one's digest.
void Reader::mergedFormat(int before, int after, int span)
{
    if (before == after)
        return;
    const int first = m_formatDigests.sameAs.value(before, before);
    const auto made = m_mergedFormats.constFind({first, span});
    if (made == m_mergedFormats.constEnd())
        m_mergedFormats.insert({first, span}, after);
    else if (*made != after)
        m_formatDigests.sameAs.insert(after, *made);
}

// The kind of a cell mark's format: the first one met that differs from it in its table's number alone.
int Reader::markKind(int formatIndex)
{
    const auto known = m_markKindOf.constFind(formatIndex);
    if (known != m_markKindOf.constEnd())
        return *known;
    const QTextFormat stored = QTextDocumentPrivate::get(m_doc)->formatCollection()->format(formatIndex);
    int kind = -1;
    if (stored.hasProperty(QTextFormat::ObjectIndex)) {
        // (Latest first: a table's cells are most often those of the table before it.)
        for (size_t k = m_markKinds.size(); k-- > 0 && kind < 0;) {
            QTextFormat probe = stored;
            probe.setObjectIndex(m_markKinds[k].first.objectIndex());  // in its place: the order of properties counts
            if (probe == m_markKinds[k].first)
                kind = int(k);
        }
        if (kind < 0) {
            kind = int(m_markKinds.size());
            m_markKinds.emplace_back(stored, formatIndex);
        } else {
            m_formatDigests.sameAs.insert(formatIndex, m_markKinds[size_t(kind)].second);
        }
    }
    m_markKindOf.insert(formatIndex, kind);
    return kind;
}

// The format a row's definition gives the cell whose mark has the format `key.was`: made once for each kind of
// mark and definition, and given the mark's table number. Once put into the document it is the document's own
// copy, which the document's table of formats finds again without comparing its properties.
const Reader::KnownCell& Reader::knownCell(const CellKey& key)
{
    auto known = m_cellFormats.find(key);
    if (known != m_cellFormats.end())
        return *known;
    QTextFormatCollection* const formats = QTextDocumentPrivate::get(m_doc)->formatCollection();
    const int kind = markKind(key.was);
    if (kind < 0)
        return *m_cellFormats.insert(key, cellFormat(key, formats->charFormat(key.was)));
    CellKey byKind = key;
    byKind.was = kind;
    auto made = m_cellFormatsByKind.find(byKind);
    if (made == m_cellFormatsByKind.end())
        made = m_cellFormatsByKind.insert(byKind, cellFormat(byKind, m_markKinds[size_t(kind)].first.toCharFormat()));
    KnownCell cell = *made;
    if (cell.same) {
        cell.format = formats->charFormat(key.was);
        cell.index = key.was;
    } else {
        cell.format.setObjectIndex(formats->format(key.was).objectIndex());
        cell.index = formats->indexForFormat(cell.format);
        cell.format = formats->charFormat(cell.index);
        // The digest of a table's cells made so is that of the first table's.
        if (made->index < 0)
            made->index = cell.index;
        else if (made->index != cell.index)
            m_formatDigests.sameAs.insert(cell.index, made->index);
    }
    return *m_cellFormats.insert(key, cell);
}
#endif

// The format a cell's mark takes from a row's definition: the borders, padding and shading it gives over the
// format the mark has (`stored`, as the document keeps it), as QTextTableCell::setFormat would make it.
Reader::KnownCell Reader::cellFormat(const CellKey& key, const QTextCharFormat& stored) const
{
    QTextCharFormat was = stored;
    was.setObjectType(QTextFormat::TableCellObject);
    QTextTableCellFormat f = was.toTableCellFormat();
    const auto rgbOf = [&](int index) -> std::optional<QRgb> {
        if (index > 0 && index < m_colours.size() && m_colours[index].set) {
            const Colour& k = m_colours[index];
            return qRgb(k.r, k.g, k.b);
        }
        return std::nullopt;
    };
    const auto colour = [&](int index) { return QBrush(QColor(rgbOf(index).value_or(qRgb(0, 0, 0)))); };
    f.setTopBorder(key.widths[0] / kTwipsPerPixel);
    f.setLeftBorder(key.widths[1] / kTwipsPerPixel);
    f.setBottomBorder(key.widths[2] / kTwipsPerPixel);
    f.setRightBorder(key.widths[3] / kTwipsPerPixel);
    f.setTopBorderBrush(colour(key.colours[0]));
    f.setLeftBorderBrush(colour(key.colours[1]));
    f.setBottomBorderBrush(colour(key.colours[2]));
    f.setRightBorderBrush(colour(key.colours[3]));
    // Each side's line in the style its word draws; the word itself kept where the style does not say it.
    static constexpr void (QTextTableCellFormat::*setStyle[4])(QTextFrameFormat::BorderStyle) = {
        &QTextTableCellFormat::setTopBorderStyle, &QTextTableCellFormat::setLeftBorderStyle,
        &QTextTableCellFormat::setBottomBorderStyle, &QTextTableCellFormat::setRightBorderStyle};
    QVariantList words;
    for (size_t side = 0; side < 4; ++side) {
        const std::string_view word = key.styles[side] > 0 ? kBorderStyles[key.styles[side] - 1] : "brdrs";
        const QTextFrameFormat::BorderStyle style = borderStyleOfWord(word);
        (f.*setStyle[side])(style);
        if (word != borderWordOfStyle(style)) {
            words.resize(4);
            words[qsizetype(side)] = QByteArray(word.data(), qsizetype(word.size()));
        }
    }
    if (!words.isEmpty())
        f.setProperty(kCellBorderWords, words);
    if (key.padding[0] >= 0)
        f.setTopPadding(key.padding[0] / kTwipsPerPixel);
    if (key.padding[1] >= 0)
        f.setLeftPadding(key.padding[1] / kTwipsPerPixel);
    if (key.padding[2] >= 0)
        f.setBottomPadding(key.padding[2] / kTwipsPerPixel);
    if (key.padding[3] >= 0)
        f.setRightPadding(key.padding[3] / kTwipsPerPixel);
    // The shading: the background colour (white where none is given) with the pattern's colour (black where none
    // is given) over it in the share \clshdng gives.
    const std::optional<QRgb> background = rgbOf(key.background), pattern = rgbOf(key.pattern);
    if (background || key.shading > 0) {
        const QRgb b = background.value_or(qRgb(255, 255, 255)), p = pattern.value_or(qRgb(0, 0, 0));
        const auto mix = [&](int bc, int pc) { return (bc * (10000 - key.shading) + pc * key.shading + 5000) / 10000; };
        const QRgb shade = qRgb(mix(qRed(b), qRed(p)), mix(qGreen(b), qGreen(p)), mix(qBlue(b), qBlue(p)));
        f.setBackground(QColor(shade));
        f.setProperty(kCellShadeRgb, uint(shade));
        f.setProperty(kCellShading, QVariantList{background ? QVariant(uint(*background)) : QVariant(),
                                                 pattern ? QVariant(uint(*pattern)) : QVariant(), key.shading});
    }
    QVariantList rights;
    for (const int r : key.rights)
        rights.append(r);
    f.setProperty(kCellRights, rights);
    if (key.mergeWords)
        f.setProperty(kCellMergeWords, true);
    // The mark's object number and spans come with `was`.
    return f == was ? KnownCell{stored, true} : KnownCell{f, false};
}

void Reader::leaveTable()
{
    flushPendingMarks();
    QTextTable* table = m_table;
    m_table = nullptr;
    m_inCell = false;
    keepTableRtf(table);
    afterFrame(table);
}

// A table may start here: its bytes are kept from here, with the words that set the formats in force, so that
// written back after other text they read as they read here. Formats of a kind those words cannot set (a list,
// a frame's place) leave the table to be written from the document.
void Reader::startTableRtf()
{
    m_tableStart = nullptr;
    m_tableEnd = nullptr;
    m_tableLeftGroup = false;
    const ParaState& p = m_st.para;
    ParaState rest = p;
    rest.left = rest.right = rest.first = 0;
    rest.align = Qt::AlignLeft;
    rest.pageBefore = rest.inTable = false;
    if (!(rest == ParaState{}) || m_st.uc != 1 || m_nesting > 0 || m_paraFrame || dest() != Dest::Text ||
        !m_text.empty() || !m_objects.empty())
        return;  // (text before the row definition would be the first cell's)
    QByteArray words;
    words += "\\pard";
    if (p.inTable)
        words += "\\intbl";
    if (p.pageBefore)
        words += "\\pagebb";
    if (p.align & Qt::AlignJustify)
        words += "\\qj";
    else if (p.align & Qt::AlignHCenter)
        words += "\\qc";
    else if (p.align & Qt::AlignRight)
        words += "\\qr";
    if (p.left != 0)
        words += "\\li" + QByteArray::number(p.left);
    if (p.right != 0)
        words += "\\ri" + QByteArray::number(p.right);
    if (p.first != 0)
        words += "\\fi" + QByteArray::number(p.first);
    const RunFormat& c = m_st.chr;
    words += "\\plain";
    if (c.font != m_deff)
        words += "\\f" + QByteArray::number(c.font);
    if (c.halfPoints != kDefaultHalfPoints)
        words += "\\fs" + QByteArray::number(c.halfPoints);
    if (c.bold)
        words += "\\b";
    if (c.italic)
        words += "\\i";
    if (c.underline)
        words += "\\ul";
    if (c.strike)
        words += "\\strike";
    if (c.colour != 0)
        words += "\\cf" + QByteArray::number(c.colour);
    m_tableEntry = words;
    m_tableStart = m_wordStart;
    m_tableDepth = m_stack.size();
}

// What the table keeps for the writer: its columns' edges, its rows' left edges and, while its bytes are whole
// groups, its rows as read with the digest of the table they made.
void Reader::keepTableRtf(QTextTable* table)
{
    QTextTableFormat tf = table->format();
    if (m_edgesValid && int(m_edges.size()) == table->columns() + 1) {
        QVariantList edges;
        for (const int e : m_edges)
            edges.append(e);
        tf.setProperty(kTableEdges, edges);
        if (m_tableRegular && m_row == table->rows())
            tf.setProperty(kTableRegular, true);
    }
    if (m_rowLefts.size() == table->rows())
        tf.setProperty(kRowLefts, m_rowLefts);
    // (A table holding frames or tables is written from the document: they are read from their own part of the
    // file, with what the file gave before it. So is one that took more after its last row.)
    if (m_tableStart && m_tableEnd > m_tableStart && table->childFrames().isEmpty() &&
        table->lastPosition() == m_tableLast) {
        // The digest of the table as it is with the format it is given here.
        tf.setProperty(kTableDigest, digestProperty(tableDigest(table, &m_formatDigests, &tf)));
        tf.setProperty(kTableRtf, m_tableEntry + QByteArray(m_tableStart, m_tableEnd - m_tableStart));
    }
    table->setFormat(tf);
    m_tableStart = m_tableEnd = nullptr;
}

// What the document keeps from the file for the writer: its groups before the text, its page header and
// footer, its font and colour tables.
void Reader::keepDocumentProperties()
{
    QTextFrameFormat rf = m_doc->rootFrame()->frameFormat();
    for (const int p : {kDocGroups, kFurniture, kTitlePage, kFontNumbers, kColourTable, kColoursPast, kDefaultFont, kListTables})
        rf.clearProperty(p);
    if (!m_docGroups.isEmpty())
        rf.setProperty(kDocGroups, m_docGroups);
    if (!m_furniture.isEmpty())
        rf.setProperty(kFurniture, m_furniture);
    if (m_titlePage)
        rf.setProperty(kTitlePage, true);
    if (!m_fonts.isEmpty()) {
        QVariantList numbers;
        for (auto it = m_fonts.constBegin(); it != m_fonts.constEnd(); ++it)
            numbers.append(QVariant(QVariantList{it.key(), it.value()}));
        rf.setProperty(kFontNumbers, numbers);
        rf.setProperty(kDefaultFont, m_deff);
    }
    if (!m_listTable.isEmpty() || !m_overrideTable.isEmpty() || m_highestLs > 0) {
        // With the highest list numbers in use, that the lists the writer adds come after.
        qint64 maxId = 0, maxLs = m_highestLs;
        for (auto it = m_lists.constBegin(); it != m_lists.constEnd(); ++it)
            maxId = std::max<qint64>(maxId, it.key());
        for (auto it = m_overrides.constBegin(); it != m_overrides.constEnd(); ++it) {
            maxLs = std::max<qint64>(maxLs, it.key());
            maxId = std::max<qint64>(maxId, it.value());
        }
        rf.setProperty(kListTables, QVariantList{m_listTable, m_overrideTable, maxId, maxLs});
    }
    if (!m_colours.isEmpty()) {
        QVariantList colours;
        for (const Colour& c : m_colours)
            colours.append(c.set ? QVariant(uint(qRgb(c.r, c.g, c.b))) : QVariant());
        rf.setProperty(kColourTable, colours);
    }
    QList<int> past;
    for (const int n : std::as_const(*m_coloursNamed))
        if (n >= m_colours.size())
            past.append(n);
    if (!past.isEmpty()) {
        std::sort(past.begin(), past.end());
        QVariantList numbers;
        for (const int n : past)
            numbers.append(n);
        rf.setProperty(kColoursPast, numbers);
    }
    rf.clearProperty(kPageSetup);
    if (!m_pageWords.isEmpty())
        rf.setProperty(kPageSetup, m_pageWords);
    m_doc->rootFrame()->setFrameFormat(rf);
}

bool Reader::layoutWord(Kw kw, int id, std::string_view word, bool hasParam, int param)
{
    switch (kw) {
    case Kw::Pard:
    case Kw::Trowd:
    case Kw::Cellx:
    case Kw::ClBrdrT:
    case Kw::ClBrdrL:
    case Kw::ClBrdrB:
    case Kw::ClBrdrR:
    case Kw::OtherBorder:
        m_paraSide = -1;  // the words after these describe something else
        return false;
    case Kw::BrdrW:
    case Kw::BrdrCf:
    case Kw::BrdrNone:
    case Kw::BrdrLine: {
        if (m_paraSide < 0)
            return false;
        std::array<ParaBorder, 4>& sides = m_st.para.borders.side;
        for (int s = 0; s < 4; ++s) {
            if (m_paraSide != 4 && s != m_paraSide)
                continue;
            ParaBorder& b = sides[size_t(s)];
            if (kw == Kw::BrdrW)
                b.width = std::clamp(param, 0, 1440);
            else if (kw == Kw::BrdrCf)
                b.colour = colourNumber(std::clamp(param, 0, 32767));
            else if (kw == Kw::BrdrNone)
                b.on = false;
            else
                for (size_t i = 0; i < std::size(kBorderStyles); ++i)
                    if (word == kBorderStyles[i])
                        b.style = std::uint8_t(i + 1);
        }
        return true;
    }
    case Kw::Layout:
        break;
    default:
        return false;
    }
    ParaBorders& borders = m_st.para.borders;
    switch (id) {
    case LwBrdrT:
    case LwBrdrL:
    case LwBrdrB:
    case LwBrdrR:
    case LwBox:
        m_paraSide = id - LwBrdrT;
        for (int s = 0; s < 4; ++s)
            if (m_paraSide == 4 || s == m_paraSide)
                borders.side[size_t(s)] = ParaBorder{true};
        return true;
    case LwBrsp:
        if (m_paraSide >= 0)
            for (int s = 0; s < 4; ++s)
                if (m_paraSide == 4 || s == m_paraSide)
                    borders.side[size_t(s)].space = std::clamp(param, 0, 1440);
        return true;
    case LwCbpat:
        borders.pattern = colourNumber(std::clamp(param, 0, 32767));
        return true;
    case LwShading:
        borders.shading = std::clamp(param, 0, 10000);
        return true;
    case LwSect:
        // The section's last paragraph ends here, unless a \par has ended it already (as most writers put it).
        if (!m_text.empty())
            endParagraph();
        break;
    default:
        break;
    }
    // The page and sections belong to the document's own text.
    if (m_nesting > 0)
        return true;
    switch (id) {
    case LwSect:
        m_sectBreak = m_sectPending = true;
        m_sectWords.clear();
        return true;
    case LwSectd:
        m_sectWords = "\\sectd";
        m_sectPending = true;
        return true;
    case LwPage:
    case LwSection: {
        QByteArray& to = id == LwPage ? m_pageWords : m_sectWords;
        if (to.size() > 4096)
            return true;  // no file says that much of its page: a damaged one is not kept growing
        to += '\\';
        to.append(word.data(), qsizetype(word.size()));
        if (hasParam)
            to += QByteArray::number(clampTwips(param));
        if (id == LwSection)
            m_sectPending = true;
        return true;
    }
    default:
        return true;
    }
}

// The number of the paragraph's borders and the section it starts among those of the document, 0 for none.
int Reader::layoutNumber(const ParaState& para)
{
    const bool section = m_sectPending && m_nesting == 0;
    if (!section && !para.borders.any())
        return 0;
    LayoutKey key{para.borders, 0};
    if (section) {
        key.section = int(m_layouts.size()) + 1;  // a section's start is a format of its own
        m_sectPending = false;
    }
    const auto [it, added] = m_layoutNumbers.try_emplace(key, int(m_layouts.size()) + 1);
    if (added) {
        QByteArray words;
        if (section) {
            words = (m_sectBreak ? "1" : "0") + m_sectWords;
            m_sectBreak = false;
        }
        m_layouts.emplace_back(key, words);
    }
    return it->second;
}

// A colour number the file names. One past the end of the colour table so far is noted: it reads as no colour,
// and so must the rows kept as read and the groups that name it once written back with the writer's colours.
int Reader::colourNumber(int param)
{
    if (param >= m_colours.size())
        m_coloursNamed->insert(param);
    return param;
}

QVariant Reader::colourValue(int index) const
{
    if (index > 0 && index < m_colours.size() && m_colours[index].set) {
        const Colour& k = m_colours[index];
        return QVariant(uint(qRgb(k.r, k.g, k.b)));
    }
    return {};
}

void Reader::applyLayout(QTextBlockFormat& format, int number) const
{
    const auto& [key, words] = m_layouts[size_t(number - 1)];
    const ParaBorders& b = key.borders;
    if (b.any()) {
        QVariantList list;
        for (const ParaBorder& side : b.side) {
            if (!side.on) {
                list.append(QVariant());
                continue;
            }
            const QByteArray style = side.style > 0 ? QByteArray(kBorderStyles[side.style - 1]) : QByteArray();
            list.append(QVariant(QVariantList{side.width, style, colourValue(side.colour), side.space}));
        }
        list.append(b.pattern >= 0 ? colourValue(b.pattern) : QVariant());
        list.append(b.shading >= 0 ? QVariant(b.shading) : QVariant());
        format.setProperty(kParaBorders, list);
    }
    if (key.section > 0)
        format.setProperty(kSectionStart, QVariantList{words.startsWith('1'), words.mid(1)});
}

}  // namespace

bool readRtf(const QByteArray& rtf, QTextDocument* document) { return readRtf(rtf, document, nullptr); }

bool readRtf(const QByteArray& rtf, QTextDocument* document, RtfIntegrity* integrity)
{
    if (integrity)
        *integrity = RtfIntegrity::Whole;
    document->clear();
    qsizetype start = 0;
    while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' || rtf[start] == '\n'))
        ++start;
    if (!QByteArrayView(rtf).sliced(start).startsWith("{\\rtf"))
        return false;
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    {
        Reader reader(rtf.constData() + start, rtf.constData() + rtf.size(), document);
        reader.run();
        if (integrity)
            *integrity = reader.integrity();
    }
    document->setUndoRedoEnabled(undo);
    return true;
}

}  // namespace richtext
