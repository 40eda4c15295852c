// The RTF writer: RTF 1.x as word processors write it. Windows-1252 text, \uN? for the rest; a font and a
// colour table built from the formats in use; each paragraph opened with \pard and its own layout, each
// run preceded by the character formats that change. A list paragraph carries its label as {\pntext} and
// its numbering in the old {\*\pn} form that every reader of RTF knows, and also names its list (\ls) in
// a list table, so that readers that know lists keep two lists apart even where one follows the other.
#include "Rtf.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RtfCodePages.h"
#include "RtfFields.h"
#include "RtfShared.h"
#include "platform/Cp1252.h"

namespace richtext {
namespace {

using namespace detail;

const char kHex[] = "0123456789abcdef";

// The bytes being written: appending a byte at a time must cost next to nothing.
struct Out {
    std::string s;
    Out& operator+=(char c)
    {
        s.push_back(c);
        return *this;
    }
    Out& operator+=(const char* t)
    {
        s.append(t);
        return *this;
    }
    Out& operator<<(int n) { return *this << static_cast<long long>(n); }
    Out& operator<<(long long n)
    {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
        s.append(buffer, end);
        return *this;
    }
    Out& operator<<(const char* t) { return *this += t; }
    Out& operator<<(char c) { return *this += c; }
};

bool isBullet(const QTextList* list)
{
    const QTextListFormat::Style style = list->format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

// A border's line word as kept from a file ("brdrs", "brdrdb" ...): only such a word is written back.
bool isLineWord(const QByteArray& word)
{
    return word.startsWith("brdr") && word.size() < 16 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Pixels to twips, then `shift` added, brought into the range a reader accepts.
int toTwips(double pixels, int shift = 0)
{
    const double t = std::round(pixels * kTwipsPerPixel) + shift;
    return int(std::clamp(t, double(-kMaxTwips), double(kMaxTwips)));
}

class Writer {
public:
    explicit Writer(const QTextDocument* document);
    QByteArray run();

private:
    template <typename Item>
    RunFormat formatOf(const Item& item);
    RunFormat makeFormat(const QTextCharFormat& format);
    int fontIndex(const QString& family);
    void writeFormat(const RunFormat& f);
    void openRevision(const RunFormat& f);
    void closeRevision();
    void writeParagraphStart(const QTextBlock& block);
    void writeSectionStart(const QTextBlockFormat& format);
    void writeParagraphBorders(const QTextBlockFormat& format);
    // `depth`: 0 outside tables, 1 in a table's cell, 2 in a cell of a table nested in a cell.
    void writeParagraph(const QTextBlock& block, const char* end, int depth);
    void writeItems(QTextFrame::iterator it, QTextFrame::iterator end, int depth, bool endsCell);
    void writeTextFrame(const QTextFrame* frame, int depth);
    std::vector<int> columnRights(const QTextTable* table) const;
    void writeNestedTable(const QTextTable* table);
    void writeTable(const QTextTable* table);
    void writeCellDefinition(const QTextTableCellFormat& format);
    void writeRowWords(const QTextTable* table, int row);
    void endTable();
    void writeFurniture();
    void writeDocumentBody(const QTextDocument* document);
    void readFileTables();
    int colourIndex(QRgb rgb);
    void word(const char* w);
    void word(const char* w, int n);
    void text(QStringView s);
    void picture(const QTextCharFormat& format);
    void footnote(const QTextCharFormat& format);
    void switchField(const QTextCharFormat& format);
    void openField();
    void writeTabStops(const QTextBlockFormat& format);
    // `codePage`: the code page of the text's font where it is not Windows-1252.
    static void escape(Out& out, QStringView s, bool& needSpace, const CodePage* codePage = nullptr);
    const CodePage* codePageOf(int font);

    const QTextDocument* m_doc;
    QString m_rawText;  // the text of m_doc in one piece, indexed by document position
    std::string m_frameWords;  // the place of the text frame whose paragraphs are being written
    Out m_body;
    bool m_needSpace = false;  // the last thing written is a control word: text must be kept apart
    RunFormat m_cur;           // the character formats in force in the body

    QString m_defaultFamily;
    QFont m_defaultFont;
    std::vector<std::pair<int, QString>> m_fonts;  // number and name: the file's fonts, then those added
    QHash<QString, int> m_fontIndex;
    // The file's fonts of a character set of their own: their \fcharset and \cpg as read, by number, and the
    // number of each name in each such set.
    QHash<int, std::pair<int, int>> m_fontCodes;
    QHash<std::pair<QString, int>, int> m_charsetFontIndex;
    int m_codePageFont = -1;
    const CodePage* m_codePage = nullptr;
    int m_nextFont = 0;
    QByteArray m_fileListTable, m_fileOverrides;  // the entries of the file's list tables, written back first
    qint64 m_listIdBase = 0;                      // the writer's list n is \listid base + n and \ls base + n
    int m_lsBase = 0;
    int m_deff = 0;
    std::vector<qint64> m_colours;  // entries 1 on of the colour table; -1 for an automatic one
    qint64 m_colourZero = -1;       // entry 0, -1 for the automatic colour
    int m_automaticColour = 0;      // the entry that text with no colour names
    QHash<QRgb, int> m_colourIndex;
    QSet<int> m_coloursPast;  // numbers the file names past its colour table's end: no colour is added there
    QVariant m_lastSection;  // the section start of the paragraph written last
    std::vector<std::unique_ptr<QTextDocument>> m_furnitureDocuments;  // kept to the end: lists are known by address
    QHash<int, RunFormat> m_formats;  // by the document's format index
    RunFormat m_beforeRevision;  // the formats in force before the tracked change's group written last
    // Words kept as read, each numbered from 1 in the order met, as a run's format names them.
    struct NumberedWords {
        QList<QByteArray> words;
        QHash<QByteArray, int> numbers;
        int number(const QByteArray& w)
        {
            auto it = numbers.constFind(w);
            if (it == numbers.constEnd()) {
                words.append(w);
                it = numbers.insert(w, int(words.size()));
            }
            return *it;
        }
        const char* operator[](int n) const { return words[n - 1].constData(); }
    };
    NumberedWords m_revisionWords;  // the words of the tracked changes met: RunFormat::revisionWords
    NumberedWords m_borderWords;    // the characters' borders met: RunFormat::border
    FormatDigests m_formatDigests;  // for tableDigest
    QHash<const QTextList*, int> m_listCounts;
    std::vector<const QTextList*> m_lists;  // in the order met: list n is \lsN
    QHash<const QTextList*, int> m_listNumbers;
    // The field whose result is being written: its start, its number, and the formats in force before it.
    QByteArray m_fieldStart;
    int m_fieldNumber = 0;
    bool m_skipMark = false;   // the footnote's number is written: its mark at the start of its text is not
    bool m_openField = false;  // the field switched to is opened after the formats of its text
    RunFormat m_beforeField;
};

Writer::Writer(const QTextDocument* document)
    : m_doc(document), m_defaultFont(document->defaultFont())
{
    m_defaultFamily = m_defaultFont.families().value(0, m_defaultFont.family());
    readFileTables();
    if (m_fonts.empty())
        fontIndex(m_defaultFamily);  // font 0, the default; a file's table keeps its own
}

// A document read from a file keeps the file's font and colour tables: they are written back with their
// numbers, so that the groups kept as read keep their fonts and colours.
void Writer::readFileTables()
{
    const QTextFrameFormat rf = m_doc->rootFrame()->frameFormat();
    if (rf.hasProperty(kFontNumbers)) {
        QSet<int> numbers;
        for (const QVariant& item : rf.property(kFontNumbers).toList()) {
            const QVariantList f = item.toList();
            if (f.size() < 2)
                continue;
            const int number = std::clamp(f[0].toInt(), 0, 32767);
            if (numbers.contains(number))
                continue;
            numbers.insert(number);
            m_fonts.emplace_back(number, f[1].toString());
            m_nextFont = std::max(m_nextFont, number + 1);
            const int charset = f.size() >= 4 ? f[2].toInt() : -1, cpg = f.size() >= 4 ? f[3].toInt() : 0;
            if ((charset >= 0 && charset <= 255) || (cpg > 0 && cpg <= 65535))
                m_fontCodes.insert(number, {std::clamp(charset, -1, 255), std::clamp(cpg, 0, 65535)});
        }
        std::sort(m_fonts.begin(), m_fonts.end());
        // A family the table names twice is written with its lowest number, whatever order the list has; so
        // is one of a character set of its own.
        for (const auto& [number, family] : m_fonts) {
            if (!m_fontIndex.contains(family))
                m_fontIndex.insert(family, number);
            const auto code = m_fontCodes.constFind(number);
            if (code != m_fontCodes.constEnd() && code->first >= 0 && !m_charsetFontIndex.contains({family, code->first}))
                m_charsetFontIndex.insert({family, code->first}, number);
        }
        m_deff = std::clamp(rf.intProperty(kDefaultFont), 0, 32767);
        m_cur.font = m_deff;
    }
    const QVariantList lists = rf.property(kListTables).toList();
    if (lists.size() == 4) {
        // The groups' entries: what follows the table's word, up to the closing brace.
        const auto entries = [](const QByteArray& group, const char* word) {
            const qsizetype at = group.indexOf(word);
            const qsizetype length = qsizetype(qstrlen(word));
            return at < 0 || !group.endsWith('}') ? QByteArray() : group.mid(at + length, group.size() - at - length - 1);
        };
        m_fileListTable = entries(lists[0].toByteArray(), "listtable");
        m_fileOverrides = entries(lists[1].toByteArray(), "listoverridetable");
        m_listIdBase = std::clamp<qint64>(lists[2].toLongLong(), 0, qint64(1) << 40);
        m_lsBase = int(std::clamp<qint64>(lists[3].toLongLong(), 0, 30000));
    }
    const QVariantList colours = rf.property(kColourTable).toList();
    for (const QVariant& n : rf.property(kColoursPast).toList())
        m_coloursPast.insert(n.toInt());
    for (qsizetype i = 1; i < colours.size(); ++i) {
        if (!colours[i].isValid()) {
            m_colours.push_back(-1);
            continue;
        }
        const QRgb rgb = QRgb(colours[i].toUInt()) & 0xFFFFFF;
        m_colours.push_back(qint64(rgb));
        if (!m_colourIndex.contains(rgb))
            m_colourIndex.insert(rgb, int(i));
    }
    // Entry 0 is the automatic colour, unless the file gave it a value (as old writers do): then it keeps it,
    // which the text and the groups kept as read that name no colour have.
    if (!colours.isEmpty() && colours[0].isValid()) {
        m_colourZero = qint64(QRgb(colours[0].toUInt()) & 0xFFFFFF);
        m_colourIndex.insert(QRgb(m_colourZero), 0);
    }
    // Text with no colour of its own then names an automatic entry: the file's first, or one added.
    if (m_colourZero >= 0) {
        const auto automatic = std::find(m_colours.begin(), m_colours.end(), -1);
        if (automatic != m_colours.end()) {
            m_automaticColour = int(automatic - m_colours.begin()) + 1;
        } else {
            m_colours.push_back(-1);
            m_automaticColour = int(m_colours.size());
        }
    }
}

int Writer::fontIndex(const QString& family)
{
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd())
        return *it;
    const int n = m_nextFont++;
    m_fonts.emplace_back(n, family);
    m_fontIndex.insert(family, n);
    return n;
}

int Writer::colourIndex(QRgb rgb)
{
    rgb &= 0xFFFFFF;
    auto c = m_colourIndex.constFind(rgb);
    if (c == m_colourIndex.constEnd()) {
        // A number the file names as no colour stays one: an automatic entry in its place.
        while (m_coloursPast.contains(int(m_colours.size()) + 1))
            m_colours.push_back(-1);
        m_colours.push_back(qint64(rgb));
        c = m_colourIndex.insert(rgb, int(m_colours.size()));  // entry 0 is the automatic colour
    }
    return *c;
}

// The formats of a fragment or an empty paragraph, worked out once for each format of the document.
template <typename Item>
RunFormat Writer::formatOf(const Item& item)
{
    const int index = item.charFormatIndex();
    auto it = m_formats.constFind(index);
    if (it == m_formats.constEnd())
        it = m_formats.insert(index, makeFormat(item.charFormat()));
    return *it;
}

RunFormat Writer::makeFormat(const QTextCharFormat& format)
{
    RunFormat f;
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() || families.first().isEmpty() ? m_defaultFamily : families.first();
    // Text read in a font of a character set of its own goes back to that font, and to its bytes.
    const auto charsetFont = format.hasProperty(kFontCharset)
                                 ? m_charsetFontIndex.constFind({family, format.intProperty(kFontCharset)})
                                 : m_charsetFontIndex.constEnd();
    f.font = charsetFont != m_charsetFontIndex.constEnd() ? *charsetFont : fontIndex(family);
    double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : m_defaultFont.pointSizeF();
    if (points <= 0)
        points = kDefaultHalfPoints / 2.0;
    f.halfPoints = int(std::clamp(std::round(points * 2), double(kMinHalfPoints), double(kMaxHalfPoints)));
    const int weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : m_defaultFont.weight();
    f.bold = weight >= QFont::DemiBold;
    f.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : m_defaultFont.italic();
    f.underline = format.hasProperty(QTextFormat::TextUnderlineStyle) || format.hasProperty(QTextFormat::FontUnderline)
                      ? format.fontUnderline()
                      : m_defaultFont.underline();
    f.strike = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : m_defaultFont.strikeOut();
    f.hidden = format.boolProperty(kHidden);
    const QTextCharFormat::VerticalAlignment va = format.verticalAlignment();
    f.script = va == QTextCharFormat::AlignSuperScript ? ScriptSuper
               : va == QTextCharFormat::AlignSubScript ? ScriptSub
                                                         : ScriptNone;
    f.raise = std::clamp(format.intProperty(kRaise), -kMaxRaise, kMaxRaise);
    if (format.hasProperty(kRevision)) {
        // A tracked change's words as read: written back while they are such words alone.
        static const QRegularExpression words(
            QStringLiteral("^(\\\\(revised|deleted|revauth\\d{1,6}|revauthdel\\d{1,6}|revdttm-?\\d{1,10}|revdttmdel-?\\d{1,10}))+$"));
        const QByteArray change = format.property(kRevision).toByteArray();
        if (change.size() < 200 && words.match(QString::fromLatin1(change)).hasMatch()) {
            f.revisionWords = m_revisionWords.number(change);
            const QList<QByteArray> parts = change.split('\\');
            f.revision = std::uint8_t((parts.contains("revised") ? RevisionInserted : 0) |
                                      (parts.contains("deleted") ? RevisionDeleted : 0));
        }
    }
    if (format.hasProperty(QTextFormat::FontLetterSpacing) &&
        format.fontLetterSpacingType() == QFont::AbsoluteSpacing)
        f.spacing = int(std::clamp(std::round(format.fontLetterSpacing() * kTwipsPerPixel), double(-kMaxSpacing),
                                   double(kMaxSpacing)));
    if (format.hasProperty(QTextFormat::FontStretch) && format.fontStretch() > 0)
        f.scale = std::clamp(format.fontStretch(), kMinScale, kMaxScale);
    if (format.hasProperty(kKerning))
        f.kerning = std::clamp(format.intProperty(kKerning), 0, kMaxHalfPoints);
    f.effects = std::uint8_t(format.intProperty(kCharEffects) & 0xF);
    if (format.hasProperty(QTextFormat::TextOutline) && format.textOutline().style() != Qt::NoPen)
        f.effects |= EffectOutline;
    if (format.hasProperty(kCharBorder)) {
        // The border's words as read: written back while they are such words alone.
        static const QRegularExpression words(QStringLiteral("^\\\\chbrdr(\\\\(brdr[a-z]{1,12}|brsp)\\d{0,5})*$"));
        const QByteArray border = format.property(kCharBorder).toByteArray();
        if (border.size() < 220 && words.match(QString::fromLatin1(border)).hasMatch()) {
            f.border = m_borderWords.number(border);
        }
    }
    if (format.hasProperty(QTextFormat::FontCapitalization)) {
        const QFont::Capitalization caps = format.fontCapitalization();
        f.caps = caps == QFont::AllUppercase ? CapsAll : caps == QFont::SmallCaps ? CapsSmall : CapsNone;
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush &&
        !format.isTableCellFormat())  // a cell's background is the cell's
        f.highlight = colourIndex(format.background().color().rgb());
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        f.colour = colourIndex(format.foreground().color().rgb());
    else
        f.colour = m_automaticColour;
    return f;
}

void Writer::word(const char* w)
{
    m_body += '\\';
    m_body += w;
    m_needSpace = true;
}

void Writer::word(const char* w, int n)
{
    m_body << '\\' << w << n;
    m_needSpace = true;
}

void Writer::writeFormat(const RunFormat& f)
{
    if (f.font != m_cur.font)
        word("f", f.font);
    if (f.halfPoints != m_cur.halfPoints)
        word("fs", f.halfPoints);
    if (f.bold != m_cur.bold)
        word(f.bold ? "b" : "b0");
    if (f.italic != m_cur.italic)
        word(f.italic ? "i" : "i0");
    if (f.underline != m_cur.underline)
        word(f.underline ? "ul" : "ulnone");
    if (f.strike != m_cur.strike)
        word(f.strike ? "strike" : "strike0");
    if (f.hidden != m_cur.hidden)
        word(f.hidden ? "v" : "v0");
    if (f.script != m_cur.script)
        word(f.script == ScriptSuper ? "super" : f.script == ScriptSub ? "sub" : "nosupersub");
    if (f.caps != m_cur.caps) {
        if (m_cur.caps != CapsNone)
            word(m_cur.caps == CapsAll ? "caps0" : "scaps0");
        if (f.caps != CapsNone)
            word(f.caps == CapsAll ? "caps" : "scaps");
    }
    if (f.highlight != m_cur.highlight)
        word("highlight", f.highlight);
    if (f.raise != m_cur.raise) {
        // The size the raise counts from, said even where it is the default: word processors take a raise in
        // a size not said as one of another size.
        if (f.raise != 0 && f.halfPoints == m_cur.halfPoints)
            word("fs", f.halfPoints);
        if (f.raise >= 0)
            word("up", f.raise);
        else
            word("dn", -f.raise);
    }
    if (f.colour != m_cur.colour)
        word("cf", f.colour);
    if (f.spacing != m_cur.spacing) {
        // Quarter points for the readers that know no twips, then the twips.
        word("expnd", f.spacing / 5);
        word("expndtw", f.spacing);
    }
    if (f.scale != m_cur.scale)
        word("charscalex", f.scale);
    // Kerning not said after kerning said is kerning off (\kerning0), as a reader takes it after \plain.
    const int kerning = f.kerning < 0 && m_cur.kerning >= 0 ? 0 : f.kerning;
    if (kerning != m_cur.kerning)
        word("kerning", kerning);
    if (f.effects != m_cur.effects) {
        static constexpr std::pair<std::uint8_t, const char*> effects[] = {
            {EffectOutline, "outl"}, {EffectShadow, "shad"}, {EffectEmboss, "embo"}, {EffectEngrave, "impr"}};
        for (const auto& [bit, name] : effects)
            if ((f.effects & bit) != (m_cur.effects & bit))
                (f.effects & bit) ? word(name) : word(name, 0);
    }
    if (f.border != m_cur.border) {
        if (f.border > 0) {
            m_body += m_borderWords[f.border];
            m_needSpace = true;
        } else {
            m_body += "\\chbrdr\\brdrnone";
            m_needSpace = true;
        }
    }
    // A tracked change is a group of its own (openRevision): its words are not the text's.
    const int revisionWords = m_cur.revisionWords;
    const std::uint8_t revision = m_cur.revision;
    m_cur = f;
    m_cur.kerning = kerning;
    m_cur.revisionWords = revisionWords;
    m_cur.revision = revision;
}

// A tracked change's text is written in a group that starts with its words: word processors end a change with its
// group alone (they take \revised0 for \revised). The group is the innermost one: it ends before a field's
// result does, and at the paragraph's end.
void Writer::openRevision(const RunFormat& f)
{
    if (f.revisionWords == m_cur.revisionWords)
        return;
    closeRevision();
    if (f.revisionWords == 0)
        return;
    m_beforeRevision = m_cur;
    m_body += '{';
    m_body += m_revisionWords[f.revisionWords];
    m_needSpace = true;
    m_cur.revisionWords = f.revisionWords;
    m_cur.revision = f.revision;
}

void Writer::closeRevision()
{
    if (m_cur.revisionWords == 0)
        return;
    m_body += '}';
    m_needSpace = false;
    m_cur = m_beforeRevision;
}

void Writer::writeParagraphStart(const QTextBlock& block)
{
    const QTextBlockFormat bf = block.blockFormat();
    writeSectionStart(bf);
    word("pard");
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        word("pagebb");
    const int flow = bf.intProperty(kParaFlow);
    for (const auto& [bit, name] : {std::pair{FlowKeep, "keep"}, {FlowKeepNext, "keepn"}, {FlowWidows, "widctl"},
                                    {FlowNoWidows, "nowidctl"}, {FlowContextual, "contextualspace"}})
        if (flow & bit)
            word(name);
    // The style's number where the paragraph or a neighbour is told from its neighbours by it.
    if (const int style = std::clamp(bf.intProperty(kParaStyle), 0, 32767); style > 0) {
        const auto contextual = [](const QTextBlock& b) {
            return b.isValid() && (b.blockFormat().intProperty(kParaFlow) & FlowContextual);
        };
        if (contextual(block) || contextual(block.previous()) || contextual(block.next()))
            word("s", style);
    }
    if (bf.boolProperty(kColumnBreak))
        word("column");
    if (!m_frameWords.empty()) {
        m_body += m_frameWords.c_str();
        m_needSpace = true;
    }
    const Qt::Alignment a = bf.alignment();
    if (a & Qt::AlignJustify)
        word("qj");
    else if (a & Qt::AlignHCenter)
        word("qc");
    else if (a & Qt::AlignRight)
        word("qr");

    const QTextList* list = block.textList();
    const int indent = list ? std::clamp(list->format().indent(), 1, kMaxListLevel) : std::max(bf.indent(), 0);
    const int left = toTwips(bf.leftMargin() + indent * m_doc->indentWidth());
    const int right = toTwips(bf.rightMargin());
    const int first = toTwips(bf.textIndent(), list ? -kListHangTwips : 0);
    if (first != 0)
        word("fi", first);
    if (left != 0)
        word("li", left);
    if (right != 0)
        word("ri", right);
    if (const int before = std::clamp(toTwips(bf.topMargin()), 0, kMaxTwips); before != 0)
        word("sb", before);
    if (const int after = std::clamp(toTwips(bf.bottomMargin()), 0, kMaxTwips); after != 0)
        word("sa", after);
    if (flow & FlowAutoBefore)
        word("sbauto", 1);
    if (flow & FlowAutoAfter)
        word("saauto", 1);
    // The line spacing: exactly (\sl negative), at least, or a multiple of single spacing in 240ths.
    const double height = bf.lineHeight();
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
    case QTextBlockFormat::MinimumHeight:
        if (const int twips = std::clamp(toTwips(height), 1, kMaxTwips); height > 0) {
            word("sl", bf.lineHeightType() == QTextBlockFormat::FixedHeight ? -twips : twips);
            word("slmult", 0);
        }
        break;
    case QTextBlockFormat::ProportionalHeight:
        if (height > 0) {
            word("sl", int(std::clamp(std::round(height * 2.4), 1.0, double(kMaxTwips))));
            word("slmult", 1);
        }
        break;
    default:
        break;
    }
    writeParagraphBorders(bf);
    writeTabStops(bf);
    if (!list)
        return;

    auto number = m_listNumbers.constFind(list);
    if (number == m_listNumbers.constEnd()) {
        const QVariant read = list->format().property(kListNumber);
        const int ls = read.toInt() / 2;
        if (!m_fileListTable.isEmpty() && !m_fileOverrides.isEmpty() && read.typeId() == QMetaType::Int && ls > 0 &&
            (read.toInt() % 2 == 1) == isBullet(list)) {
            number = m_listNumbers.insert(list, std::clamp(ls, 1, 32767) - m_lsBase);  // the file's list
        } else {
            m_lists.push_back(list);
            number = m_listNumbers.insert(list, int(m_lists.size()));
        }
    }
    if (isBullet(list)) {
        m_body += "{\\pntext\\f0\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'95}}";
    } else {
        const int n = ++m_listCounts[list];
        m_body << "{\\pntext\\f0 " << n << ".\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart" << n
               << "\\pndec{\\pntxta.}}";
    }
    // After the {\*\pn} group, which some readers would otherwise let override it.
    word("ls", *number + m_lsBase);
    if (indent > 1)
        word("ilvl", indent - 1);
}

// The code page a font's text is written in: its own, where the file gave it one; else Windows-1252 (none).
const CodePage* Writer::codePageOf(int font)
{
    if (font == m_codePageFont)
        return m_codePage;
    m_codePageFont = font;
    m_codePage = nullptr;
    const auto code = m_fontCodes.constFind(font);
    if (code != m_fontCodes.constEnd()) {
        const int number = code->second > 0 ? code->second : codePageOfCharset(code->first);
        if (number > 0 && CodePage::of(number).number() != kAnsiCodePage)
            m_codePage = &CodePage::of(number);
    }
    return m_codePage;
}

void Writer::escape(Out& out, QStringView s, bool& needSpace, const CodePage* codePage)
{
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c == u'\t') {
            out += "\\tab";
            needSpace = true;
            continue;
        }
        if (c == 0x2028) {
            out += "\\line";
            needSpace = true;
            continue;
        }
        if (isDroppedChar(c))
            continue;
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
            needSpace = false;
            continue;
        }
        if (c < 0x80 && (!codePage || codePage->asciiSame())) {
            if (needSpace)
                out += ' ';
            out += char(c);
            needSpace = false;
            continue;
        }
        if (codePage) {
            // The font's own bytes for the character where it has them, else the character by its number.
            const QByteArray bytes = codePage->encode(c);
            for (const char byte : bytes) {
                const auto b = static_cast<unsigned char>(byte);
                if (b >= 0x20 && b < 0x80 && b != '\\' && b != '{' && b != '}') {
                    if (needSpace)
                        out += ' ';
                    out += char(b);
                } else {
                    out += "\\'";
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
                needSpace = false;
            }
            if (!bytes.isEmpty())
                continue;
        }
        const int b = c < 0x80 ? -1 : cp1252::fromUnicode(qc);
        if (b >= 0) {
            out += "\\'";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out << "\\u" << (c > 0x7FFF ? int(c) - 0x10000 : int(c)) << '?';
        }
        needSpace = false;
    }
}

