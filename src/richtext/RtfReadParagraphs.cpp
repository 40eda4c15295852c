// The RTF reader's paragraph words: alignment and indents, paragraph and line ends, lists (the list tables and
// the old \pn numbering), tab stops, a paragraph's borders and shading, and paragraphs with a frame's place;
// and the paragraph put into the document as it ends.
#include <QTextBlock>
#include <QTextDocument>
#ifndef BRIVOLA_RTF_PUBLIC_QT
#include <QtGui/private/qtextdocument_p.h>
#endif

#include "RtfReader.h"

namespace richtext::reader {

namespace {

// The numbers of a level's \levelnfc: roman numbers and letters, else figures.
QTextListFormat::Style numberStyle(int nfc)
{
    switch (nfc) {
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDecimal;
    }
}

ListKind kindOfNfc(int nfc)
{
    if (nfc == 23)
        return ListKind::Bullet;
    if (nfc == 255)
        return ListKind::None;
    return ListKind::Number;
}

}  // namespace

void addParagraphWords(KeywordTable& t)
{
    const auto add = [&t](const char* name, Kw kw, bool opens = false) {
        t.emplace(name, KwInfo{.kw = kw, .family = Family::Paragraphs, .opens = opens});
    };
    add("listtable", Kw::ListTable, true);
    add("listoverridetable", Kw::ListOverrideTable, true);
    add("pn", Kw::Pn, true);
    for (const auto& [name, kw] :
         {std::pair{"list", Kw::List}, {"listlevel", Kw::ListLevel}, {"levelnfc", Kw::LevelNfc},
          {"levelnfcn", Kw::LevelNfc}, {"levelstartat", Kw::LevelStartAt}, {"listid", Kw::ListId}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
          {"pnlvlblt", Kw::PnLvlBlt}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlcont", Kw::PnLvlCont},
          {"pnlvl", Kw::PnLvl}, {"pnstart", Kw::PnStart}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr},
          {"qj", Kw::Qj}, {"qd", Kw::Qj}, {"li", Kw::Li}, {"ri", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb},
          {"sa", Kw::Sa}, {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"par", Kw::Par},
          {"pagebb", Kw::PageBb}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"tx", Kw::Tx}, {"tb", Kw::Tb},
          {"absw", Kw::Absw}, {"absh", Kw::Absh}, {"posx", Kw::Posx}, {"posy", Kw::Posy}, {"phpg", Kw::Phpg},
          {"pvpg", Kw::Pvpg}})
        add(name, kw);
    // \pard ends what the border words describe.
    t.emplace("pard", KwInfo{.kw = Kw::Pard, .family = Family::Paragraphs, .first = Family::Paragraphs});
    // A tab stop's kind and leader, for the \tx or \tb that follows.
    for (const auto& [name, kind] : {std::pair{"tql", TabLeft}, {"tqr", TabRight}, {"tqc", TabCentre},
                                     {"tqdec", TabDecimal}})
        t.emplace(name, KwInfo{.kw = Kw::TabKindWord, .family = Family::Paragraphs, .ch = char16_t(kind)});
    for (const auto& [name, leader] : {std::pair{"tldot", LeaderDot}, {"tlhyph", LeaderHyphen},
                                       {"tlul", LeaderUnderline}, {"tlth", LeaderThick}, {"tleq", LeaderEqual},
                                       {"tlmdot", LeaderMiddleDot}})
        t.emplace(name, KwInfo{.kw = Kw::TabLeaderWord, .family = Family::Paragraphs, .ch = char16_t(leader)});
    // The other words of a paragraph's frame: they make it a frame, placed by default.
    for (const char* name : {"phmrg", "phcol", "pvmrg", "pvpara", "posxc", "posxi", "posxo", "posxr", "posxl",
                             "posyt", "posyil", "posyb", "posyc", "posyin", "posyout", "dxfrtext", "dfrmtxtx",
                             "dfrmtxty", "nowrap", "overlay", "absnoovrlp", "frmtxlrtb", "dropcapli", "dropcapt"})
        add(name, Kw::FrameOther);
    // How the paragraph flows over pages and meets its neighbours: each word its bit of ParaFlow.
    for (const auto& [name, bit] : {std::pair{"keep", FlowKeep}, {"keepn", FlowKeepNext}, {"widctl", FlowWidows},
                                    {"nowidctl", FlowNoWidows}, {"sbauto", FlowAutoBefore},
                                    {"saauto", FlowAutoAfter}, {"contextualspace", FlowContextual}})
        t.emplace(name, KwInfo{.kw = Kw::ParaFlowWord, .family = Family::Paragraphs, .ch = char16_t(bit)});
    add("s", Kw::Style);
    // A paragraph's borders and shading (the line words, \brdrw and \brdrcf after them are the tables' too).
    for (const auto& [name, id] : {std::pair{"brdrt", LwBrdrT}, {"brdrl", LwBrdrL}, {"brdrb", LwBrdrB},
                                   {"brdrr", LwBrdrR}, {"box", LwBox}, {"brdrbtw", LwBrdrBtw}, {"brsp", LwBrsp},
                                   {"cbpat", LwCbpat},
                                   {"shading", LwShading}})
        t.emplace(name, KwInfo{.kw = Kw::ParaBorder, .family = Family::Paragraphs, .first = Family::Paragraphs,
                               .ch = char16_t(id)});
    // The labels of list paragraphs: the writer writes its own.
    for (const char* name : {"pntext", "listtext"})
        t.emplace(name, KwInfo{.kw = Kw::SkipDest, .opens = true, .keep = Keep::Dropped});
}

