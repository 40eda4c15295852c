// The RTF reader's tables: the row definitions (\trowd, \cellx and the cells' borders, padding, merges and
// shading), the cells and rows they describe made into a QTextTable whose columns follow the edges of all its
// rows, and the rows kept as read for the writer while the table is unchanged.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#ifndef BRIVOLA_RTF_PUBLIC_QT
#include <QtGui/private/qtextdocument_p.h>
#endif

#include <optional>

#include "RtfReader.h"

namespace richtext::reader {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes with each control word `from` (a backslash and its letters) made `to`, and a word `drop` left out.
QByteArray renamed(QByteArrayView bytes, QByteArrayView from, QByteArrayView to, QByteArrayView drop = {})
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto wordAt = [&](QByteArrayView w) {
            return !w.isEmpty() && bytes.sliced(i).startsWith(w) &&
                   (i + w.size() == bytes.size() || !isLetter(bytes[i + w.size()]));
        };
        if (bytes[i] == '\\' && i + 1 < bytes.size() && bytes[i + 1] == '\\') {
            out.append(bytes.sliced(i, 2));  // a backslash as text
            i += 2;
        } else if (wordAt(from)) {
            out.append(to);
            i += from.size();
        } else if (wordAt(drop)) {
            i += drop.size();
        } else {
            out.append(bytes[i]);
            ++i;
        }
    }
    return out;
}

// The rows of a table nested in a cell, from `from` (its first paragraph's \pard, or its \itap word) on: each
// row's cells (their paragraphs marked \itap2, each cell ending with \nestcell), then the row's definition in
// {\*\nesttableprops ... \nestrow}. Made the rows of a table of its own: each row's definition first, then its
// cells with \cell, then \row. `rowsEnd` is set after the group of the last row; `lookedTo` to where the look
// went. Empty where no row ends before the cell does, or where a table is nested in it in turn.
QByteArray nestedRows(const char* from, const char* end, const char*& rowsEnd, const char*& lookedTo)
{
    static constexpr std::string_view textWords[] = {"par", "line", "tab", "u", "page", "sect", "emdash", "endash",
                                                     "bullet", "lquote", "rquote", "ldblquote", "rdblquote",
                                                     "emspace", "enspace", "chftn", "field", "pict", "shp"};
    QByteArray out = "\\pard\\intbl\r\n";
    std::vector<const char*> opens;  // the groups open since `from`
    const char* rowStart = from;
    const char* props = nullptr;  // after the \nesttableprops word of the definition being read
    size_t propsDepth = 0;
    bool rowEnds = false;  // the definition's \nestrow came
    bool nested = true;    // the paragraph being read is the nested table's
    bool deeper = false;   // a paragraph of a table nested in it came
    rowsEnd = nullptr;
    const char* p = from;
    while (p < end) {
        const char c = *p;
        if (c == '{') {
            opens.push_back(p++);
            continue;
        }
        if (c == '}') {
            if (opens.empty())
                break;  // the group around the table ends
            if (props && opens.size() == propsDepth) {
                if (rowEnds) {
                    out += renamed(QByteArrayView(props, p), "", "", "\\nestrow");
                    out += "\r\n";
                    out += renamed(QByteArrayView(rowStart, opens.back()), "\\nestcell", "\\cell");
                    out += "\\row\r\n";
                    rowsEnd = rowStart = p + 1;
                }
                props = nullptr;
                rowEnds = false;
            }
            opens.pop_back();
            ++p;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c != '\\') {
            if (opens.empty() && !nested)
                break;  // text of the cell after the table
            ++p;
            continue;
        }
        const char* word = ++p;
        if (p < end && isLetter(*p)) {
            while (p < end && isLetter(*p))
                ++p;
            const std::string_view name(word, size_t(p - word));
            const bool negative = p + 1 < end && *p == '-' && isDigit(p[1]);
            if (negative)
                ++p;
            long long value = 0;
            bool hasValue = false;
            for (int digits = 0; p < end && isDigit(*p); ++p, ++digits) {
                if (digits < 10)
                    value = value * 10 + (*p - '0');
                hasValue = true;
            }
            if (negative)
                value = -value;
            if (p < end && *p == ' ')
                ++p;
            if (name == "bin") {
                p += hasValue && value > 0 ? std::min<long long>(value, end - p) : 0;
            } else if (name == "itap" && value >= 3) {
                deeper = true;  // a table nested in it: the cell is looked through, and read as text
                nested = nested || opens.empty();
            } else if (name == "nesttableprops") {
                if (!props) {
                    props = p;
                    propsDepth = opens.size();
                }
            } else if (name == "nestrow") {
                rowEnds = rowEnds || props;
            } else if (opens.empty()) {
                if (name == "cell" || name == "row")
                    break;
                if (name == "pard")
                    nested = false;
                else if (name == "itap")
                    nested = value >= 2;
                else if (!nested && std::find(std::begin(textWords), std::end(textWords), name) != std::end(textWords))
                    break;
            }
            continue;
        }
        // A control symbol: \'hh and the others that stand for a character are text.
        if (p < end && opens.empty() && !nested && *p != '*' && *p != '\r' && *p != '\n')
            break;
        if (p < end)
            ++p;
    }
    lookedTo = p;
    if (deeper)
        rowsEnd = nullptr;
    return rowsEnd ? out : QByteArray();
}

}  // namespace

