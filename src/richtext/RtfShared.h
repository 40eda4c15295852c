#pragma once
// What the RTF reader and writer agree on, so that a document written and read again comes back as it was.
#include <QChar>
#include <QHash>
#include <QHashFunctions>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace richtext::detail {

// Lengths in RTF are twips; in the document they are logical pixels, 15 twips to a pixel.
constexpr double kTwipsPerPixel = 15.0;
// A length from a file is brought into this range (22 inches either way) before use.
constexpr int kMaxTwips = 31680;
// Font sizes in half points, as \fs counts them: 1 to 1638 points; 12 points when none is given.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;
constexpr int kDefaultHalfPoints = 24;
// A list paragraph is written with its label hanging this far left of its text (\fi is the text indent
// minus this), and read back the same way.
constexpr int kListHangTwips = 360;
// List levels: \ilvl 0 to 8, the document's list indent 1 to 9.
constexpr int kMaxListLevel = 9;

// Pictures. A PNG or JPEG picture is an image in the document (QTextImageFormat, the picture as a resource of
// the document under the format's name, its size in logical pixels) whose format also holds the bytes the file
// gave, so that it is written back as it came. A picture of another kind (metafiles, bitmaps given as \bin
// data, damaged data) is an object of kKeptGroupObject that holds the whole {\pict ...} group as read and is
// written back byte for byte at its place.
enum PictureKind { PictureNone = 0, PicturePng = 1, PictureJpeg = 2 };
constexpr int kPictureBytes = QTextFormat::UserProperty + 0x201;   // QByteArray: the PNG or JPEG file
constexpr int kPictureKind = QTextFormat::UserProperty + 0x202;    // int: PictureKind
constexpr int kPicturePixelWidth = QTextFormat::UserProperty + 0x203;   // int: the picture's own pixels
constexpr int kPicturePixelHeight = QTextFormat::UserProperty + 0x204;
constexpr int kKeptGroup = QTextFormat::UserProperty + 0x205;      // QByteArray: "{\pict ...}" as read
constexpr int kKeptGroupObject = QTextFormat::UserObject + 0x52;
// A picture the file gave as a shape ({\shp ... {\sp{\sn pib}{\sv {\pict ...}}}}) holds the whole shape group
// as read and the size it was read with: while the picture keeps that size, the group is written back as it came.
constexpr int kShapeGroup = QTextFormat::UserProperty + 0x206;     // QByteArray: "{\shp ...}" as read
constexpr int kShapeWidth = QTextFormat::UserProperty + 0x207;     // double: the image's width as read
constexpr int kShapeHeight = QTextFormat::UserProperty + 0x208;
// A text frame read from a shape holds the shape group and the frame's text as read: while its text is the
// same, the group is written back as it came.
constexpr int kFrameText = QTextFormat::UserProperty + 0x209;      // QString
// A text frame read from paragraphs with a frame's place (\absw, \posx ...): the place as read,
// QVariantList{width, height, x, y, x on the page, y on the page} (twips), written back with its paragraphs.
constexpr int kParaFrame = QTextFormat::UserProperty + 0x20A;