void Reader::paragraphWord(const Word& w)
{
    const Kw kw = w.kw();
    const Dest d = w.dest;
    const int param = w.param;
    switch (kw) {
    case Kw::ListTable:
    case Kw::ListOverrideTable: {
        // Counted where a file has them, outside any group; one inside another table (in a damaged file) is
        // read as it comes, and kept with the table around it. One whose word does not open its group (in a
        // damaged file) could not be written back as read, while the groups kept as read name its lists: it is
        // read past, as the writer's file will be.
        bool& seen = kw == Kw::ListTable ? m_listTableSeen : m_overrideTableSeen;
        if (d == Dest::Text && (seen || m_textStarted || !w.fresh)) {
            m_st.dest = Dest::Skip;
            return;
        }
        if (d == Dest::Text)
            seen = true;
        // Kept as read too: the groups kept as read name lists by their numbers.
        if (d == Dest::Text && w.fresh)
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
    default:
        break;
    }
    switch (d) {
    case Dest::ListTable:
        if (kw == Kw::List) {
            m_listNfc.fill(ListLevel{});
            m_listLevel = -1;
        } else if (kw == Kw::ListLevel) {
            ++m_listLevel;
        } else if (kw == Kw::LevelNfc) {
            if (m_listLevel >= 0 && m_listLevel < kMaxListLevel)
                m_listNfc[size_t(m_listLevel)].nfc = std::uint8_t(std::clamp(param, 0, 255));
        } else if (kw == Kw::LevelStartAt) {
            if (m_listLevel >= 0 && m_listLevel < kMaxListLevel)
                m_listNfc[size_t(m_listLevel)].start = std::clamp(param, 0, 32767);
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
    case Dest::Text:
        break;
    default:
        return;
    }

    ParaState& para = m_st.para;
    const int on = w.on();
    switch (kw) {
    case Kw::Pard:
        para = ParaState{};
        m_pardAt = m_wordStart;
        m_pardDepth = m_stack.size();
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
    case Kw::Sb:
    case Kw::Sa:
        (kw == Kw::Sb ? para.before : para.after) = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::Sl:
        para.line = clampTwips(param);
        break;
    case Kw::SlMult:
        para.lineMultiple = on;
        break;
    case Kw::Ls:
        para.ls = std::max(param, 0);
        break;
    case Kw::Ilvl:
        para.level = std::clamp(param, 0, kMaxListLevel - 1);
        break;
    case Kw::Par:
        endParagraph();
        break;
    case Kw::PageBb:
        para.pageBefore = on;
        break;
    case Kw::Line:
        textChar(0x2028);
        break;
    case Kw::Tab:
        textChar(u'\t');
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
        // Kept as read, for the writer (a damaged file's endless words are not).
        if (para.frame.words.size() < 256) {
            para.frame.words += '\\';
            para.frame.words.append(w.name.data(), qsizetype(w.name.size()));
            if (w.hasParam)
                para.frame.words += QByteArray::number(clampTwips(param));
        }
        para.frame.framed = true;
        break;
    case Kw::ParaFlowWord: {
        const int bit = w.info.ch;
        if (bit == FlowWidows || bit == FlowNoWidows)
            para.flow &= ~(FlowWidows | FlowNoWidows);
        para.flow = on ? para.flow | bit : para.flow & ~bit;
        break;
    }
    case Kw::Style:
        para.style = std::clamp(param, 0, 32767);
        break;
    case Kw::TabKindWord:
        para.tabKind = std::uint8_t(w.info.ch);
        break;
    case Kw::TabLeaderWord:
        para.tabLeader = std::uint8_t(w.info.ch);
        break;
    case Kw::Tx:
    case Kw::Tb:
        if (para.tabs.size() < size_t(kMaxTabStops))
            para.tabs.push_back(TabStop{std::clamp(param, 0, kMaxTwips),
                                        kw == Kw::Tb ? std::uint8_t(TabBar) : para.tabKind, para.tabLeader});
        para.tabKind = TabLeft;
        para.tabLeader = LeaderNone;
        break;
    default:
        break;
    }
}

bool Reader::paragraphBorderWord(const Word& w)
{
    const Kw kw = w.kw();
    const int param = w.param;
    // The borders the line words describe: one side, the four of \box, or the line between paragraphs.
    const auto eachSide = [this](auto&& f) {
        ParaBorders& borders = m_st.para.borders;
        if (m_paraSide == 5)
            f(borders.between);
        else if (m_paraSide >= 0)
            for (int s = 0; s < 4; ++s)
                if (m_paraSide == 4 || s == m_paraSide)
                    f(borders.side[size_t(s)]);
    };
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
        m_pageSide = false;
        return false;
    case Kw::BrdrW:
    case Kw::BrdrCf:
    case Kw::BrdrNone:
    case Kw::BrdrLine: {
        if (m_paraSide < 0) {
            if (!m_pageSide)
                return false;
            pageBorderWord(w);
            return true;
        }
        eachSide([&](ParaBorder& b) {
            if (kw == Kw::BrdrW)
                b.width = std::clamp(param, 0, 1440);
            else if (kw == Kw::BrdrCf)
                b.colour = colourNumber(std::clamp(param, 0, 32767));
            else if (kw == Kw::BrdrNone)
                b.on = false;
            else
                for (size_t i = 0; i < std::size(kBorderStyles); ++i)
                    if (w.name == kBorderStyles[i])
                        b.style = std::uint8_t(i + 1);
        });
        return true;
    }
    case Kw::ParaBorder:
        break;
    default:
        return false;
    }
    ParaBorders& borders = m_st.para.borders;
    const int id = w.info.ch;
    switch (id) {
    case LwBrdrT:
    case LwBrdrL:
    case LwBrdrB:
    case LwBrdrR:
    case LwBox:
    case LwBrdrBtw:
        m_paraSide = id - LwBrdrT;
        m_pageSide = false;
        eachSide([](ParaBorder& b) { b = ParaBorder{true}; });
        return true;
    case LwBrsp:
        if (m_paraSide < 0 && m_pageSide)
            pageBorderWord(w);
        eachSide([param](ParaBorder& b) { b.space = std::clamp(param, 0, 1440); });
        return true;
    case LwCbpat:
        borders.pattern = colourNumber(std::clamp(param, 0, 32767));
        return true;
    case LwShading:
        borders.shading = std::clamp(param, 0, 10000);
        return true;
    default:
        return true;
    }
}

// The level of the file's list a paragraph is in; none for a list whose table is missing.
const Reader::ListLevel* Reader::listLevelOf(const ParaState& p) const
{
    const auto over = m_overrides.constFind(p.ls);
    if (over == m_overrides.constEnd())
        return nullptr;
    const auto list = m_lists.constFind(*over);
    return list == m_lists.constEnd() ? nullptr : &(*list)[size_t(p.level)];
}

ListKind Reader::listKindOf(const ParaState& p) const
{
    if (p.ls > 0) {
        const ListLevel* level = listLevelOf(p);
        return level ? kindOfNfc(level->nfc) : ListKind::Bullet;  // a list whose table is missing keeps a mark
    }
    return p.pn;
}

// The style of the list a paragraph is in: numbered in its level's figures, roman numbers or letters.
QTextListFormat::Style Reader::listStyleFor(const ParaState& p, ListKind kind) const
{
    if (const ListLevel* l = p.ls > 0 ? listLevelOf(p) : nullptr; l && kind == ListKind::Number)
        return numberStyle(l->nfc);
    return kind == ListKind::Bullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal;
}

// The list met before that the paragraph goes on in, if any; null when the paragraph starts one (listFor).
QTextList* Reader::listToJoin(const ParaState& p, ListKind kind, int level, QTextListFormat::Style style)
{
    if (p.ls > 0) {
        // The paragraphs of one \ls list and level make one list, however far apart.
        m_openPn.fill(nullptr);
        const auto it = m_lsLists.constFind(qint64(p.ls) * kMaxListLevel + p.level);
        return it != m_lsLists.constEnd() && *it && (*it)->format().style() == style ? it->data() : nullptr;
    }
    // Old lists: one list for each run of paragraphs of one kind and level. A numbered run whose \pnstart
    // goes on from the last numbered list of its level goes on in that list.
    for (int l = level + 1; l <= kMaxListLevel; ++l)
        m_openPn[size_t(l)] = nullptr;
    QPointer<QTextList>& open = m_openPn[size_t(level)];
    if (open && open->format().style() == style)
        return open;
    QPointer<QTextList>& last = m_lastNumbered[size_t(level)];
    if (kind == ListKind::Number && last && p.pnStart > 1 && last->count() == p.pnStart - 1) {
        open = last;
        return last;
    }
    return nullptr;
}

// The list that the cursor's paragraph starts.
QTextList* Reader::listFor(const ParaState& p, ListKind kind, int level, QTextListFormat::Style style)
{
    QTextListFormat format;
    format.setStyle(style);
    format.setIndent(level);
    if (const ListLevel* l = p.ls > 0 ? listLevelOf(p) : nullptr; l && kind == ListKind::Number && l->start != 1)
        format.setProperty(kListStart, l->start);  // from the level's first number
    if (p.ls > 0) {
        // The list knows its number and kind in the file's table, so that it is written back as that list.
        format.setProperty(kListNumber, listNumberProperty(p.ls, kind == ListKind::Bullet));
        QTextList* list = m_cursor.createList(format);
        m_lsLists.insert(qint64(p.ls) * kMaxListLevel + p.level, list);
        return list;
    }
    QPointer<QTextList>& open = m_openPn[size_t(level)];
    open = m_cursor.createList(format);
    if (kind == ListKind::Number)
        m_lastNumbered[size_t(level)] = open;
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
    key.columnBreak = m_columnBreak;
    key.layout = layoutNumber(para);
    key.tabs = para.tabs.empty() ? 0 : tabsNumber(para.tabs);
    key.before = para.before / kTwipsPerPixel;
    key.after = para.after / kTwipsPerPixel;
    key.flow = para.flow;
    key.style = para.style;
    // The automatic spaces take the place of \sb and \sa.
    if (para.flow & (FlowAutoBefore | FlowAutoAfter)) {
        const double space = (m_pageWords.contains("\\htmautsp") ? kAutoSpaceHtml : kAutoSpace) / kTwipsPerPixel;
        if (para.flow & FlowAutoBefore)
            key.before = space;
        if (para.flow & FlowAutoAfter)
            key.after = space;
    }
    // \sl: exactly its height when negative; else at least its height, or with \slmult1 that many 240ths of
    // single spacing (no less than half of it, as word processors print it).
    if (para.line < 0) {
        key.lineType = QTextBlockFormat::FixedHeight;
        key.lineHeight = -para.line / kTwipsPerPixel;
    } else if (para.line > 0 && para.lineMultiple) {
        key.lineType = QTextBlockFormat::ProportionalHeight;
        key.lineHeight = std::max(para.line, 120) / 2.4;
    } else if (para.line > 0) {
        key.lineType = QTextBlockFormat::MinimumHeight;
        key.lineHeight = para.line / kTwipsPerPixel;
    }
    m_pageBreak = m_columnBreak = false;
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
        if (key.columnBreak)
            made.setProperty(kColumnBreak, true);
        if (key.before != 0)
            made.setTopMargin(key.before);
        if (key.after != 0)
            made.setBottomMargin(key.after);
        if (key.lineType != QTextBlockFormat::SingleHeight)
            made.setLineHeight(key.lineHeight, key.lineType);
        if (key.flow != 0)
            made.setProperty(kParaFlow, key.flow);
        if (key.style != 0)
            made.setProperty(kParaStyle, key.style);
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
    // The list the paragraph goes on in, or the one it starts.
    QTextListFormat::Style listStyle = QTextListFormat::ListStyleUndefined;
    QTextList* joined = nullptr;
    if (kind != ListKind::None) {
        listStyle = listStyleFor(para, kind);
        joined = listToJoin(para, kind, level, listStyle);
    } else {
        m_openPn.fill(nullptr);
    }
    if (m_freshBlock) {
#ifndef BRIVOLA_RTF_PUBLIC_QT
        putBlockFormat(m_cursor.block(), known->index, block);
        // The format of the paragraph's mark, as QTextCursor::setBlockCharFormat sets it.
        setMarkFormat(m_cursor.block().position() - 1, blockChar);
#else
        m_cursor.setBlockFormat(block);
        m_cursor.setBlockCharFormat(charFormat(blockChar));
#endif
        m_freshBlock = false;
        if (joined)
            joined->add(m_cursor.block());
    } else {
        // The cursor is at the insertion and moves on with what is inserted, as with QTextCursor::insertBlock.
#ifndef BRIVOLA_RTF_PUBLIC_QT
        // A paragraph that goes on in a list is put in with its list's number in its format, which makes it one
        // of the list's paragraphs as QTextList::add would.
        if (joined) {
            const std::pair<int, int> listed{known->index, joined->objectIndex()};
            auto in = m_listedBlockFormats.constFind(listed);
            if (in == m_listedBlockFormats.constEnd()) {
                QTextBlockFormat f = block;
                f.setObjectIndex(listed.second);
                in = m_listedBlockFormats.insert(listed, priv->formatCollection()->indexForFormat(f));
            }
            insertBlockAtCursor(*in, formatIndex(blockChar));
        } else {
            insertBlockAtCursor(known->index, formatIndex(blockChar));
        }
#else
        m_cursor.insertBlock(block, charFormat(blockChar));
        if (joined)
            joined->add(m_cursor.block());
#endif
    }
    if (kind != ListKind::None && !joined)
        listFor(para, kind, level, listStyle);

    const QChar* text = reinterpret_cast<const QChar*>(m_text.data());
#ifndef BRIVOLA_RTF_PUBLIC_QT
    // The runs go in one after the other at `at`; the cursor is put after them once (and before a picture,
    // which goes in through it).
    int at = m_cursor.position();
    bool behind = false;  // the cursor is still before `at`
#endif
    for (size_t i = 0; i < m_runs.size(); ++i) {
        const qsizetype from = m_runs[i].start;
        const qsizetype to = i + 1 < m_runs.size() ? m_runs[i + 1].start : qsizetype(m_text.size());
        if (to <= from)
            continue;
        if (m_runs[i].object >= 0) {
#ifndef BRIVOLA_RTF_PUBLIC_QT
            if (std::exchange(behind, false))
                m_cursor.setPosition(at);
#endif
            m_cursor.insertText(QString::fromRawData(text + from, to - from), m_objects[size_t(m_runs[i].object)]);
#ifndef BRIVOLA_RTF_PUBLIC_QT
            at = m_cursor.position();
#endif
        } else {  // the text holds no paragraph or frame marks (the reader drops them)
#ifndef BRIVOLA_RTF_PUBLIC_QT
            if (insertAt(at, QString::fromRawData(text + from, to - from), formatIndex(m_runs[i].chr)))
                behind = true;
#else
            m_cursor.insertText(QString::fromRawData(text + from, to - from), charFormat(m_runs[i].chr));
#endif
        }
    }
#ifndef BRIVOLA_RTF_PUBLIC_QT
    if (behind)
        m_cursor.setPosition(at);
#endif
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
    QVariantList kept{place.width, place.height, place.x, place.y, place.onPageX, place.onPageY};
    if (!place.words.isEmpty())
        kept << place.words;
    ff.setProperty(kParaFrame, kept);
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

}  // namespace richtext::reader