void addTableWords(KeywordTable& t)
{
    const auto add = [&t](const char* name, Kw kw, bool endsBorder = false) {
        t.emplace(name, KwInfo{.kw = kw, .family = Family::Tables,
                               .first = endsBorder ? Family::Paragraphs : Family::Structure});
    };
    // A nested table's row properties: only its \nestrow is looked at.
    t.emplace("nesttableprops", KwInfo{.kw = Kw::NestTableProps, .family = Family::Tables, .opens = true});
    for (const auto& [name, kw] :
         {std::pair{"intbl", Kw::Intbl}, {"cell", Kw::Cell}, {"row", Kw::Row}, {"nestcell", Kw::NestCell},
          {"nestrow", Kw::NestRow}, {"itap", Kw::Itap}, {"trleft", Kw::Trleft}, {"trgaph", Kw::Trgaph}, {"clpadl", Kw::ClPadL},
          {"clpadt", Kw::ClPadT}, {"clpadb", Kw::ClPadB}, {"clpadr", Kw::ClPadR}, {"clvmgf", Kw::ClVmgf},
          {"clvmrg", Kw::ClVmrg}, {"clmgf", Kw::ClMgf}, {"clmrg", Kw::ClMrg}, {"clcbpat", Kw::ClCbPat},
          {"clcfpat", Kw::ClCfPat}, {"clshdng", Kw::ClShdng}, {"trql", Kw::Trql}, {"trqr", Kw::Trqr},
          {"trqc", Kw::Trqc}, {"trrh", Kw::Trrh}, {"trhdr", Kw::Trhdr}, {"trkeep", Kw::Trkeep},
          {"trkeepfollow", Kw::Trkeepfollow}, {"clvertalt", Kw::ClVertalT}, {"clvertalc", Kw::ClVertalC},
          {"clvertalb", Kw::ClVertalB}})
        add(name, kw);
    // The words of a row's definition and its borders: the paragraph borders' handler sees them first (they end
    // what its words describe, or take the line words after a paragraph's border).
    for (const auto& [name, kw] :
         {std::pair{"trowd", Kw::Trowd}, {"cellx", Kw::Cellx}, {"clbrdrt", Kw::ClBrdrT}, {"clbrdrl", Kw::ClBrdrL},
          {"clbrdrb", Kw::ClBrdrB}, {"clbrdrr", Kw::ClBrdrR}, {"trbrdrt", Kw::OtherBorder},
          {"trbrdrl", Kw::OtherBorder}, {"trbrdrb", Kw::OtherBorder}, {"trbrdrr", Kw::OtherBorder},
          {"trbrdrh", Kw::OtherBorder}, {"trbrdrv", Kw::OtherBorder}, {"brdrw", Kw::BrdrW}, {"brdrcf", Kw::BrdrCf},
          {"brdrnone", Kw::BrdrNone}, {"brdrnil", Kw::BrdrNone}})
        add(name, kw, true);
    // Every kind of border line is a line.
    for (const char* name : kBorderStyles)
        add(name, Kw::BrdrLine, true);
    // The copy of a nested table's rows for readers that know no nested tables: read past.
    t.emplace("nonesttables", KwInfo{.kw = Kw::SkipDest, .opens = true, .keep = Keep::Dropped});
}

