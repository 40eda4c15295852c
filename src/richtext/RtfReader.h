#pragma once
// The RTF reader's own declarations, shared by its files: the reader (RtfReader.cpp: the pass over the bytes,
// groups, the keyword table and its dispatch, text and runs, kept groups) and its words by family, each family's
// words and handler in a file of its own: characters and fonts (RtfReadCharacters.cpp), paragraphs, lists, tab
// stops and paragraph frames (RtfReadParagraphs.cpp), sections and pages with their headers and footers
// (RtfReadSections.cpp), pictures and shapes (RtfReadPictures.cpp), fields and footnotes (RtfReadFields.cpp),
// tables (RtfReadTables.cpp).
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Rtf.h"
#include "RtfCodePages.h"
#include "RtfShared.h"

namespace richtext::reader {

using namespace detail;

// Groups nested deeper than this are read past without being looked at, and the file is said damaged.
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
    QByteArray words;  // its other words as read (\phmrg, \pvpara, \dropcapli ...), written back with it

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

// Top, left, bottom, right (\brdrt, \brdrl, \brdrb, \brdrr), the line between paragraphs of the same borders
// (\brdrbtw), and the shading: \cbpat and \shading, -1 when not said.
struct ParaBorders {
    std::array<ParaBorder, 4> side{};
    ParaBorder between;
    int pattern = -1;
    int shading = -1;

    bool operator==(const ParaBorders&) const = default;
    bool any() const
    {
        return pattern >= 0 || shading >= 0 || between.on ||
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
    int before = 0, after = 0;  // \sb, \sa (twips)
    int line = 0;               // \sl: 0 single, negative exactly, else at least (or with \slmult1 a multiple)
    bool lineMultiple = false;  // \slmult1: \sl counts in 240ths of single spacing
    int ls = 0;     // \ls list, 0 for none
    int level = 0;  // \ilvl, 0 to 8
    int pnStart = 1;
    ListKind pn = ListKind::None;
    std::vector<TabStop> tabs;  // the tab stops so far
    std::uint8_t tabKind = TabLeft, tabLeader = LeaderNone;  // of the next one
    Qt::Alignment align = Qt::AlignLeft;
    bool inTable = false;    // \intbl
    bool pageBefore = false; // \pagebb
    int flow = 0;            // ParaFlow's bits
    int style = 0;           // \s
    FramePlace frame;
    ParaBorders borders;     // \brdrt ... \cbpat, \shading

    bool operator==(const ParaState&) const = default;
};

// What a paragraph's format is made of, in the document's units.
struct BlockKey {
    double left = 0, right = 0, first = 0;
    int align = 0;
    bool pageBreak = false;
    bool columnBreak = false;  // the paragraph starts the next column
    int layout = 0;  // the paragraph's borders and shading and the section it starts, by number (0 for none)
    int tabs = 0;  // the reader's number of the paragraph's tab stops, 0 for none
    double before = 0, after = 0;  // the space above and below the paragraph
    int lineType = 0;  // QTextBlockFormat::LineHeightTypes, and its height
    double lineHeight = 0;
    int flow = 0;   // ParaFlow's bits
    int style = 0;  // \s