void Writer::text(QStringView s) { escape(m_body, s, m_needSpace, codePageOf(m_cur.font)); }

// A picture as {\pict\pngblip ...} (or \jpegblip for the JPEG bytes it was read with) with its size, its data
// in hexadecimal; a group kept as read goes back as it came.
void Writer::picture(const QTextCharFormat& format)
{
    const QByteArray kept = keptRtfGroup(format);
    if (!kept.isEmpty()) {
        m_body.s.append(kept.constData(), size_t(kept.size()));
        m_needSpace = false;
        return;
    }
    if (!format.isImageFormat())
        return;
    const QTextImageFormat image = format.toImageFormat();
    // A shape's picture at the size it was read with: the shape as it came.
    const QByteArray shape = format.property(kShapeGroup).toByteArray();
    if (!shape.isEmpty() && qFuzzyCompare(image.width() + 1, format.doubleProperty(kShapeWidth) + 1) &&
        qFuzzyCompare(image.height() + 1, format.doubleProperty(kShapeHeight) + 1)) {
        m_body.s.append(shape.constData(), size_t(shape.size()));
        m_needSpace = false;
        return;
    }
    QByteArray bytes = pictureFileBytes(format);
    bool jpeg = format.intProperty(kPictureKind) == PictureJpeg;
    int pixelWidth = format.intProperty(kPicturePixelWidth);
    int pixelHeight = format.intProperty(kPicturePixelHeight);
    if (bytes.isEmpty() || pixelWidth <= 0 || pixelHeight <= 0) {
        // A picture not read from a file: its image as PNG.
        const QImage picture = pictureImage(m_doc, format);
        if (picture.isNull())
            return;
        if (bytes.isEmpty()) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!picture.save(&buffer, "PNG"))
                return;
            jpeg = false;
        }
        pixelWidth = picture.width();
        pixelHeight = picture.height();
    }
    // The size on the page; a picture without one is as large as its pixels.
    const int width = std::clamp(toTwips(image.width() > 0 ? image.width() : pixelWidth), 1, kMaxTwips);
    const int height = std::clamp(toTwips(image.height() > 0 ? image.height() : pixelHeight), 1, kMaxTwips);
    m_body << (jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip") << "\\picw" << pixelWidth << "\\pich" << pixelHeight
           << "\\picwgoal" << width << "\\pichgoal" << height << "\r\n";
    std::string& out = m_body.s;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
        if (i % 64 == 63 && i + 1 < bytes.size())
            out.append("\r\n");
    }
    out.push_back('}');
    m_needSpace = false;
}

