#pragma once
// The cards a selection window lists: the walk over the current archive's sort index with the name range,
// the category, the deleted flag and the search-box prefixes, one grid row per card that passes; and the
// order of the rows when the user sorts the list. Plain logic over the record channels, without widgets.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace selection {

constexpr int SearchBoxCount = 20;  // one per card field 1 to 20
constexpr int GridRows = 26;        // the grid never shows fewer rows, its heading row included

// One row of the selection grid. Column 3 is always empty; a filler row has record 0 and empty texts.
struct SelectionGridRow {
    QString name;     // column 0: card field 1 as stored, all 60 characters
    QString column1;  // column 1: the category name, or the e-mail address as stored
    QString mark;     // column 2: "SI"/"NO", or a number of copies
    int record = 0;   // column 4: the card's record number
};

// What column 1 shows.
enum class Column1 { CategoryName, Email };

// The filters as the window's boxes hold them.
struct SelectionFilter {
    QString from;            // t_inizio, as typed
    QString to;              // t_fine, as typed
    int categoryIndex = 0;   // Combo1's entry: 0 every category, k the category k - 1
    // Text1(i) as typed, for card field i + 1; the box of a field the archive does not define is left empty.
    std::array<QString, SearchBoxCount> prefixes;
    bool onlySendFlagged = false;  // leave out the cards whose send flag is "0" or not a digit
};

// What a listed card's row holds beyond its name and record number.
struct FillOptions {
    Column1 column1 = Column1::CategoryName;
    QString mark = QStringLiteral("SI");  // the mark of every listed card ...
    bool markFromSendFlag = false;        // ... or "SI" when its send flag is 1 and "NO" otherwise
};

// The rows of a fill, kept compact: each row holds its record, its mark and where its two texts are. A card's
// name and e-mail address stay the 60 bytes read from the card files and are decoded only when a cell is
// asked for; the category names, and the texts of rows given whole, are held once as strings.
class SelectionRows {
public:
    SelectionRows() = default;
    // Rows whose texts are given whole.
    explicit SelectionRows(const std::vector<SelectionGridRow>& rows);

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    // Row i with its texts decoded.
    SelectionGridRow operator[](size_t i) const;
    QString name(size_t i) const { return text(m_rows[i].name); }
    QString column1(size_t i) const { return text(m_rows[i].column1); }
    const QString& mark(size_t i) const { return m_rows[i].mark; }
    void setMark(size_t i, const QString& mark) { m_rows[i].mark = mark; }
    int record(size_t i) const { return m_rows[i].record; }

    // Fewer rows, or empty rows (record 0, no texts, no mark) added up to n.
    void resize(size_t n) { m_rows.resize(n); }
    // Rows 0 to count - 1 sorted as SortSelectionRows sorts; the rows after them are emptied.
    void sortFirst(size_t count, int column);

    // The rows decoded one by one, for range-for.
    class const_iterator {
    public:
        const_iterator(const SelectionRows* rows, size_t i) : m_of(rows), m_i(i) {}
        SelectionGridRow operator*() const { return (*m_of)[m_i]; }
        const_iterator& operator++() { ++m_i; return *this; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const SelectionRows* m_of;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows.size()}; }

private:
    friend SelectionRows FillSelection(int, const SelectionFilter&, const FillOptions&,
                                       const QStringList&);

    static constexpr int StoredWidth = 60;  // a stored name or e-mail address
    static constexpr int NoText = -1;
    // A text reference: NoText, a stored text k >= 0 at bytes 60k, or string k as -2 - k.
    QString text(int ref) const;
    static int stringRef(int k) { return -2 - k; }
    int addStored(const char* bytes)
    {
        const int ref = int(m_stored.size() / StoredWidth);
        m_stored.insert(m_stored.end(), bytes, bytes + StoredWidth);
        return ref;
    }
    int addString(const QString& s);

    struct Row {
        int record = 0;
        int name = NoText;
        int column1 = NoText;
        QString mark;
    };
    std::vector<Row> m_rows;
    std::vector<char> m_stored;
    QStringList m_strings;
};

// Walks sort-index positions 1 to cardCount (brought within 0 to 32767) of the current archive in order and
// returns a row for every card that passes the filters. Records are read through the record channels of
// the current archive; a card's extra record is read only when a search box of fields 16 to 20 or a column
// needs it. An index entry that names no record of the card file, or whose card (or needed extra record)
// cannot be read, lists nothing. `categoryNames` holds the archive's category names, index = stored
// category; a category outside 0 to 98 shows an empty name.
SelectionRows FillSelection(int cardCount, const SelectionFilter& filter, const FillOptions& options,
                            const QStringList& categoryNames);

// Sorts the rows ascending by column 0 or 1, whole rows moving: cells that read as numbers come first, in
// the order of their values, then the others by the code points of their upper-cased text; rows whose
// cells are equal keep their order. Any other column sorts nothing.
void SortSelectionRows(std::vector<SelectionGridRow>& rows, int column);

}  // namespace selection