    bool operator==(const BlockKey&) const = default;
};

inline size_t qHash(const BlockKey& k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.left, k.right, k.first, k.align, k.pageBreak, k.layout, k.tabs, k.before, k.after,
                      k.lineType, k.lineHeight, k.flow, k.style);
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
    int cpg = 0;                    // \cpg in the text: the code page of its bytes until the next \f (0: the font's)
    bool chbrdr = false;            // \chbrdr: the border words after it describe the characters' border
};

// The words the reader knows, by family (KwInfo::family says which handler takes them).
enum class Kw : std::uint8_t {
    // structure (RtfReader.cpp)
    Uc, U, Bin, SkipDest,
    // characters and fonts, the font and colour tables
    Deff, FontTable, ColorTable, Red, Green, Blue, Plain, F, Fs, B, I, Ul, UlNone, Strike, Cf, Super, Sub, NoSuper, Up, Dn, Hidden, Caps, SCaps, Highlight, FCharset, Cpg, AnsiCpg, Mac, Pc, Pca,
    Deleted, Revised, RevAuth, RevAuthDel, RevDttm, RevDttmDel,
    Expnd, ExpndTw, CharScaleX, Kerning, CharEffect, ChBrdr,
    Char,  // a word that stands for a character
    // paragraphs, lists, tab stops and paragraph frames
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Par, Line, Tab, PageBb,
    ListTable, ListOverrideTable, Pn, List, ListLevel, LevelNfc, LevelStartAt, ListId, Ls, Ilvl,
    PnLvlBlt, PnLvlBody, PnLvlCont, PnLvl, PnStart,
    Tx, Tb, TabKindWord, TabLeaderWord,
    Absw, Absh, Posx, Posy, Phpg, Pvpg, FrameOther, ParaFlowWord, Style,
    ParaBorder,  // a word of a paragraph's borders and shading: its LayoutWord in the KwInfo's ch
    // sections and pages
    Page, TitlePg, Column,
    Section,  // a word of the page or a section: its LayoutWord in the KwInfo's ch
    // pictures and shapes
    Pict, TextDest, PngBlip, JpegBlip, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
    Shp, ShpInst, Sn, Sv, ShpTxt, ShpRslt, ShpLeft, ShpTop, ShpRight, ShpBottom, ShpBxPage, ShpByPage,
    // fields and footnotes
    Field, FldInst, FldRslt, Chftn, ChField,
    // tables
    Intbl, Cell, Row, NestCell, NestRow, NestTableProps, Itap,
    Trowd, Trleft, Trgaph, Cellx, ClBrdrT, ClBrdrL, ClBrdrB, ClBrdrR, OtherBorder, BrdrW, BrdrCf, BrdrNone,
    BrdrLine, ClPadT, ClPadL, ClPadB, ClPadR, ClVmgf, ClVmrg, ClMgf, ClMrg, ClCbPat, ClCfPat, ClShdng,
    Trql, Trqr, Trqc, Trrh, Trhdr, Trkeep, Trkeepfollow, ClVertalT, ClVertalC, ClVertalB,
};

// The words of the page, of a section (Kw::Section) and of a paragraph's borders and shading (Kw::ParaBorder).
enum LayoutWord : std::uint16_t {
    LwBrdrT = 1, LwBrdrL, LwBrdrB, LwBrdrR, LwBox, LwBrdrBtw, LwBrsp, LwCbpat, LwShading, LwSectd, LwSect,
    LwPageBorder,  // a side of the page's border (\pgbrdrt ...): kept with the section's words, as the line words after it
    LwPage,     // a word of the document's page: kept and written back before the text
    LwSection,  // a word of a section's layout: kept with the section's first paragraph
};

// The families of words, each read by its handler (Reader::characterWord ...).
enum class Family : std::uint8_t { Structure, Characters, Paragraphs, Sections, Pictures, Fields, Tables };

// The line styles of a border, as the file names them; a border keeps its style by its place here plus one.
inline constexpr const char* kBorderStyles[] = {"brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair",
                                         "brdrdashsm", "brdrdashd", "brdrdashdd", "brdrinset", "brdroutset",
                                         "brdrtriple", "brdrwavy", "brdrengrave", "brdremboss", "brdrframe"};

struct KwInfo {
    Kw kw;
    Family family = Family::Structure;
    // In the text, before anything else, the paragraph borders' handler (Paragraphs) or the sections' (Sections)
    // sees the word first, and may take it (Structure: neither).
    Family first = Family::Structure;
    // A destination word: it names its group, said with \* or not, and is its family's before \* is looked at.
    bool opens = false;
    char16_t ch = 0;
    Keep keep = Keep::Text;  // for a group read past
};

// A control word as the reader met it: what the table knows of it, its number, and where it came.
struct Word {
    const KwInfo& info;
    std::string_view name;
    bool hasParam;
    int param;
    Dest dest;     // the destination it came in (never Skip)
    bool starred;  // \* came before it
    bool fresh;    // nothing but \* before it in its group: a destination word names the whole group
    Kw kw() const { return info.kw; }
    int on() const { return !hasParam || param != 0; }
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
    static constexpr size_t kSlots = 1024;  // more than twice the words, so probes stay short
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

// The words of each family, for the keyword table (each in its family's file).
void addCharacterWords(KeywordTable& table);
void addParagraphWords(KeywordTable& table);
void addSectionWords(KeywordTable& table);
void addPictureWords(KeywordTable& table);
void addFieldWords(KeywordTable& table);
void addTableWords(KeywordTable& table);

inline int clampTwips(int v) { return std::clamp(v, -kMaxTwips, kMaxTwips); }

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
    int valign = 0;  // \clvertalt, \clvertalc, \clvertalb: 0, 1, 2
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
    int valign = 0;
    int rowHeight = 0;  // its row's \trrh
    int rowKeep = 0;    // its row's kRowKeep

