// The RTF reader's character words: the font and colour tables, a run's font, size, styles and colour, and the
// words that stand for a character.
#include <QTextDocument>
#ifndef BRIVOLA_RTF_PUBLIC_QT
#include <QtGui/private/qtextdocument_p.h>
#endif

#include "RtfFields.h"
#include "RtfReader.h"

namespace richtext::reader {

void addCharacterWords(KeywordTable& t)
{
    const auto add = [&t](const char* name, Kw kw, bool opens = false) {
        t.emplace(name, KwInfo{.kw = kw, .family = Family::Characters, .opens = opens});
    };
    add("fonttbl", Kw::FontTable, true);
    add("colortbl", Kw::ColorTable, true);
    for (const auto& [name, kw] :
         {std::pair{"deff", Kw::Deff}, {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue},
          {"plain", Kw::Plain}, {"f", Kw::F}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"ulnone", Kw::UlNone},
          {"strike", Kw::Strike}, {"striked", Kw::Strike}, {"cf", Kw::Cf}, {"super", Kw::Super},
          {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuper}, {"up", Kw::Up}, {"dn", Kw::Dn},
          {"v", Kw::Hidden}, {"caps", Kw::Caps}, {"scaps", Kw::SCaps}, {"highlight", Kw::Highlight},
          {"chcbpat", Kw::Highlight}, {"fcharset", Kw::FCharset}, {"cpg", Kw::Cpg},
          {"ansicpg", Kw::AnsiCpg}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca}, {"deleted", Kw::Deleted}, {"revised", Kw::Revised}, {"revauth", Kw::RevAuth},
          {"revauthdel", Kw::RevAuthDel}, {"revdttm", Kw::RevDttm}, {"revdttmdel", Kw::RevDttmDel}})
        add(name, kw);
    // Every kind of underline is an underline.
    for (const char* name : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
                             "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
        add(name, Kw::Ul);
    const std::pair<const char*, char16_t> chars[] = {
        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
        {"bullet", 0x2022}, {"endash", 0x2013}, {"emdash", 0x2014}, {"emspace", 0x2003},
        {"enspace", 0x2002},
    };
    for (const auto& [name, ch] : chars)
        t.emplace(name, KwInfo{.kw = Kw::Char, .family = Family::Characters, .ch = ch});
}

void Reader::characterWord(const Word& w)
{
    const Kw kw = w.kw();
    const Dest d = w.dest;
    const int param = w.param;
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
        if (d == Dest::Text && w.fresh)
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
        if (d == Dest::Text && w.fresh)
            keepGroup(Keep::ColourTable);
        m_st.dest = Dest::ColorTable;
        m_colour = Colour{};
        return;
    default:
        break;
    }
    if (d == Dest::FontTable) {
        if (kw == Kw::F) {
            commitFont();
            m_fontNumber = param;
        } else if (kw == Kw::FCharset && w.hasParam) {
            m_fontCode.charset = std::clamp(param, 0, 255);
        } else if (kw == Kw::Cpg && w.hasParam) {
            m_fontCode.cpg = std::clamp(param, 0, 65535);
        }
        return;
    }
    if (d == Dest::ColorTable) {
        if (kw == Kw::Red || kw == Kw::Green || kw == Kw::Blue) {
            const int v = std::clamp(param, 0, 255);
            (kw == Kw::Red ? m_colour.r : kw == Kw::Green ? m_colour.g : m_colour.b) = v;
            m_colour.set = true;
        }
        return;
    }
    if (d != Dest::Text)
        return;
    RunFormat& chr = m_st.chr;
    const int on = w.on();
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
    case Kw::AnsiCpg:
        // The file's code page, given once at its start (read one way for all its text).
        if (!m_ansiCpgSeen && !m_textStarted && param > 0) {
            m_ansiCpgSeen = true;
            m_ansiCodePage = CodePage::of(param).number();
            m_codePageKnown = false;
        }
        break;
    case Kw::Mac:
    case Kw::Pc:
    case Kw::Pca:
        // The file's character set, where no \ansicpg says its code page.
        if (!m_ansiCpgSeen && !m_textStarted) {
            m_ansiCodePage = CodePage::of(kw == Kw::Mac ? 10000 : kw == Kw::Pc ? 437 : 850).number();
            m_codePageKnown = false;
        }
        break;
    case Kw::Plain:
        chr = RunFormat{};
        chr.font = m_deff;
        m_st.super = false;
        m_st.cpg = 0;
        break;
    case Kw::Super:
    case Kw::Sub:
    case Kw::NoSuper:
        m_st.super = kw == Kw::Super && on;
        chr.script = kw == Kw::NoSuper || !on ? ScriptNone : kw == Kw::Super ? ScriptSuper : ScriptSub;
        break;
    case Kw::Up:
    case Kw::Dn: {
        const int by = w.hasParam ? std::clamp(param, -kMaxRaise, kMaxRaise) : kDefaultRaise;
        chr.raise = kw == Kw::Up ? by : -by;
        break;
    }
    case Kw::F:
        chr.font = param;
        m_st.cpg = 0;
        break;
    case Kw::Cpg:
        m_st.cpg = std::clamp(param, 0, 65535);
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
    case Kw::Hidden:
        chr.hidden = on;
        break;
    case Kw::Caps:
        if (on || chr.caps == CapsAll)
            chr.caps = on ? CapsAll : CapsNone;
        break;
    case Kw::SCaps:
        if (on || chr.caps == CapsSmall)
            chr.caps = on ? CapsSmall : CapsNone;
        break;
    case Kw::Deleted:
    case Kw::Revised: {
        const std::uint8_t bit = kw == Kw::Deleted ? RevisionDeleted : RevisionInserted;
        chr.revision = std::uint8_t(on ? chr.revision | bit : chr.revision & ~bit);
        break;
    }
    case Kw::RevAuth:
        chr.revAuthor = std::max(param, 0);
        break;
    case Kw::RevAuthDel:
        chr.revAuthorDel = std::max(param, 0);
        break;
    case Kw::RevDttm:
        chr.revTime = param;
        break;
    case Kw::RevDttmDel:
        chr.revTimeDel = param;
        break;
    case Kw::Highlight:
        chr.highlight = std::max(colourNumber(param), 0);
        break;
    case Kw::Cf:
        chr.colour = colourNumber(param);
        break;
    case Kw::Char:
        textChar(w.info.ch);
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
    if (m_fontNumber >= 0 && (m_fontCode.charset >= 0 || m_fontCode.cpg > 0)) {
        m_fontCodes.insert(m_fontNumber, m_fontCode);
        m_codePageKnown = false;
    }
    m_fontName.clear();
    m_fontCode = FontCode{};
}