// A paragraph's tab stops: as read, with their kinds and leaders, else the document's tab positions.
void Writer::writeTabStops(const QTextBlockFormat& format)
{
    const QVariantList stops = format.property(kTabStops).toList();
    if (!stops.isEmpty()) {
        static const char* const kinds[] = {nullptr, "tqr", "tqc", "tqdec", nullptr};
        static const char* const leaders[] = {nullptr, "tldot", "tlhyph", "tlul", "tlth", "tleq", "tlmdot"};
        for (qsizetype i = 0; i + 2 < stops.size() && i < 3 * kMaxTabStops; i += 3) {
            const int kind = std::clamp(stops[i + 1].toInt(), 0, int(TabBar));
            const int leader = std::clamp(stops[i + 2].toInt(), 0, int(LeaderMiddleDot));
            if (kinds[kind])
                word(kinds[kind]);
            if (leaders[leader])
                word(leaders[leader]);
            word(kind == TabBar ? "tb" : "tx", std::clamp(stops[i].toInt(), 0, kMaxTwips));
        }
        return;
    }
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    for (qsizetype i = 0; i < tabs.size() && i < kMaxTabStops; ++i) {
        const QTextOption::Tab& t = tabs[i];
        if (t.type == QTextOption::RightTab)
            word("tqr");
        else if (t.type == QTextOption::CenterTab)
            word("tqc");
        else if (t.type == QTextOption::DelimiterTab)
            word("tqdec");
        word("tx", std::clamp(toTwips(t.position), 0, kMaxTwips));
    }
}