    bool operator==(const CellKey&) const = default;
};

[[maybe_unused]] inline size_t qHash(const CellKey& k, size_t seed = 0) noexcept
{
    seed = qHashMulti(seed, k.was, k.background, k.pattern, k.shading, k.mergeWords, k.valign, k.rowHeight, k.rowKeep);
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
          m_pictures(file.m_pictures), m_coloursNamed(file.m_coloursNamed), m_nesting(file.m_nesting + 1), m_fonts(file.m_fonts), m_fontCodes(file.m_fontCodes),
          m_ansiCodePage(file.m_ansiCodePage), m_colours(file.m_colours),
          m_lists(file.m_lists), m_overrides(file.m_overrides), m_formats(file.m_formats)
    {
        m_st.chr.font = m_deff;  // the frame's text starts as after \plain
        m_fontTableSeen = m_colourTableSeen = m_deffSeen = m_listTableSeen = m_overrideTableSeen = true;
    }

    void run();
    // After run(): whether the file's groups were whole (see RtfIntegrity).
    RtfIntegrity integrity() const { return m_integrity; }

private:
    // --- the pass over the bytes (RtfReader.cpp)
    bool strayClose();
    void openGroup();
    bool closeGroup();  // false when the document's own group has ended
    void controlSequence();
    // A control word: looked up in the keyword table and given to its family's handler.
    void controlWord(std::string_view word, bool hasParam, int param);
    // The group of the word `in` the destination `in` is read past; one that is the text's (the word `fresh` in
    // it) is kept at its place as `keep` says.
    void readPast(Dest in, bool fresh, Keep keep);
    void dispatch(const Word& w);
    void structureWord(const Word& w);
    void textSpan();
    void textByte(unsigned char byte);
    void textChar(char16_t c);
    Dest dest() const { return m_overflow > 0 ? Dest::Skip : m_st.dest; }
    void startRunIfNeeded();
    void insertObject(const QTextCharFormat& format);
    void finish();
    // Kept groups: what becomes of a group once it ends, as its Keep says.
    void keepGroup(Keep keep);
    void keptGroupEnds(const GroupState& group);
    void insertKeptGroup(const QByteArray& group);
    // The formats of a group kept as read at its place: the text's, but for raising and lowering, which print
    // nothing of it (a footnote's mark keeps its own \super).
    RunFormat keptObjectFormat() const
    {
        RunFormat c = m_st.chr;
        c.script = ScriptNone;
        c.raise = 0;
        return c;
    }
    QByteArray ownDocument(const char* from, const char* to) const;
#ifndef BRIVOLA_RTF_PUBLIC_QT
    // Text put at `at` by its format's number, and `at` moved past it: true when the reader's cursor, at
    // `at`, was left behind (the caller moves it), false when the document moved it on.
    bool insertAt(int& at, const QString& text, int format);
    // A paragraph mark put at the cursor by its formats' numbers; the cursor moves past it.
    void insertBlockAtCursor(int blockFormat, int charFormat);
    // A row at the end of the table, whose marks move no cursor where the reader's own is the only one.
    void appendRow(QTextTable* table);
    // A paragraph mark's format and a paragraph's, given by the number the document keeps the format as (and
    // the format, where the number is -1 or the document must hear of the change).
    void putMarkFormat(int mark, int index, const QTextCharFormat& format);
    void putBlockFormat(const QTextBlock& block, int index, const QTextBlockFormat& format);
#endif
    void markStructural();
    void afterFrame(QTextFrame* frame);
    void keepDocumentProperties();

    // --- characters and fonts (RtfReadCharacters.cpp)
    void characterWord(const Word& w);
    void commitFont();
    void commitColour();
    const QTextCharFormat& charFormat(const RunFormat& c);
    int formatIndex(const RunFormat& c);
    QVariant colourValue(int index) const;
    int colourNumber(int param);
    // A border word after \chbrdr, in the text before anything else; true when the word was taken.
    bool characterBorderWord(const Word& w);
    int charBorderNumber(const QByteArray& words);
    QList<QByteArray> m_charBorders;  // the characters' borders' words, RunFormat::border's number less one

    // --- paragraphs, lists, tab stops, paragraph frames (RtfReadParagraphs.cpp)
    void paragraphWord(const Word& w);
    // A paragraph's borders' words, in the text before anything else; true when the word was taken.
    bool paragraphBorderWord(const Word& w);
    void endParagraph();
    int tabsNumber(const std::vector<TabStop>& tabs);
    ListKind listKindOf(const ParaState& p) const;
    QTextListFormat::Style listStyleFor(const ParaState& p, ListKind kind) const;
    QTextList* listToJoin(const ParaState& p, ListKind kind, int level, QTextListFormat::Style style);
    QTextList* listFor(const ParaState& p, ListKind kind, int level, QTextListFormat::Style style);
    void enterParaFrame(const FramePlace& place);
    void leaveParaFrame();

    // --- sections and pages, headers and footers (RtfReadSections.cpp)
    void sectionWord(const Word& w);
    // The page's and a section's words, in the text before anything else; true when the word was taken.
    bool sectionLayoutWord(const Word& w);
    // A line word of a side of the page's border, kept with the section's words.
    void pageBorderWord(const Word& w);
    int layoutNumber(const ParaState& para);
    void applyLayout(QTextBlockFormat& format, int number) const;
    void furnitureEnds(const GroupState& group, const QByteArray& bytes);

    // --- pictures and shapes (RtfReadPictures.cpp)
    void pictureWord(const Word& w);
    void pictureData(const char* from, const char* to);
    void endPicture(const char* end, int closingBraces);
    void endShape(const QByteArray& group);
    void shapePartEnds(const GroupState& group);  // a shape's {\sv ...} or {\shptxt ...}

    // --- fields and footnotes (RtfReadFields.cpp)
    void fieldWord(const Word& w);
    void fieldGroupEnds(const GroupState& group, const QByteArray& bytes);
    void footnoteEnds(const GroupState& group, const QByteArray& bytes);

    // --- tables (RtfReadTables.cpp)
    void tableWord(const Word& w);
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
    void nestedTable();
    void flushPendingMarks();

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
    int fieldFormat(const QByteArray& start);
    // How much the document and the paragraph being read hold: it grows with whatever is put in.
    qint64 putSoFar() const { return m_doc->characterCount() + qint64(m_text.size()); }
    // The paragraphs' tab stops, by their number in BlockKey less one.
    QHash<QByteArray, int> m_tabNumbers;
    std::vector<std::vector<TabStop>> m_tabLists;
    bool m_pictureOfShape = false;  // the picture being read is a shape's: it goes to m_shape
    int m_ownPictures = 0;
    int* m_pictures;     // pictures put into the document, for their names (shared with frames' readers)
    QSet<int> m_ownColoursNamed;
    QSet<int>* m_coloursNamed;  // colour numbers named past the colour table's end so far (shared likewise)
    int m_nesting = 0;   // 0 for the document, 1 for a text frame's content, ...
    RtfIntegrity m_integrity = RtfIntegrity::Whole;
    // Borders, sections and the page.
    int m_paraSide = -1;        // the paragraph border the words \brdrw ... describe: 0 to 3, 4 for \box, 5 \brdrbtw
    bool m_pageSide = false;    // the words \brdrw ... describe a side of the page's border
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
            const ParaBorder& b = k.borders.between;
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
    int m_rowHeight = 0;                     // \trrh
    int m_rowKeep = 0;                       // \trkeep, \trkeepfollow (kRowKeep)
    bool m_rowHeader = false;                // \trhdr
    Qt::Alignment m_rowAlign = Qt::AlignLeft;  // \trql, \trqr, \trqc
    Qt::Alignment m_tableAlign = Qt::AlignLeft;  // of the table being read
    int m_headerRows = 0;                        // its heading rows so far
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
    bool m_columnBreak = false;  // a \column read: the next paragraph starts a column
    QTextFrame* m_paraFrame = nullptr;  // the frame of the paragraphs with a frame's place being read
    FramePlace m_paraFramePlace;

    QHash<int, QString> m_fonts;
    int m_fontNumber = -1;
    QString m_fontName;
    // Each font's character set and code page as the font table gives them (\fcharset, -1 where not given;
    // \cpg, 0 where not given), and the file's code page (\ansicpg): they say how its text's bytes become
    // characters.
    struct FontCode {
        int charset = -1;
        int cpg = 0;
    };
    QHash<int, FontCode> m_fontCodes;
    FontCode m_fontCode;  // of the font table's entry being read
    int m_ansiCodePage = kAnsiCodePage;
    bool m_ansiCpgSeen = false;
    // The code page of the text's font (or \cpg), looked up again when they change.
    int m_codePageFont = -1, m_codePageCpg = 0;
    bool m_codePageKnown = false;
    const CodePage* m_codePage = nullptr;
    const CodePage& codePage();
    int charsetOf(int font) const;
    unsigned char m_lead = 0;  // the first byte of a character of two, whose second has not come yet

    struct Colour {
        int r = 0, g = 0, b = 0;
        bool set = false;
    };
    QList<Colour> m_colours;  // shared with the readers of text frames, as the other tables
    Colour m_colour;

    // A list's level: its numbers' kind (\levelnfc) and its first number (\levelstartat).
    struct ListLevel {
        std::uint8_t nfc = 0;
        int start = 1;
    };
    QHash<int, std::array<ListLevel, kMaxListLevel>> m_lists;  // \listid -> its levels
    std::array<ListLevel, kMaxListLevel> m_listNfc{};
    const ListLevel* listLevelOf(const ParaState& p) const;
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
    bool m_freshBlock = true;
    // The last \pard, and the groups open around it, where a nested table's first paragraph starts.
    const char* m_pardAt = nullptr;
    size_t m_pardDepth = 0;
    const char* m_nestedLookedTo = nullptr;  // how far a look for a nested table's rows went without finding one  // the cursor's paragraph is empty and not yet used: the next paragraph takes it

    struct KnownFormat {
        QTextCharFormat format;
        int index = -1;  // where the document keeps it, once looked up
    };
    QHash<RunFormat, KnownFormat> m_formats;
    KnownFormat& knownFormat(const RunFormat& c);
    struct RecentFormat {
        RunFormat chr;
        int index = -1;
    };
    std::array<RecentFormat, 2> m_recentFormats{};  // the formats' numbers last looked up (formatIndex)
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
#ifndef BRIVOLA_RTF_PUBLIC_QT
    QHash<std::pair<int, int>, int> m_listedBlockFormats;  // (paragraph's format, list's object) -> the two in one
#endif
    std::array<QPointer<QTextList>, kMaxListLevel + 1> m_openPn{};    // the old lists still running, by level
    std::array<QPointer<QTextList>, kMaxListLevel + 1> m_lastNumbered{};
};

}  // namespace richtext::reader
