// The RTF reader: one pass over the bytes, a stack of group states, and the paragraphs put into the document
// as each one ends. Every loop moves forward through the input, so the work follows its length, and the
// nesting, the words and their numbers are bounded, so no input can make it crash or hang. Each control word is
// looked up in the keyword table, which each family of words fills (RtfReadCharacters.cpp ...), and given to its
// family's handler; this file holds the pass itself, the text and its runs, and the groups kept as read.
#include "Rtf.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#ifndef BRIVOLA_RTF_PUBLIC_QT
#include <QtGui/private/qtextdocument_p.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "RtfReader.h"
#include "RtfShared.h"
#include "platform/Cp1252.h"

namespace richtext {
namespace reader {

namespace {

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

#ifndef BRIVOLA_RTF_PUBLIC_QT
// The document's cursors, which QTextDocumentPrivate keeps to itself: named through the explicit instantiation
// of a template, where the language allows naming a private member.
using CursorSet = QSet<QTextCursorPrivate*>;
CursorSet QTextDocumentPrivate::* cursorsMember();
template <CursorSet QTextDocumentPrivate::* Member>
struct CursorsAccess {
    friend CursorSet QTextDocumentPrivate::* cursorsMember() { return Member; }
};
template struct CursorsAccess<&QTextDocumentPrivate::cursors>;

// The document's text, all of its pieces one after the other in the order they were put in (likewise).
QString QTextDocumentPrivate::* textMember();
template <QString QTextDocumentPrivate::* Member>
struct TextAccess {
    friend QString QTextDocumentPrivate::* textMember() { return Member; }
};
template struct TextAccess<&QTextDocumentPrivate::text>;

// Whether the document has one cursor, the reader's own. After each insertion the document moves every cursor
// it has, and looking for them costs as much as the insertion itself: with the reader's cursor alone, the
// document is told not to look, and the reader moves its cursor itself. (An editor's cursor, or an outer
// reader's, is moved by the document, as ever.)
bool onlyCursor(const QTextDocumentPrivate* priv) { return (priv->*cursorsMember()).size() == 1; }

// Runs `insert`, with the document's look for cursors skipped when the reader's cursor is its only one; says
// whether it was skipped (the reader then moves its cursor itself).
template <class Insert>
bool insertAlone(QTextDocumentPrivate* priv, Insert insert)
{
    if (!onlyCursor(priv)) {
        insert();
        return false;
    }
    priv->blockCursorAdjustment = true;
    insert();
    priv->blockCursorAdjustment = false;
    return true;
}
#endif

}  // namespace

const KeywordTable& keywords()
{
    static const KeywordTable table = [] {
        KeywordTable t;
        for (const auto& [name, kw] : {std::pair{"uc", Kw::Uc}, {"u", Kw::U}, {"bin", Kw::Bin}})
            t.emplace(name, KwInfo{.kw = kw});
        // Groups whose content is not text, written with or without \*: kept at their place in the text and
        // written back there.
        for (const char* name :
             {"object", "xe", "tc", "txe", "rxe", "objdata", "objclass", "objname",
              "annotation", "atnid", "atnauthor", "atnref", "atntime", "atndate", "datafield", "formfield", "do",
              "bkmkstart", "bkmkend", "upr", "pntxta", "pntxtb", "leveltext", "levelnumbers", "listname",
              "author", "operator", "title", "subject", "keywords", "comment", "doccomm", "company"})
            t.emplace(name, KwInfo{.kw = Kw::SkipDest, .opens = true, .keep = Keep::Text});
        // Groups that belong to the document as a whole: kept and written back before its text.
        for (const char* name :
             {"stylesheet", "info", "filetbl", "revtbl", "rsidtbl", "template", "generator", "userprops",
              "docvar", "private", "fchars", "lchars", "themedata", "colorschememapping", "latentstyles",
              "datastore", "xmlnstbl", "listpicture", "pgdsctbl", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
              "aftnsepc", "aftncn", "defchp", "defpap", "mmathPr", "pgptbl", "protusertbl", "wgrffmtfilter", "pnseclvl",
              "pgdscno"})
            t.emplace(name, KwInfo{.kw = Kw::SkipDest, .opens = true, .keep = Keep::Document});
        addCharacterWords(t);
        addParagraphWords(t);
        addSectionWords(t);
        addPictureWords(t);
        addFieldWords(t);
        addTableWords(t);
        return t;
    }();
    return table;
}

void Reader::run()
{
    // One edit for the whole document: the document's users hear of it once, at the end.
    if (m_nesting == 0)
        m_cursor.beginEditBlock();
#ifndef BRIVOLA_RTF_PUBLIC_QT
    // The document's text grows by each piece put in, and each growth moved it (its room is not kept ahead):
    // room for as many characters as the file has bytes is made first (pages never written cost nothing), and
    // what is left over given back at the end.
    QString& text = QTextDocumentPrivate::get(m_doc)->*textMember();
    if (m_nesting == 0)
        text.reserve(text.size() + (m_end - m_p));
#endif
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
#ifndef BRIVOLA_RTF_PUBLIC_QT
        text.squeeze();
#endif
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
    m_lead = 0;
    m_chrChanged = true;
    if (m_overflow > 0 || int(m_stack.size()) >= kMaxDepth) {
        // What such groups hold is not read: the file is said damaged, so that nothing is lost unsaid.
        if (m_integrity == RtfIntegrity::Whole)
            m_integrity = RtfIntegrity::TooDeep;
        ++m_overflow;
        return;
    }
    m_st.fresh = false;  // a destination word after this group names the group around it no more
    // Each entry of the table names its own list: one that names none has none. A group inside an entry (a
    // level's override, a restart) is part of it.
    if (m_st.dest == Dest::ListOverrideTable && (m_stack.empty() || m_stack.back().dest != Dest::ListOverrideTable))
        m_overrideList = 0;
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
    m_lead = 0;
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

void Reader::readPast(Dest in, bool fresh, Keep keep)
{
    m_st.dest = Dest::Skip;
    if (in == Dest::Text && fresh && m_ucSkip == 0)
        keepGroup(keep);
}

void Reader::controlWord(std::string_view name, bool hasParam, int param)
{
    m_lead = 0;  // a first byte with no second one is dropped
    const KwInfo* found = keywords().find(name);
    const bool starred = m_st.starred;
    const bool fresh = m_st.fresh;
    m_st.starred = false;
    m_st.fresh = false;
    if (!found) {
        if (starred)
            readPast(dest(), fresh, Keep::Text);  // a destination this reader does not know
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
        if (m_inPicture) {  // in the picture's own group or one inside it
            m_pict.bin = true;
            // The picture's own data, as bytes: whole, and not after half a hexadecimal byte.
            if (dest() == Dest::Pict && m_ucSkip == 0) {
                if (n == param && !m_pict.half)
                    m_pict.data.append(m_p, n);
                else
                    m_pict.damaged = true;
            }
        }
        m_p += n;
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
    const Word w{*found, name, hasParam, param, d, starred, fresh};
    // A paragraph's borders and the page's and sections' words, and the words that end what the border words
    // describe: seen first in the text, \* or not.
    if (d == Dest::Text && m_st.chbrdr && characterBorderWord(w))
        return;
    if (d == Dest::Text && found->first != Family::Structure &&
        (found->first == Family::Paragraphs ? paragraphBorderWord(w) : sectionLayoutWord(w)))
        return;
    // A destination word names its group, \* or not.
    if (found->opens) {
        dispatch(w);
        return;
    }
    if (starred) {
        readPast(d, fresh, Keep::Text);  // a word this reader knows, but not as a destination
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
    if (d == Dest::Text)
        m_chrChanged = true;
    dispatch(w);
}

// Each family's handler takes its words in whatever destination they come: those of a destination of its own
// (a table of the file, a picture ...) there, the rest in the text.
void Reader::dispatch(const Word& w)
{
    using Handler = void (Reader::*)(const Word&);
    static constexpr Handler handlers[] = {&Reader::structureWord, &Reader::characterWord, &Reader::paragraphWord,
                                           &Reader::sectionWord,   &Reader::pictureWord,   &Reader::fieldWord,
                                           &Reader::tableWord};
    (this->*handlers[size_t(w.info.family)])(w);
}

void Reader::structureWord(const Word& w)
{
    if (w.kw() == Kw::SkipDest)
        readPast(w.dest, w.fresh, w.info.keep);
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
        // A code page other than Windows-1252 (but for ASCII text where it gives ASCII): byte by byte.
        const CodePage& cp = codePage();
        const bool asItIs = cp.number() == kAnsiCodePage || (spanAscii && s == start && cp.asciiSame());
        if (s < p && (cp.doubleByte() || m_lead != 0 || !asItIs)) {
            for (; s < p; ++s)
                textByte(static_cast<unsigned char>(*s));
        } else if (s < p) {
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

void Reader::insertObject(const QTextCharFormat& format)
{
    m_objects.push_back(format);
    m_runs.push_back(Run{qsizetype(m_text.size()), m_st.chr, int(m_objects.size()) - 1});
    m_text.push_back(char16_t(QChar::ObjectReplacementCharacter));
    m_chrChanged = true;  // the text after it is a run of its own
}

void Reader::textByte(unsigned char byte)
{
    if (m_ucSkip > 0 || dest() != Dest::Text) {
        textChar(cp1252::toUnicode(byte).unicode());
        return;
    }
    // The text's bytes as its font's code page gives them: one character, or two bytes for one.
    const CodePage& cp = codePage();
    if (m_lead != 0) {
        const char16_t c = cp.pair(std::exchange(m_lead, 0), byte);
        if (c != 0)
            textChar(c);
        return;
    }
    if (cp.isLead(byte)) {
        m_lead = byte;
        m_st.fresh = false;
        return;
    }
    if (cp.number() == kAnsiCodePage)
        textChar(cp1252::toUnicode(byte).unicode());
    else if (const char16_t c = cp.single(byte); c != 0)
        textChar(c);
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

void Reader::keepGroup(Keep keep)
{
    m_st.keep = keep;
    m_st.content = m_p;
}

void Reader::keptGroupEnds(const GroupState& group)
{
    const QByteArray bytes(group.start, m_p - group.start);
    switch (group.keep) {
    case Keep::Text:
        if (bytes.startsWith("{\\footnote") || bytes.startsWith("{\\*\\footnote"))
            footnoteEnds(group, bytes);
        else
            insertKeptGroup(bytes);
        break;
    case Keep::Field:
        fieldGroupEnds(group, bytes);
        break;
    case Keep::Document:
        m_docGroups += bytes;
        m_headGroup = group.start;
        break;
    case Keep::Furniture:
        furnitureEnds(group, bytes);
        break;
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
    case Keep::ShapeText:
        shapePartEnds(group);
        break;
    case Keep::Dropped:
    case Keep::None:
        break;
    }
}

void Reader::insertKeptGroup(const QByteArray& group)
{
    QTextCharFormat f = charFormat(keptObjectFormat());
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

#ifndef BRIVOLA_RTF_PUBLIC_QT
bool Reader::insertAt(int& at, const QString& text, int format)
{
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
    const bool alone = insertAlone(priv, [&] { priv->insert(at, text, format); });
    at += int(text.size());
    return alone;
}

// (As QTextCursor::insertBlock puts it, whose cursor goes on in the new paragraph.)
void Reader::insertBlockAtCursor(int blockFormat, int charFormat)
{
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
    const int at = m_cursor.position();
    if (insertAlone(priv, [&] { priv->insertBlock(at, blockFormat, charFormat); }))
        m_cursor.setPosition(at + 1);
}

// (The cursor is then put into one of the row's cells.)
void Reader::appendRow(QTextTable* table)
{
    insertAlone(QTextDocumentPrivate::get(m_doc), [table] { table->appendRows(1); });
}

namespace {

// Whether a change of format owes the document nothing but the format's number: no step to undo, and no
// layout to redo (a paragraph is laid out by the document's layout, which the document makes when it is first
// shown or printed). The reader's document is so as a rule; an editor's has its layout.
bool bareDocument(const QTextDocumentPrivate* priv) { return !priv->isUndoRedoEnabled() && priv->layout() == nullptr; }

}  // namespace

// A paragraph mark is a piece of the document's text of its own that never joins its neighbours: in a bare
// document the number of its format is put in place, as QTextDocumentPrivate::setCharFormat puts it after
// looking the format up.
void Reader::putMarkFormat(int mark, int index, const QTextCharFormat& format)
{
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
    if (index >= 0 && mark >= 0 && bareDocument(priv)) {
        auto& fragments = priv->fragmentMap();
        const uint n = fragments.findNode(mark);
        if (n != 0 && int(fragments.position(n)) == mark && fragments.size(n) == 1) {
            QTextFragmentData* const piece = fragments.fragment(n);
            const QChar c = (priv->*textMember()).at(piece->stringPosition);
            if (c == QChar::ParagraphSeparator || c == QTextBeginningOfFrame || c == QTextEndOfFrame) {
                piece->format = index;
                return;
            }
        }
    }
    priv->setCharFormat(mark, 1, format, QTextDocumentPrivate::SetFormat);
}

// The same for a paragraph's format, where neither the old format nor the new one puts the paragraph in a list.
void Reader::putBlockFormat(const QTextBlock& block, int index, const QTextBlockFormat& format)
{
    QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(m_doc);
    if (index >= 0 && block.isValid() && bareDocument(priv)) {
        QTextBlockData* const data = priv->blockMap().fragment(uint(block.fragmentIndex()));
        if (!data->layout && format.objectIndex() == -1 &&
            priv->formatCollection()->format(data->format).objectIndex() == -1) {
            data->format = index;
            return;
        }
    }
    priv->setBlockFormat(block, block, format, QTextDocumentPrivate::SetFormat);
}
#endif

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
        for (auto it = m_fonts.constBegin(); it != m_fonts.constEnd(); ++it) {
            const FontCode code = m_fontCodes.value(it.key());
            numbers.append(QVariant(QVariantList{it.key(), it.value(), code.charset, code.cpg}));
        }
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

}  // namespace reader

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
        reader::Reader reader(rtf.constData() + start, rtf.constData() + rtf.size(), document);
        reader.run();
        if (integrity)
            *integrity = reader.integrity();
    }
    document->setUndoRedoEnabled(undo);
    return true;
}

}  // namespace richtext