// Text that is a field's result is written in the field's group, after its start as read; a link made
// in the program is a HYPERLINK field. Called for each piece of a paragraph and, with no format, at its end.
void Writer::switchField(const QTextCharFormat& format)
{
    QByteArray start;
    int number = 0;
    if (format.hasProperty(kFieldStart)) {
        start = format.property(kFieldStart).toByteArray();
        number = format.intProperty(kFieldNumber);
    } else if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        start = hyperlinkFieldStart(format.anchorHref());
    }
    if (number == m_fieldNumber && start == m_fieldStart)
        return;
    if (!m_fieldStart.isEmpty()) {
        closeRevision();
        m_body += "}}";
        m_needSpace = false;
        m_cur = m_beforeField;  // the result's group ends, and its formats with it
    }
    m_fieldStart = start;
    m_fieldNumber = number;
    // The field opens once the formats of its text are written: they hold in its result.
    m_openField = !start.isEmpty();
}

void Writer::openField()
{
    if (!m_openField)
        return;
    m_openField = false;
    m_beforeField = m_cur;
    if (m_needSpace)
        m_body += ' ';
    m_body.s.append(m_fieldStart.constData(), size_t(m_fieldStart.size()));
    m_body += "{\\fldrslt";
    m_needSpace = true;
}