void Reader::tableWord(const Word& w)
{
    const Kw kw = w.kw();
    const int param = w.param;
    if (kw == Kw::NestTableProps) {
        m_st.dest = w.dest == Dest::Text ? Dest::NestProps : Dest::Skip;
        return;
    }
    if (w.dest == Dest::NestProps) {
        // A nested table's row ends here; the rest describes the row.
        if (kw == Kw::NestRow)
            endParagraph();
        return;
    }
    if (w.dest != Dest::Text)
        return;
    ParaState& para = m_st.para;
    switch (kw) {
    case Kw::Intbl:
        para.inTable = w.on();
        break;
    case Kw::Cell:
        endCell();
        break;
    case Kw::Row:
        endRow();
        break;
    case Kw::NestRow:
        endParagraph();
        break;
    case Kw::NestCell:
        textChar(u'\t');
        break;
    case Kw::Itap:
        if (param >= 2 && para.inTable && m_text.empty() && m_objects.empty() && !m_inPicture &&
            m_nesting < kMaxFrameNesting && m_wordStart >= m_nestedLookedTo)
            nestedTable();
        break;
    case Kw::Trowd:
        if (!m_table && !m_inCell)
            startTableRtf();
        m_rowDefs.clear();
        m_cellDef = CellDef{};
        m_borderSide = -1;
        m_rowLeft = 0;
        m_rowGap = 0;
        m_rowHeight = 0;
        m_rowKeep = 0;
        m_rowHeader = false;
        m_rowAlign = Qt::AlignLeft;
        break;
    case Kw::Trql:
    case Kw::Trqr:
    case Kw::Trqc:
        m_rowAlign = kw == Kw::Trql ? Qt::AlignLeft : kw == Kw::Trqr ? Qt::AlignRight : Qt::AlignHCenter;
        break;
    case Kw::Trrh:
        m_rowHeight = clampTwips(param);
        break;
    case Kw::Trhdr:
        m_rowHeader = w.on();
        break;
    case Kw::Trkeep:
        m_rowKeep = w.on() ? m_rowKeep | 1 : m_rowKeep & ~1;
        break;
    case Kw::Trkeepfollow:
        m_rowKeep = w.on() ? m_rowKeep | 2 : m_rowKeep & ~2;
        break;
    case Kw::ClVertalT:
    case Kw::ClVertalC:
    case Kw::ClVertalB:
        m_cellDef.valign = int(kw) - int(Kw::ClVertalT);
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
                if (w.name == kBorderStyles[i])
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
    default:
        break;
    }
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
        if (m_rowAlign != Qt::AlignLeft)
            tf.setAlignment(m_rowAlign);
        m_tableAlign = m_rowAlign;
        m_headerRows = 0;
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
#ifndef BRIVOLA_RTF_PUBLIC_QT
        appendRow(m_table);
#else
        m_table->appendRows(1);
#endif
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
    // The table's place between the margins is its last row's; its heading rows are those it starts with.
    if (m_rowAlign != m_tableAlign || (m_rowHeader && m_headerRows == m_row)) {
        QTextTableFormat tf = m_table->format();
        if (m_rowAlign != m_tableAlign)
            tf.setAlignment(m_rowAlign);
        if (m_rowHeader && m_headerRows == m_row)
            tf.setHeaderRowCount(++m_headerRows);
        m_table->setFormat(tf);
        m_tableAlign = m_rowAlign;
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
        key.valign = def.valign;
        key.rowHeight = m_rowHeight;
        key.rowKeep = m_rowKeep;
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
            putMarkFormat(mark, known.index, known.format);  // (the same: the pending one)
        } else if (!known.same) {  // a row added after another has its cells' formats already
            putMarkFormat(mark, known.index, known.format);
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
    // A page or column break after the row's last cell starts no paragraph of the row: it is dropped, the same
    // on every reading (else it went to the paragraph after the table where one follows in the file, and a
    // file ending with the table gained one once written back).
    m_pageBreak = m_columnBreak = false;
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
    putMarkFormat(mark, known->index, known->format);
}
#endif

// The formats cells' marks are waiting for, put there before anything moves or reads them.
void Reader::flushPendingMarks()
{
#ifndef BRIVOLA_RTF_PUBLIC_QT
    if (m_table) {
        for (const PendingMark& m : m_pendingMarks)
            putMarkFormat(m_table->cellAt(m.row, m.column).firstPosition() - 1, m.index, m.format);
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
    if (key.valign > 0)
        f.setVerticalAlignment(key.valign == 1 ? QTextCharFormat::AlignMiddle : QTextCharFormat::AlignBottom);
    if (key.rowHeight != 0)
        f.setProperty(kRowHeight, key.rowHeight);
    if (key.rowKeep != 0)
        f.setProperty(kRowKeep, key.rowKeep);
    // The mark's object number and spans come with `was`.
    return f == was ? KnownCell{stored, true} : KnownCell{f, false};
}

// A table nested in the cell (\itap2): its rows read by a reader of their own as a table in the cell, and the
// cell going on after it. One nested deeper, or whose rows do not end, is read as the cell's text (each cell's
// end a tab), as before.
void Reader::nestedTable()
{
    const bool fromPard = m_pardAt && m_pardAt < m_wordStart && m_pardDepth == m_stack.size();
    const char* rowsEnd = nullptr;
    const QByteArray rows = nestedRows(fromPard ? m_pardAt : m_wordStart, m_end, rowsEnd, m_nestedLookedTo);
    if (rows.isEmpty() || !rowsEnd)
        return;
    m_textStarted = true;
    fieldActs();
    if (m_paraFrame && !m_table)
        leaveParaFrame();
    enterCell();
    const QByteArray own = "{\\rtf1 " + rows + "}";
    Reader inner(own.constData(), own.constData() + own.size(), m_cursor, *this);
    inner.m_freshBlock = m_freshBlock;
    inner.run();
    m_cursor = inner.m_cursor;
    m_freshBlock = inner.m_freshBlock;
    // The cell goes on after the rows, with a paragraph of its own.
    m_p = rowsEnd;
    m_st.para = ParaState{};
    m_st.para.inTable = true;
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

}  // namespace richtext::reader