// What the document as a whole keeps from the file, as properties of its root frame's format (which
// QTextDocument::clone() copies):
constexpr int kDocGroups = QTextFormat::UserProperty + 0x220;      // QByteArray: the file's groups before its text
constexpr int kFurniture = QTextFormat::UserProperty + 0x221;      // QVariantList of QVariantList{kind, rtf, group, rtf as read}
constexpr int kTitlePage = QTextFormat::UserProperty + 0x222;      // bool: \titlepg
// QVariantList of QVariantList{number, name, \fcharset (-1: none), \cpg (0: none)}: the font table
constexpr int kFontNumbers = QTextFormat::UserProperty + 0x224;
constexpr int kColourTable = QTextFormat::UserProperty + 0x225;    // QVariantList: QRgb, or an invalid value for "auto"
constexpr int kDefaultFont = QTextFormat::UserProperty + 0x226;    // int: \deff
// QVariantList of int: the colour numbers the file names past its colour table's end, which read as no colour
// (text or a table kept as read may name them): the colours the writer adds take other numbers.
constexpr int kColoursPast = QTextFormat::UserProperty + 0x22A;
// The list tables as read, QVariantList{"{\*\listtable ...}", "{\*\listoverridetable ...}", highest \listid,
// highest \ls}: written back, with the writer's lists after them.
constexpr int kListTables = QTextFormat::UserProperty + 0x227;
// A list read from a file's list table: an int, its \\ls times two plus one when it was a bullet list. While the
// file's table is written back and the list keeps its kind, the list is written as that \\ls. (A plain int, so that
// the lists' formats differ in their hash: the document's table of formats finds each one at once.)
constexpr int kListNumber = QTextFormat::UserProperty + 0x228;
inline int listNumberProperty(int ls, bool bullet) { return std::clamp(ls, 0, 32767) * 2 + (bullet ? 1 : 0); }
// bool, of a paragraph's format: the empty paragraph the reader leaves before a frame or table that no paragraph
// of the file took; not written.
constexpr int kStructuralBlock = QTextFormat::UserProperty + 0x229;
// int, of a numbered list's format read from a file: its first number where it is not 1 (\levelstartat).
constexpr int kListStart = QTextFormat::UserProperty + 0x22b;