// A footnote: as read while its content is unchanged, else from its content.
void Writer::footnote(const QTextCharFormat& format)
{
    const QByteArray rtf = format.property(kFootnoteRtf).toByteArray();
    if (rtf == format.property(kFootnoteRead).toByteArray()) {
        picture(format);  // the group kept as read
        return;
    }
    auto document = std::make_unique<QTextDocument>();
    if (!readRtf(rtf, document.get()))
        return;
    // Its own group, with formats and fields of its own.
    const RunFormat outer = m_cur;
    const RunFormat beforeRevision = m_beforeRevision;
    m_cur.revisionWords = 0;  // changes in its text are groups of its own
    m_cur.revision = 0;
    const QByteArray fieldStart = std::exchange(m_fieldStart, QByteArray());
    const int fieldNumber = std::exchange(m_fieldNumber, 0);
    const RunFormat beforeField = m_beforeField;
    m_body += "{\\footnote";
    m_needSpace = true;
    // Its number first, as word processors write it, where its text starts with it; no paragraph end after
    // its last paragraph.
    const QTextBlock first = document->begin();
    if (first.isValid() && !first.begin().atEnd() && first.begin().fragment().charFormat().boolProperty(kFootnoteMark)) {
        word("chftn");
        m_skipMark = true;
    }
    writeDocumentBody(document.get());
    m_skipMark = false;
    if (m_body.s.ends_with("\\par\r\n"))
        m_body.s.resize(m_body.s.size() - 6);
    m_body += '}';
    m_needSpace = false;
    m_cur = outer;
    m_beforeRevision = beforeRevision;
    m_fieldStart = fieldStart;
    m_fieldNumber = fieldNumber;
    m_beforeField = beforeField;
    m_furnitureDocuments.push_back(std::move(document));  // kept to the end: lists are known by address
}

void Writer::writeParagraph(const QTextBlock& block, const char* end, int depth)
{
    // The document's text in one piece, indexed by document position, so that no fragment is copied out.
    const QString& raw = m_rawText;
    const QStringView all(raw);
    writeParagraphStart(block);
    if (depth > 0)
        word("intbl");
    if (depth > 1)
        word("itap", depth);
    bool any = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat cf = fragment.charFormat();
        // The footnote's number written before its paragraph: its mark is not written again.
        bool skipMark = false;
        if (m_skipMark && cf.boolProperty(kFootnoteMark)) {
            m_skipMark = false;
            skipMark = true;
            if (fragment.length() == 1)
                continue;
        }
        const RunFormat f = formatOf(fragment);
        if (f.revisionWords != m_cur.revisionWords)
            closeRevision();
        switchField(cf);
        writeFormat(f);
        openField();
        openRevision(f);
        if (cf.isImageFormat() || cf.objectType() == kKeptGroupObject) {
            // One picture for each object mark: pictures of one format side by side share a fragment.
            const bool note = cf.hasProperty(kFootnoteRtf);
            for (const QChar c : all.mid(fragment.position(), fragment.length())) {
                if (c != QChar::ObjectReplacementCharacter)
                    continue;
                if (skipMark)
                    skipMark = false;
                else
                    note ? footnote(cf) : picture(cf);
            }
            any = true;
            continue;
        }
        text(all.mid(fragment.position(), fragment.length()));
        any = true;
    }
    closeRevision();
    switchField(QTextCharFormat());
    if (!any)
        writeFormat(formatOf(block));
    word(end);
    m_body += "\r\n";
    m_needSpace = false;
}

// The paragraphs, tables and frames from `it` to `end` in their order, in a table's cell when depth is above 0
// (the last paragraph ending the cell when endsCell). A table in a cell is a nested table; one nested deeper is
// written as its cell's paragraphs.
void Writer::writeItems(QTextFrame::iterator it, QTextFrame::iterator end, int depth, bool endsCell)
{
    const QTextFrame::iterator first = it;
    while (it != end) {
        QTextFrame::iterator next = it;
        ++next;
        if (const QTextFrame* child = it.currentFrame()) {
            const auto* table = qobject_cast<const QTextTable*>(child);
            if (table && depth == 0)
                writeTable(table);
            else if (table && depth == 1)
                writeNestedTable(table);
            else if (table)
                writeItems(child->begin(), child->end(), depth, false);
            else
                writeTextFrame(child, depth);
        } else if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            // The paragraph a document holds before a frame or table at the start of its frame, or between two,
            // that the reader left empty (a copy of the document keeps the first one, but not its mark).
            const bool structural = block.length() == 1 &&
                                    (block.blockFormat().boolProperty(kStructuralBlock) ||
                                     (it == first && next != end && next.currentFrame() &&
                                      block.blockFormat().propertyCount() == 0));
            if (!structural)
                writeParagraph(block, endsCell && next == end ? (depth > 1 ? "nestcell" : "cell") : "par", depth);
        }
        it = next;
    }
}