// The code page of the text's bytes: a \cpg since its font, else the font's \cpg, else its \fcharset's, else the
// file's.
const CodePage& Reader::codePage()
{
    if (m_codePageKnown && m_codePageFont == m_st.chr.font && m_codePageCpg == m_st.cpg)
        return *m_codePage;
    m_codePageKnown = true;
    m_codePageFont = m_st.chr.font;
    m_codePageCpg = m_st.cpg;
    int number = m_st.cpg;
    const auto code = m_fontCodes.constFind(m_st.chr.font);
    if (number <= 0 && code != m_fontCodes.constEnd())
        number = code->cpg > 0 ? code->cpg : codePageOfCharset(code->charset);
    m_codePage = &CodePage::of(number > 0 ? number : m_ansiCodePage);
    return *m_codePage;
}

// A font's \fcharset where it is one the text's bytes are read by (not ANSI's or the default's), else -1.
int Reader::charsetOf(int font) const
{
    const auto code = m_fontCodes.constFind(font);
    return code == m_fontCodes.constEnd() || (code->cpg <= 0 && codePageOfCharset(code->charset) == 0) ? -1
                                                                                                     : code->charset;
}

void Reader::commitColour()
{
    m_colours.push_back(m_colour);
    m_colour = Colour{};
}

const QTextCharFormat& Reader::charFormat(const RunFormat& c) { return knownFormat(c).format; }

#ifndef BRIVOLA_RTF_PUBLIC_QT
int Reader::formatIndex(const RunFormat& c)
{
    // The text's runs take turns among few formats: the last two numbers are kept at hand (once the text has
    // started, after which the formats made are never forgotten).
    for (const RecentFormat& r : m_recentFormats)
        if (r.index >= 0 && r.chr == c)
            return r.index;
    KnownFormat& known = knownFormat(c);
    if (known.index < 0)
        known.index = QTextDocumentPrivate::get(m_doc)->formatCollection()->indexForFormat(known.format);
    if (m_textStarted) {
        m_recentFormats[1] = m_recentFormats[0];
        m_recentFormats[0] = RecentFormat{c, known.index};
    }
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
    if (c.hidden)
        f.setProperty(kHidden, true);
    // A font of its own character set: the writer writes the run with that font's number and bytes.
    if (const int charset = charsetOf(c.font); charset >= 0)
        f.setProperty(kFontCharset, charset);
    if (c.script != ScriptNone)
        f.setVerticalAlignment(c.script == ScriptSuper ? QTextCharFormat::AlignSuperScript
                                                       : QTextCharFormat::AlignSubScript);
    if (c.raise != 0)
        f.setProperty(kRaise, c.raise);
    if (c.revision != 0) {
        // The change's words, in one order: its format is found again by them.
        QByteArray words;
        if (c.revision & RevisionInserted) {
            words += "\\revised";
            if (c.revAuthor > 0)
                words += "\\revauth" + QByteArray::number(c.revAuthor);
            if (c.revTime != 0)
                words += "\\revdttm" + QByteArray::number(c.revTime);
        }
        if (c.revision & RevisionDeleted) {
            words += "\\deleted";
            if (c.revAuthorDel > 0)
                words += "\\revauthdel" + QByteArray::number(c.revAuthorDel);
            if (c.revTimeDel != 0)
                words += "\\revdttmdel" + QByteArray::number(c.revTimeDel);
        }
        f.setProperty(kRevision, words);
    }
    if (c.caps != CapsNone)
        f.setFontCapitalization(c.caps == CapsAll ? QFont::AllUppercase : QFont::SmallCaps);
    if (c.highlight > 0 && c.highlight < m_colours.size() && m_colours[c.highlight].set) {
        const Colour& k = m_colours[c.highlight];
        f.setBackground(QColor(k.r, k.g, k.b));
    }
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

}  // namespace richtext::reader
