// The RTF reader's words of the page and of sections (kept for the writer and the printer), page breaks, and the
// page headers and footers.
#include <cctype>

#include "RtfReader.h"

namespace richtext::reader {

namespace {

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

}  // namespace

void addSectionWords(KeywordTable& t)
{
    t.emplace("page", KwInfo{.kw = Kw::Page, .family = Family::Sections});
    t.emplace("titlepg", KwInfo{.kw = Kw::TitlePg, .family = Family::Sections});
    t.emplace("column", KwInfo{.kw = Kw::Column, .family = Family::Sections});
    const auto layout = [&t](const char* name, LayoutWord id) {
        t.emplace(name, KwInfo{.kw = Kw::Section, .family = Family::Sections, .first = Family::Sections,
                               .ch = char16_t(id)});
    };
    layout("sectd", LwSectd);
    layout("sect", LwSect);
    for (const char* name : {"paperw", "paperh", "margl", "margr", "margt", "margb", "gutter", "landscape",
                             "margmirror", "facingp", "deftab", "widowctrl", "htmautsp"})
        layout(name, LwPage);
    for (const char* name : {"cols", "colsx", "colno", "colsr", "colw", "linebetcol", "sbknone", "sbkcol",
                             "sbkpage", "sbkeven", "sbkodd", "pgwsxn", "pghsxn", "marglsxn", "margrsxn",
                             "margtsxn", "margbsxn", "guttersxn", "margmirsxn", "lndscpsxn", "headery", "footery",
                             "pgnstarts", "pgnrestart", "pgncont", "pgndec", "pgnucrm", "pgnlcrm", "pgnucltr",
                             "pgnlcltr", "vertalt", "vertalc", "vertalb", "vertalj", "endnhere", "ltrsect", "rtlsect",
                             "pgbrdrhead", "pgbrdrfoot", "pgbrdropt", "pgbrdrsnap"})
        layout(name, LwSection);
    // The sides of the page's border; the line words after each (\brdrs, \brdrw ..., and \brdrart, a picture's
    // border) are its.
    for (const char* name : {"pgbrdrt", "pgbrdrl", "pgbrdrb", "pgbrdrr"})
        layout(name, LwPageBorder);
    t.emplace("brdrart", KwInfo{.kw = Kw::BrdrLine, .family = Family::Tables, .first = Family::Paragraphs});
    for (const char* name : {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf"})
        t.emplace(name, KwInfo{.kw = Kw::SkipDest, .opens = true, .keep = Keep::Furniture});
}

void Reader::sectionWord(const Word& w)
{
    if (w.dest != Dest::Text)
        return;
    switch (w.kw()) {
    case Kw::Page:
        // A page break: the paragraph ends, and the next one starts a page.
        if (!m_text.empty())
            endParagraph();
        m_pageBreak = true;
        break;
    case Kw::Column:
        // A column break: the paragraph ends, and the next one starts the next column.
        if (!m_text.empty())
            endParagraph();
        m_columnBreak = true;
        break;
    case Kw::TitlePg:
        m_titlePage = true;
        break;
    default:
        break;  // (the page's and sections' words: sectionLayoutWord)
    }
}

bool Reader::sectionLayoutWord(const Word& w)
{
    if (w.kw() != Kw::Section)
        return false;
    const int id = w.info.ch;
    // The section's last paragraph ends here, unless a \par has ended it already (as most writers put it).
    if (id == LwSect && !m_text.empty())
        endParagraph();
    // The page and sections belong to the document's own text.
    if (m_nesting > 0)
        return true;
    switch (id) {
    case LwSect:
        m_sectBreak = m_sectPending = true;
        m_sectWords.clear();
        m_pageSide = false;
        return true;
    case LwSectd:
        m_sectWords = "\\sectd";
        m_sectPending = true;
        m_pageSide = false;
        return true;
    case LwPageBorder:
        m_paraSide = -1;
        m_pageSide = true;
        pageBorderWord(w);
        return true;
    case LwPage:
    case LwSection: {
        QByteArray& to = id == LwPage ? m_pageWords : m_sectWords;
        if (to.size() > 4096)
            return true;  // no file says that much of its page: a damaged one is not kept growing
        to += '\\';
        to.append(w.name.data(), qsizetype(w.name.size()));
        if (w.hasParam)
            to += QByteArray::number(clampTwips(w.param));
        if (id == LwSection)
            m_sectPending = true;
        return true;
    }
    default:
        return true;
    }
}

// A word of the page's border, kept with the section's words as read.
void Reader::pageBorderWord(const Word& w)
{
    if (m_nesting > 0 || m_sectWords.size() > 4096)
        return;
    m_sectWords += '\\';
    m_sectWords.append(w.name.data(), qsizetype(w.name.size()));
    if (w.hasParam)
        m_sectWords += QByteArray::number(clampTwips(w.param));
    m_sectPending = true;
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

void Reader::applyLayout(QTextBlockFormat& format, int number) const
{
    const auto& [key, words] = m_layouts[size_t(number - 1)];
    const ParaBorders& b = key.borders;
    if (b.any()) {
        const auto border = [this](const ParaBorder& side) {
            const QByteArray style = side.style > 0 ? QByteArray(kBorderStyles[side.style - 1]) : QByteArray();
            return QVariant(QVariantList{side.width, style, colourValue(side.colour), side.space});
        };
        QVariantList list;
        for (const ParaBorder& side : b.side)
            list.append(side.on ? border(side) : QVariant());
        list.append(b.pattern >= 0 ? colourValue(b.pattern) : QVariant());
        list.append(b.shading >= 0 ? QVariant(b.shading) : QVariant());
        if (b.between.on)
            list.append(border(b.between));
        format.setProperty(kParaBorders, list);
    }
    if (key.section > 0)
        format.setProperty(kSectionStart, QVariantList{words.startsWith('1'), words.mid(1)});
}


// A page header or footer ends. The first header or footer of each kind is the document's; a later one (of a
// later section) is kept at its place.
void Reader::furnitureEnds(const GroupState& group, const QByteArray& bytes)
{
    const QString kind = groupWord(bytes);
    if (m_nesting > 0 || m_furnitureKinds.contains(kind)) {
        insertKeptGroup(bytes);
        return;
    }
    m_furnitureKinds.insert(kind);
    m_headGroup = group.start;
    const QByteArray rtf = ownDocument(group.content, m_p - 1);
    m_furniture.append(QVariant(QVariantList{kind, rtf, bytes, rtf}));
}

}  // namespace richtext::reader