// A text frame: the shape it was read from while its text is the same, else its paragraphs with the frame's
// place (as read from paragraphs, or the shape's size and place on the page).
void Writer::writeTextFrame(const QTextFrame* frame, int depth)
{
    const QTextFrameFormat ff = frame->frameFormat();
    const QByteArray shape = ff.property(kShapeGroup).toByteArray();
    if (!shape.isEmpty() && ff.property(kFrameText).toString() == frameText(frame)) {
        m_body.s.append(shape.constData(), size_t(shape.size()));
        m_body += "\r\n";
        m_needSpace = false;
        return;
    }
    const QVariantList place = ff.property(kParaFrame).toList();
    int width = toTwips(ff.width().rawValue());
    int height = -toTwips(ff.height().rawValue());  // exact
    int x = int(std::clamp(ff.doubleProperty(FramePageX), double(-kMaxTwips), double(kMaxTwips)));
    int y = int(std::clamp(ff.doubleProperty(FramePageY), double(-kMaxTwips), double(kMaxTwips)));
    bool onPageX = ff.hasProperty(FramePageX), onPageY = ff.hasProperty(FramePageY);
    QByteArray placeWords;
    if (place.size() >= 6) {
        if (place.size() >= 7)
            placeWords = place[6].toByteArray();
        width = place[0].toInt();
        height = place[1].toInt();
        x = place[2].toInt();
        y = place[3].toInt();
        onPageX = place[4].toBool();
        onPageY = place[5].toBool();
    }
    Out words;
    words << "\\absw" << std::clamp(width, 0, kMaxTwips);
    if (height != 0)
        words << "\\absh" << std::clamp(height, -kMaxTwips, kMaxTwips);
    if (onPageX)
        words << "\\phpg";
    if (onPageX || x != 0)
        words << "\\posx" << x;
    if (onPageY)
        words << "\\pvpg";
    if (onPageY || y != 0)
        words << "\\posy" << y;
    words.s.append(placeWords.constData(), size_t(placeWords.size()));
    const std::string outer = m_frameWords;
    m_frameWords = words.s;
    writeItems(frame->begin(), frame->end(), depth, false);
    m_frameWords = outer;
}

// A table as RTF rows: as read while it is the table read, else each row's cells with their borders, padding,
// shading and right edges (each cell's own edge as read, where it is still at its column's), then their
// paragraphs.
void Writer::writeTable(const QTextTable* table)
{
    const QTextTableFormat tf = table->format();
    const QByteArray asRead = tf.property(kTableRtf).toByteArray();
    if (!asRead.isEmpty() && m_frameWords.empty() && tf.property(kTableDigest).toString() == digestProperty(tableDigest(table, &m_formatDigests))) {
        // Its numbered paragraphs are counted, that the labels of the paragraphs after it that go on in their
        // lists go on from them.
        for (QTextBlock b = m_doc->findBlock(table->firstPosition()); b.isValid() && b.position() <= table->lastPosition(); b = b.next())
            if (const QTextList* list = b.textList(); list && !isBullet(list))
                ++m_listCounts[list];
        m_body.s.append(asRead.constData(), size_t(asRead.size()));
        endTable();
        return;
    }
    const int columns = table->columns();
    const std::vector<int> right = columnRights(table);
    const QVariantList edges = tf.property(kTableEdges).toList();
    const QVariantList lefts = tf.property(kRowLefts).toList();
    // Each row's own cells as read, or a cell in every column.
    const bool regular = edges.size() == columns + 1 && tf.boolProperty(kTableRegular);
    const int gap = toTwips(tf.cellPadding());
    // The rows start from plain formats, as the reader keeps a table's rows to be written back.
    m_body += "\\pard\\plain";
    m_cur = RunFormat{};
    m_cur.font = m_deff;
    for (int r = 0; r < table->rows(); ++r) {
        m_body << "\\trowd\\trgaph" << gap;
        writeRowWords(table, r);
        const int rowLeft = regular && lefts.size() == table->rows() ? std::clamp(lefts[r].toInt(), -kMaxTwips, kMaxTwips)
                                                                     : right[0];
        if (rowLeft != 0)
            m_body << "\\trleft" << rowLeft;
        // Each cell's paragraphs, or nothing for the part of a merged cell below its first row or beside its
        // first cell.
        std::vector<std::optional<QTextTableCell>> cells;
        int previous = rowLeft;  // the right edge written last: the next is beyond it
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::clamp(cell.column() + std::max(cell.columnSpan(), 1) - c, 1, columns - c);
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            const int end = c + span;
            // The cell's edges as read while the table's columns are those read and its last edge is still at
            // its column's: one wide cell, or merged with \clmgf and \clmrg as read. Else a cell that spans
            // columns is a merge of a cell in each, so that every column has its edge in the row.
            std::vector<int> rights;
            if (regular)
                for (const QVariant& v : f.property(kCellRights).toList())
                    rights.push_back(std::clamp(v.toInt(), -kMaxTwips, kMaxTwips + 64));
            bool mergeWords = false;
            if (!rights.empty() && std::abs(rights.back() - right[size_t(end)]) <= kEdgeTolerance &&
                rights.front() > previous) {
                mergeWords = f.boolProperty(kCellMergeWords) && rights.size() > 1;
                if (!mergeWords)
                    rights.erase(rights.begin(), rights.end() - 1);
            } else {
                rights.clear();
                for (int k = c + 1; k <= end; ++k)
                    rights.push_back(right[size_t(k)]);
                mergeWords = rights.size() > 1;
            }
            for (size_t part = 0; part < rights.size(); ++part) {
                if (cell.rowSpan() > 1 || cell.row() != r)
                    m_body << (cell.row() == r ? "\\clvmgf" : "\\clvmrg");
                if (mergeWords)
                    m_body << (part == 0 ? "\\clmgf" : "\\clmrg");
                writeCellDefinition(f);
                const int edge = std::max(rights[part], previous + 1);
                m_body << "\\cellx" << edge;
                previous = edge;
                if (part == 0 && cell.row() == r)
                    cells.emplace_back(cell);
                else
                    cells.emplace_back();
            }
            c = end;
        }
        m_body += "\r\n";
        m_needSpace = false;
        for (const std::optional<QTextTableCell>& cell : cells) {
            if (!cell) {
                m_body += "\\pard\\intbl\\cell\r\n";
                continue;
            }
            writeItems(cell->begin(), cell->end(), 1, true);
        }
        m_body += r + 1 < table->rows() ? "\\row\r\n" : "\\row";
    }
    endTable();
}

// A table in a table's cell, as word processors write one: each row's cells, their paragraphs marked \itap2 and
// each cell's last ending with \nestcell, then the row's definition in {\*\nesttableprops ... \nestrow} and,
// for readers that know no nested tables, a paragraph end. Cells merged across are one wide cell.
void Writer::writeNestedTable(const QTextTable* table)
{
    const int columns = table->columns();
    const std::vector<int> right = columnRights(table);
    const int gap = toTwips(table->format().cellPadding());
    for (int r = 0; r < table->rows(); ++r) {
        std::vector<std::pair<QTextTableCell, int>> cells;  // each cell of the row and the column it ends at
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int end = c + std::clamp(cell.column() + std::max(cell.columnSpan(), 1) - c, 1, columns - c);
            cells.emplace_back(cell, end);
            c = end;
        }
        for (const auto& [cell, end] : cells) {
            if (cell.row() == r) {
                writeItems(cell.begin(), cell.end(), 2, true);
            } else {
                m_body += "\\pard\\intbl\\itap2\\nestcell\r\n";
                m_needSpace = false;
            }
        }
        m_body << "{\\*\\nesttableprops\\trowd\\trgaph" << gap;
        writeRowWords(table, r);
        if (right[0] != 0)
            m_body << "\\trleft" << right[0];
        int previous = right[0];
        for (const auto& [cell, end] : cells) {
            if (cell.rowSpan() > 1 || cell.row() != r)
                m_body << (cell.row() == r ? "\\clvmgf" : "\\clvmrg");
            writeCellDefinition(cell.format().toTableCellFormat());
            previous = std::max(right[size_t(end)], previous + 1);
            m_body << "\\cellx" << previous;
        }
        m_body += "\\nestrow}{\\nonesttables\\par}\r\n";
        m_needSpace = false;
    }
}