// The text of a frame, its paragraphs apart by U+2029.
inline QString frameText(const QTextFrame* frame)
{
    QTextCursor c(frame->document());
    c.setPosition(frame->firstPosition());
    c.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// Tables: the padding of a cell and the width of a border a file gives none for, in twips.
constexpr int kDefaultBorderTwips = 10;

// The name under which a picture's image is a resource of the document.
constexpr const char* kPictureScheme = "brivola-picture";

// The character formats of a run of text: font and colour by their index in the file's tables (colour 0 the
// automatic one), size in half points.
struct RunFormat {
    int font = 0;
    int halfPoints = kDefaultHalfPoints;
    int colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;  // \v
    std::int8_t script = 0;  // ScriptSuper (\super), ScriptSub (\sub), else 0
    int raise = 0;           // \up (above 0) or \dn (below 0), half points
    std::int8_t caps = 0;    // CapsAll (\caps), CapsSmall (\scaps), else 0
    int highlight = 0;       // \highlight: the colour behind the text (its number in the colour table), 0 for none
    // Tracked changes: RevisionDeleted (\deleted) and RevisionInserted (\revised), with their authors (\revauthdel,
    // \revauth: their number in the file's revision table) and times (\revdttmdel, \revdttm)
    // (the writer's: revisionWords, the number of the change's words, 0 for none).
    std::uint8_t revision = 0;
    int revAuthor = 0, revAuthorDel = 0, revTime = 0, revTimeDel = 0;
    int revisionWords = 0;
    int field = 0;  // the reader's number of the field format of the run (a field's result), 0 for none
    int spacing = 0;    // \expndtw: twips added after each character (below 0: taken away)
    int scale = 100;    // \charscalex: the characters' width, per cent
    int kerning = -1;   // \kerning: pair kerning from that size on (half points; 0 off), -1 when not said
    std::uint8_t effects = 0;  // EffectOutline (\outl), EffectShadow (\shad), EffectEmboss (\embo), EffectEngrave (\impr)
    int border = 0;     // the border around the characters (\chbrdr and its words), by number; 0 for none

    bool operator==(const RunFormat&) const = default;
};

inline size_t qHash(const RunFormat& c, size_t seed = 0) noexcept
{
    return qHashMulti(seed, c.font, c.halfPoints, c.colour,
                      (c.bold ? 1 : 0) | (c.italic ? 2 : 0) | (c.underline ? 4 : 0) | (c.strike ? 8 : 0) |
                          (c.hidden ? 16 : 0) | (c.script << 5) | (c.caps << 7),
                      c.raise, c.highlight, c.revision, c.revAuthor, c.revAuthorDel, c.revTime,
                      c.revisionWords, c.field, c.spacing, c.scale, c.kerning, c.effects, c.border);
}

// Character formats Qt's own properties do not say, of a run's QTextCharFormat:
// bool: hidden text (\v): kept in the document and written back, never printed.
constexpr int kHidden = QTextFormat::UserProperty + 0x280;
// int: text raised (above 0) or lowered (below 0) by that many half points at its own size (\up, \dn); raised
// and lowered smaller text (\super, \sub) is Qt's vertical alignment.
constexpr int kRaise = QTextFormat::UserProperty + 0x281;
// int: the \fcharset of the run's font where it reads its bytes otherwise than the file's code page: the writer
// gives the run a font of that name and character set.
constexpr int kFontCharset = QTextFormat::UserProperty + 0x282;
enum Script : std::int8_t { ScriptNone = 0, ScriptSuper = 1, ScriptSub = 2 };
// Capitals (\caps) and small capitals (\scaps) are Qt's capitalization; the colour behind the text (\highlight,
// \cb, \chcbpat) its background.
enum Caps : std::int8_t { CapsNone = 0, CapsAll = 1, CapsSmall = 2 };
// QByteArray: the words of a tracked change as read ("\deleted\revauthdel1\revdttmdel...", "\revised\revauth1...");
// the text is shown as deleted or inserted, and written back with them.
constexpr int kRevision = QTextFormat::UserProperty + 0x283;
enum Revision : std::uint8_t { RevisionDeleted = 1, RevisionInserted = 2 };
// Letter spacing (\expnd, \expndtw) is Qt's absolute letter spacing, the characters' width (\charscalex) its
// font stretch. int: \kerning's size in half points, as read.
constexpr int kKerning = QTextFormat::UserProperty + 0x284;
// int: the characters' effects (CharEffect bits): outline (also Qt's text outline, for the screen), shadow, emboss,
// engrave.
constexpr int kCharEffects = QTextFormat::UserProperty + 0x285;
enum CharEffect : std::uint8_t { EffectOutline = 1, EffectShadow = 2, EffectEmboss = 4, EffectEngrave = 8 };
// QByteArray: the border around the characters as read ("\chbrdr\brdrs\brdrw10\brsp20"): written back, and
// printed as a line around the run.
constexpr int kCharBorder = QTextFormat::UserProperty + 0x286;
// A file's letter spacing and width are brought into these ranges (twips, per cent).
constexpr int kMaxSpacing = 1440;
constexpr int kMinScale = 1;
constexpr int kMaxScale = 600;
// \up and \dn with no number raise or lower by 3 points; a file's number is brought into this range.
constexpr int kDefaultRaise = 6;
constexpr int kMaxRaise = 3276;

// Characters a document never holds as text: control characters other than the tab, and the marks
// QTextDocument keeps for its own structure (paragraph separator, frame marks, object placeholders).
// The reader drops them, and the writer does not write them.
inline bool isDroppedChar(char16_t c)
{
    return (c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC;
}

// Page, sections and paragraph borders, as the file gives them:
// - the document's page words (\paperw, \paperh, \margl ... \landscape), as read: a QByteArray of the root
//   frame's format, written back before the text;
constexpr int kPageSetup = QTextFormat::UserProperty + 0x260;
// - a paragraph's borders and shading: QVariantList of the top, left, bottom and right border (each invalid, or
//   QVariantList{width, style word ("brdrs" ...; empty when not said), colour (QRgb, invalid for automatic),
//   space to the text}, twips), then the shading's colour (\cbpat; QRgb or invalid) and \shading (int or
//   invalid), and where the file gives one the line between paragraphs of the same borders (\brdrbtw, as a side);
constexpr int kParaBorders = QTextFormat::UserProperty + 0x261;
// - the first paragraph of a section: QVariantList{whether \sect came before it, the section's words from
//   \sectd on (\cols, \colsx ...) as read}.
constexpr int kSectionStart = QTextFormat::UserProperty + 0x262;

// How a paragraph flows over pages and meets its neighbours, as the file gives it (int, ParaFlow's bits, on the
// paragraph's format where any is set): \keep, \keepn, \widctl, \nowidctl, the automatic spaces \sbauto and
// \saauto (the space they make is the format's top or bottom margin), \contextualspace (no space between it
// and a neighbour of its style, whose number \s is kParaStyle).
enum ParaFlow {
    FlowKeep = 1,
    FlowKeepNext = 2,
    FlowWidows = 4,
    FlowNoWidows = 8,
    FlowAutoBefore = 16,
    FlowAutoAfter = 32,
    FlowContextual = 64,
};
constexpr int kParaFlow = QTextFormat::UserProperty + 0x2C0;
constexpr int kParaStyle = QTextFormat::UserProperty + 0x2C1;  // int: the paragraph's \s, where not 0
// The automatic space above or below a paragraph (twips), as LibreOffice gives it: more where the document asks
// for the spaces of HTML paragraphs (\htmautsp).
constexpr int kAutoSpace = 100;
constexpr int kAutoSpaceHtml = 280;
// - a paragraph that starts the next column of its section (\column before it; a page where it has none): bool.
constexpr int kColumnBreak = QTextFormat::UserProperty + 0x26A;
// Tables. The reader builds a table's columns from the edges of all its rows' cells; each cell keeps what its
// row's definition gave, so that the writer gives every row its own cells back.
// QVariantList of int, of a cell's format: the right edges (\cellx, twips) of the cells of its row that the
// cell is made of: one, or the first of a \clmgf merge and its \clmrg cells.
constexpr int kCellRights = QTextFormat::UserProperty + 0x240;
// bool, of a cell's format: the cell is a horizontal merge the file gave with \clmgf and \clmrg.
constexpr int kCellMergeWords = QTextFormat::UserProperty + 0x241;
// QVariantList{pattern colour (QRgb or invalid), background colour (QRgb or invalid), shading in hundredths of
// a per cent}, of a cell's format: the shading as read; written back while the cell's background is the colour
// made from it (kCellShadeRgb).
constexpr int kCellShading = QTextFormat::UserProperty + 0x242;
constexpr int kCellShadeRgb = QTextFormat::UserProperty + 0x243;
// QVariantList of int, of a table's format: the edges of its columns (twips, the first the left edge), as read.
constexpr int kTableEdges = QTextFormat::UserProperty + 0x244;
// QVariantList of int, of a table's format: each row's \trleft.
constexpr int kRowLefts = QTextFormat::UserProperty + 0x245;
// QByteArray, of a table's format: the table's rows as read (from its first \trowd to its last \row), and a
// digest of the table as the reader made it: while the table is the same, its rows are written back as read.
constexpr int kTableRtf = QTextFormat::UserProperty + 0x246;
// (The digest is kept as a QString, see digestProperty: Qt's table of formats hashes a string by its text but a
// QByteArray by its type alone, so that as bytes the formats of a file's tables would all share one hash and
// each table's would be compared with every one before it.)
constexpr int kTableDigest = QTextFormat::UserProperty + 0x247;
// bool, of a table's format: each of its rows as read had its own cells from the table's left edge to its right
// one: the writer gives each row its own cells back (else every row has a cell in each column, cells that span
// columns merged with \clmgf and \clmrg).
constexpr int kTableRegular = QTextFormat::UserProperty + 0x248;
// QVariantList of four QByteArray (top, left, bottom, right), of a cell's format: the line word of each of the
// cell's borders as read ("brdrth", "brdrdashsm" ...), where Qt's border style does not say it alone; the writer
// writes it back while the side's style is still the one the word gives.
constexpr int kCellBorderWords = QTextFormat::UserProperty + 0x249;
// int, of a cell's format: its row's height (\trrh, twips): at least so high, or exactly as high where negative.
constexpr int kRowHeight = QTextFormat::UserProperty + 0x24a;
// int, of a cell's format: its row is kept on one page (1, \trkeep) and the table with what follows it (2,
// \trkeepfollow).
constexpr int kRowKeep = QTextFormat::UserProperty + 0x24b;
// The border style a line word draws with, and the word written for a style.
inline QTextFrameFormat::BorderStyle borderStyleOfWord(std::string_view word)
{
    using S = QTextFrameFormat::BorderStyle;
    static constexpr std::pair<std::string_view, S> styles[] = {
        {"brdrdb", S::BorderStyle_Double},         {"brdrtriple", S::BorderStyle_Double},
        {"brdrdot", S::BorderStyle_Dotted},        {"brdrdash", S::BorderStyle_Dashed},
        {"brdrdashsm", S::BorderStyle_Dashed},     {"brdrdashd", S::BorderStyle_DotDash},
        {"brdrdashdd", S::BorderStyle_DotDotDash}, {"brdrinset", S::BorderStyle_Inset},
        {"brdroutset", S::BorderStyle_Outset},     {"brdrengrave", S::BorderStyle_Groove},
        {"brdremboss", S::BorderStyle_Ridge}};
    for (const auto& [name, style] : styles)
        if (name == word)
            return style;
    return S::BorderStyle_Solid;
}
inline const char* borderWordOfStyle(int style)
{
    switch (style) {
    case QTextFrameFormat::BorderStyle_Double: return "brdrdb";
    case QTextFrameFormat::BorderStyle_Dotted: return "brdrdot";
    case QTextFrameFormat::BorderStyle_Dashed: return "brdrdash";
    case QTextFrameFormat::BorderStyle_DotDash: return "brdrdashd";
    case QTextFrameFormat::BorderStyle_DotDotDash: return "brdrdashdd";
    case QTextFrameFormat::BorderStyle_Inset: return "brdrinset";
    case QTextFrameFormat::BorderStyle_Outset: return "brdroutset";
    case QTextFrameFormat::BorderStyle_Groove: return "brdrengrave";
    case QTextFrameFormat::BorderStyle_Ridge: return "brdremboss";
    default: return "brdrs";
    }
}
// Edges of two rows' cells this close (twips) are one column edge.
constexpr int kEdgeTolerance = 10;
// The digest of a table: its structure, formats and text. `formats` keeps the digests of the document's formats,
// for the next table of the same document: by their number, and the last few made by the format (the cells of
// two tables differ in their table's number alone).
struct FormatDigests {
    QHash<int, QByteArray> byIndex;
    QList<std::pair<QTextFormat, QByteArray>> recent;
    std::pair<QTextFormat, QByteArray> lastTable;  // the last table format given to tableDigest
    // Formats their maker knows to differ from another one in the number of their object alone (a cell's in
    // one table and another), by their numbers: the digest of that one is theirs.
    QHash<int, int> sameAs;
};
// `tableFormat`, where given, stands for the table's own format.
QByteArray tableDigest(const QTextTable* table, FormatDigests* formats, const QTextFormat* tableFormat = nullptr);
// The digest as the value of kTableDigest: its bytes as UTF-16 units, never converted.
inline QString digestProperty(const QByteArray& digest)
{
    return QString(reinterpret_cast<const QChar*>(digest.constData()), digest.size() / qsizetype(sizeof(QChar)));
}
// Fields, tab stops and footnotes.
// A field's result is text of the document whose runs keep the field: the field's group as read up to its
// result ("{\field\flddirty{\*\fldinst PAGE }"), written back before the result, and a number that keeps two
// fields side by side apart. A field without a result is kept as read (kKeptGroup, "{\field ...}").
constexpr int kFieldStart = QTextFormat::UserProperty + 0x250;   // QByteArray
constexpr int kFieldNumber = QTextFormat::UserProperty + 0x251;  // int
// A paragraph's tab stops as read, of its QTextBlockFormat: QVariantList of ints, three for each stop: its
// position in twips from the text's left edge, its TabKind and its TabLeader. The left, right, centre and
// decimal ones are also the format's tab positions.
constexpr int kTabStops = QTextFormat::UserProperty + 0x252;
enum TabKind { TabLeft = 0, TabRight = 1, TabCentre = 2, TabDecimal = 3, TabBar = 4 };
enum TabLeader { LeaderNone = 0, LeaderDot = 1, LeaderHyphen = 2, LeaderUnderline = 3, LeaderThick = 4,
                 LeaderEqual = 5, LeaderMiddleDot = 6 };
constexpr int kMaxTabStops = 64;
// A footnote ({\footnote ...}) is an object of kKeptGroupObject with the group as read; its content as an RTF
// document of its own (the file's font and colour tables, then the content), as it is now and as it was read:
// while they are the same, the group is written back as it came, else from the document.
constexpr int kFootnoteRtf = QTextFormat::UserProperty + 0x253;   // QByteArray
constexpr int kFootnoteRead = QTextFormat::UserProperty + 0x254;  // QByteArray
// bool: the object is an automatic footnote mark (\chftn), kept as "{\chftn}".
constexpr int kFootnoteMark = QTextFormat::UserProperty + 0x255;

}  // namespace richtext::detail