// The right edges of the table's columns (the first, its left edge): as read, else from the columns' widths on
// an A4 page with margins of 2 cm.
std::vector<int> Writer::columnRights(const QTextTable* table) const
{
    const QTextTableFormat tf = table->format();
    const int columns = table->columns();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    // The text's width on an A4 page with margins of 2 cm, for the columns that have no fixed width.
    constexpr double kTextTwips = 9638;
    std::vector<int> right(size_t(columns) + 1, 0);
    const QVariantList edges = tf.property(kTableEdges).toList();
    if (edges.size() == columns + 1) {
        // The columns as read.
        for (int c = 0; c <= columns; ++c)
            right[size_t(c)] = std::clamp(edges[c].toInt(), -kMaxTwips, kMaxTwips + 64);
    } else {
        double fixed = 0;
        int loose = 0;
        for (int c = 0; c < columns; ++c) {
            const QTextLength l = constraints.value(c);
            if (l.type() == QTextLength::FixedLength)
                fixed += l.rawValue() * kTwipsPerPixel;
            else if (l.type() == QTextLength::PercentageLength)
                fixed += l.rawValue() * kTextTwips / 100;
            else
                ++loose;
        }
        const double looseTwips = loose > 0 ? std::max(kTextTwips - fixed, 720.0 * loose) / loose : 0;
        double edge = 0;
        for (int c = 0; c < columns; ++c) {
            const QTextLength l = constraints.value(c);
            edge += l.type() == QTextLength::FixedLength        ? l.rawValue() * kTwipsPerPixel
                    : l.type() == QTextLength::PercentageLength ? l.rawValue() * kTextTwips / 100
                                                                : looseTwips;
            right[size_t(c) + 1] = int(std::clamp(std::round(edge), 1.0, double(kMaxTwips)));
        }
    }
    return right;
}

// After a table's last \row: the rows leave the character formats as their last cell had them, so the text
// after starts afresh.
void Writer::endTable()
{
    m_body += "\\plain\r\n";
    m_needSpace = false;
    m_cur = RunFormat{};
    m_cur.font = m_deff;
}

// A cell's borders, padding and shading, the words before its \cellx.
// A row's own words: the table's place between the margins, the row's height, whether it is a heading row and
// whether it is kept on one page (the first of its cells that says).
void Writer::writeRowWords(const QTextTable* table, int row)
{
    const QTextTableFormat tf = table->format();
    if (tf.alignment() & Qt::AlignHCenter)
        m_body << "\\trqc";
    else if (tf.alignment() & Qt::AlignRight)
        m_body << "\\trqr";
    if (row < tf.headerRowCount())
        m_body << "\\trhdr";
    int height = 0, keep = 0;
    for (int c = 0; c < table->columns() && height == 0 && keep == 0; ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (!cell.isValid() || cell.row() != row)
            continue;
        const QTextCharFormat f = cell.format();
        height = std::clamp(f.intProperty(kRowHeight), -kMaxTwips, kMaxTwips);
        keep = f.intProperty(kRowKeep);
    }
    if (height != 0)
        m_body << "\\trrh" << height;
    if (keep & 1)
        m_body << "\\trkeep";
    if (keep & 2)
        m_body << "\\trkeepfollow";
}

void Writer::writeCellDefinition(const QTextTableCellFormat& f)
{
    if (f.verticalAlignment() == QTextCharFormat::AlignMiddle)
        m_body << "\\clvertalc";
    else if (f.verticalAlignment() == QTextCharFormat::AlignBottom)
        m_body << "\\clvertalb";
    const double widths[4] = {f.topBorder(), f.leftBorder(), f.bottomBorder(), f.rightBorder()};
    const QBrush brushes[4] = {f.topBorderBrush(), f.leftBorderBrush(), f.bottomBorderBrush(), f.rightBorderBrush()};
    const char* sides[4] = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"};
    static constexpr int styleProperty[4] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
                                             QTextFormat::TableCellBottomBorderStyle,
                                             QTextFormat::TableCellRightBorderStyle};
    const QVariantList keptWords = f.property(kCellBorderWords).toList();
    for (int side = 0; side < 4; ++side) {
        // A side without a style is a plain line; one whose style is none is no line.
        const int style = f.hasProperty(styleProperty[side]) ? f.intProperty(styleProperty[side])
                                                              : int(QTextFrameFormat::BorderStyle_Solid);
        if (widths[side] <= 0 || style == QTextFrameFormat::BorderStyle_None)
            continue;
        // The line's word as read while it still draws in the side's style, else the style's own word.
        QByteArray word = side < keptWords.size() ? keptWords[side].toByteArray() : QByteArray();
        if (!isLineWord(word) || int(borderStyleOfWord(std::string_view(word.constData(), size_t(word.size())))) != style)
            word = borderWordOfStyle(style);
        m_body << sides[side] << "\\" << word.constData() << "\\brdrw" << std::clamp(toTwips(widths[side]), 1, 1440);
        if (brushes[side].style() != Qt::NoBrush)
            m_body << "\\brdrcf" << colourIndex(brushes[side].color().rgb());
    }
    const int padProperty[4] = {QTextFormat::TableCellTopPadding, QTextFormat::TableCellLeftPadding,
                                QTextFormat::TableCellBottomPadding, QTextFormat::TableCellRightPadding};
    const char* pads[4] = {"\\clpadft3\\clpadt", "\\clpadfl3\\clpadl", "\\clpadfb3\\clpadb", "\\clpadfr3\\clpadr"};
    for (int side = 0; side < 4; ++side)
        if (f.hasProperty(padProperty[side]))
            m_body << pads[side] << std::clamp(toTwips(f.doubleProperty(padProperty[side])), 0, kMaxTwips);
    // The shading as read while the background is the colour it made, else the background's colour.
    const QBrush background = f.background();
    if (background.style() == Qt::NoBrush)
        return;
    const QRgb rgb = background.color().rgb() & 0xFFFFFF;
    const QVariantList shading = f.property(kCellShading).toList();
    if (shading.size() == 3 && f.hasProperty(kCellShadeRgb) && (QRgb(f.property(kCellShadeRgb).toUInt()) & 0xFFFFFF) == rgb) {
        if (shading[1].isValid())
            m_body << "\\clcfpat" << colourIndex(QRgb(shading[1].toUInt()) & 0xFFFFFF);
        if (shading[0].isValid())
            m_body << "\\clcbpat" << colourIndex(QRgb(shading[0].toUInt()) & 0xFFFFFF);
        const int percent = std::clamp(shading[2].toInt(), 0, 10000);
        if (percent > 0)
            m_body << "\\clshdng" << percent;
        return;
    }
    m_body << "\\clcbpat" << colourIndex(rgb);
}

// The page header and footer: as read while unchanged, else written from their own documents.
void Writer::writeFurniture()
{
    const QTextFrameFormat rf = m_doc->rootFrame()->frameFormat();
    if (rf.boolProperty(kTitlePage))
        word("titlepg");
    for (const QVariant& item : rf.property(kFurniture).toList()) {
        const QVariantList f = item.toList();
        if (f.size() != 4)
            continue;
        const QByteArray rtf = f[1].toByteArray();
        const QByteArray group = f[2].toByteArray();
        if (!group.isEmpty() && rtf == f[3].toByteArray()) {
            m_body.s.append(group.constData(), size_t(group.size()));
            m_needSpace = false;
            continue;
        }
        QString kind = f[0].toString();
        kind.removeIf([](QChar c) { return c < u'a' || c > u'z'; });
        if (kind.isEmpty())
            continue;
        auto document = std::make_unique<QTextDocument>();
        if (!readRtf(rtf, document.get()))
            continue;
        m_body << "{\\" << kind.toLatin1().constData();
        m_needSpace = true;
        writeDocumentBody(document.get());
        m_body += "}\r\n";
        m_needSpace = false;
        m_furnitureDocuments.push_back(std::move(document));
    }
}

// Another document's paragraphs, with this document's tables, in a group of their own.
void Writer::writeDocumentBody(const QTextDocument* document)
{
    const QTextDocument* own = m_doc;
    const QString ownText = m_rawText;
    const QHash<int, RunFormat> ownFormats = m_formats;
    const RunFormat ownCurrent = m_cur;
    const QVariant ownSection = m_lastSection;
    m_lastSection = QVariant();
    m_doc = document;
    m_rawText = document->toRawText();
    m_formats.clear();
    writeItems(document->rootFrame()->begin(), document->rootFrame()->end(), false, false);
    m_doc = own;
    m_rawText = ownText;
    m_formats = ownFormats;
    m_cur = ownCurrent;
    m_lastSection = ownSection;
}

// A section that starts at the paragraph: \sect where one came before it, and its words as read. A paragraph
// that took its format from the one before (a paragraph added by the editor) starts none.
void Writer::writeSectionStart(const QTextBlockFormat& format)
{
    const QVariant start = format.property(kSectionStart);
    const bool same = start == m_lastSection;
    m_lastSection = start;
    if (!start.isValid() || same)
        return;
    const QVariantList section = start.toList();
    if (section.size() != 2)
        return;
    if (section[0].toBool())
        word("sect");
    const QByteArray words = section[1].toByteArray();
    // Only control words, as the reader keeps them.
    if (words.startsWith('\\') && !words.contains('{') && !words.contains('}')) {
        m_body.s.append(words.constData(), size_t(words.size()));
        m_needSpace = true;
    }
}

// The paragraph's borders and shading as read.
void Writer::writeParagraphBorders(const QTextBlockFormat& format)
{
    if (!format.hasProperty(kParaBorders))
        return;
    const QVariantList borders = format.property(kParaBorders).toList();
    // The four sides, then (after the shading) the line between paragraphs of the same borders.
    static const char* const sides[5] = {"brdrt", "brdrl", "brdrb", "brdrr", "brdrbtw"};
    for (int s = 0; s < 5; ++s) {
        const int at = s < 4 ? s : 6;
        const QVariantList b = at < borders.size() ? borders[at].toList() : QVariantList();
        if (b.size() != 4)
            continue;
        word(sides[s]);
        const QByteArray style = b[1].toByteArray();
        if (isLineWord(style))
            word(style.constData());
        if (const int width = std::clamp(b[0].toInt(), 0, 1440); width > 0)
            word("brdrw", width);
        if (const int space = std::clamp(b[3].toInt(), 0, 1440); space > 0)
            word("brsp", space);
        if (b[2].isValid())
            word("brdrcf", colourIndex(QRgb(b[2].toUInt())));
    }
    if (borders.size() >= 6) {
        if (borders[4].isValid())
            word("cbpat", colourIndex(QRgb(borders[4].toUInt())));
        if (borders[5].isValid())
            word("shading", std::clamp(borders[5].toInt(), 0, 10000));
    }
}

QByteArray Writer::run()
{
    m_rawText = m_doc->toRawText();
    m_body.s.reserve(size_t(m_rawText.size()) + size_t(m_rawText.size()) / 4 + 256);
    writeFurniture();
    writeItems(m_doc->rootFrame()->begin(), m_doc->rootFrame()->end(), false, false);

    Out out;
    out << "{\\rtf1\\ansi\\ansicpg1252\\deff" << m_deff << "\\uc1{\\fonttbl";
    for (const auto& [number, family] : m_fonts) {
        const auto code = m_fontCodes.constFind(number);
        out << "{\\f" << number << "\\fnil\\fcharset" << (code != m_fontCodes.constEnd() ? std::max(code->first, 0) : 0);
        if (code != m_fontCodes.constEnd() && code->second > 0)
            out << "\\cpg" << code->second;
        out += ' ';
        QString name = family;
        name.remove(u';');
        bool needSpace = false;
        escape(out, name, needSpace);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ";
    if (m_colourZero >= 0)
        out << "\\red" << qRed(QRgb(m_colourZero)) << "\\green" << qGreen(QRgb(m_colourZero)) << "\\blue" << qBlue(QRgb(m_colourZero));
    out << ';';
    for (const qint64 c : m_colours) {
        if (c >= 0)
            out << "\\red" << qRed(QRgb(c)) << "\\green" << qGreen(QRgb(c)) << "\\blue" << qBlue(QRgb(c));
        out << ';';
    }
    out += "}\r\n";
    const QByteArray groups = m_doc->rootFrame()->frameFormat().property(kDocGroups).toByteArray();
    if (!groups.isEmpty()) {
        out.s.append(groups.constData(), size_t(groups.size()));
        out += "\r\n";
    }
    if (!m_lists.empty() || !m_fileListTable.isEmpty() || !m_fileOverrides.isEmpty()) {
        // Each list of the writer's with its levels up to its own, all of its kind: a bullet, or the level's
        // number and a dot; then the file's lists, as read (after the writer's, which whatever they hold
        // cannot hide).
        out += "{\\*\\listtable";
        for (size_t n = 1; n <= m_lists.size(); ++n) {
            const QTextList* list = m_lists[n - 1];
            const bool bullet = isBullet(list);
            const int levels = std::clamp(list->format().indent(), 1, kMaxListLevel);
            out << "\r\n{\\list\\listtemplateid" << static_cast<long long>(m_listIdBase + qint64(n));
            if (levels == 1)
                out << "\\listsimple";
            for (int level = 0; level < levels; ++level) {
                out << (bullet ? "{\\listlevel\\levelnfc23" : "{\\listlevel\\levelnfc0")
                    << "\\leveljc0\\levelfollow0\\levelstartat1";
                if (bullet)
                    out << "{\\leveltext\\'01\\'95;}{\\levelnumbers;}";
                else
                    out << "{\\leveltext\\'02\\'0" << char('0' + level) << ".;}{\\levelnumbers\\'01;}";
                out << "\\fi-" << kListHangTwips << "\\li" << (level + 1) * 2 * kListHangTwips << '}';
            }
            out << "\\listid" << static_cast<long long>(m_listIdBase + qint64(n)) << '}';
        }
        out.s.append(m_fileListTable.constData(), size_t(m_fileListTable.size()));
        out += "}\r\n{\\*\\listoverridetable";
        for (size_t n = 1; n <= m_lists.size(); ++n)
            out << "{\\listoverride\\listid" << static_cast<long long>(m_listIdBase + qint64(n)) << "\\listoverridecount0\\ls"
                << static_cast<long long>(m_lsBase + qint64(n)) << '}';
        out.s.append(m_fileOverrides.constData(), size_t(m_fileOverrides.size()));
        out += "}\r\n";
    }
    const QByteArray page = m_doc->rootFrame()->frameFormat().property(kPageSetup).toByteArray();
    if (!page.isEmpty()) {
        out.s.append(page.constData(), size_t(page.size()));
        out += "\r\n";
    }
    QByteArray rtf;
    rtf.reserve(qsizetype(out.s.size() + m_body.s.size() + 1));
    rtf.append(out.s.data(), qsizetype(out.s.size()));
    rtf.append(m_body.s.data(), qsizetype(m_body.s.size()));
    rtf.append('}');
    return rtf;
}

}  // namespace

QByteArray writeRtf(const QTextDocument* document)
{
    return Writer(document).run();
}

}  // namespace richtext
