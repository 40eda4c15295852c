#include "SelectionFill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/Records.h"

namespace selection {
namespace {

using store::CardExtraRecord;
using store::CardRecord;
using store::SortIndexRecord;

// The code point of each byte once upper-cased, so that a stored text is compared without decoding it.
const std::array<char16_t, 256>& upperCodes()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = cp1252::toUnicode(cp1252::upperByte(static_cast<unsigned char>(b))).unicode();
        return t;
    }();
    return table;
}

// A stored text after the blanks it begins with, its blanks at the end still there: n bytes from p. Where
// the text ends is looked for only when a comparison reaches it (most stop at the first character).
struct Trimmed {
    const unsigned char* p;
    int n;
};

template <int N>
Trimmed trimmed(const platform::FixedText<N>& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.b);
    int s = 0;
    while (s < N && p[s] == ' ')
        ++s;
    return {p + s, N - s};
}

// Whether the n bytes from p are all blanks.
bool allBlank(const unsigned char* p, int n)
{
    constexpr std::uint64_t Blanks = 0x2020202020202020u;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word != Blanks)
            return false;
    }
    for (; n > 0; ++p, --n)
        if (*p != ' ')
            return false;
    return true;
}

// Whether the text ends before byte i (only blanks from there on).
bool endsBefore(Trimmed a, size_t i)
{
    return i >= size_t(a.n) || (a.p[i] == ' ' && allBlank(a.p + i, a.n - int(i)));
}

// Compares the upper-cased stored text with an upper-cased text by code point, a prefix first: <0, 0, >0.
int compareUpper(const std::array<char16_t, 256>& up, Trimmed a, const std::u16string& b)
{
    for (size_t i = 0; i < b.size(); ++i) {
        if (endsBefore(a, i))
            return -1;
        const char16_t x = up[a.p[i]];
        if (x != b[i])
            return x < b[i] ? -1 : 1;
    }
    return endsBefore(a, b.size()) ? 0 : 1;
}

// Whether the upper-cased stored text begins with the upper-cased prefix.
bool startsWithUpper(const std::array<char16_t, 256>& up, Trimmed a, const std::u16string& prefix)
{
    if (size_t(a.n) < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (up[a.p[i]] != prefix[i])
            return false;
    // A prefix that ends in a blank (none does once trimmed) reaches past the text when only blanks follow.
    return prefix.empty() || a.p[prefix.size() - 1] != ' ' || !endsBefore(a, prefix.size() - 1);
}

std::u16string upperTrimmed(const QString& typed)
{
    const QString u = cp1252::upper(platform::trimBlanks(typed));
    return std::u16string(reinterpret_cast<const char16_t*>(u.utf16()), size_t(u.size()));
}

// The numeric value of a send flag: a digit, or none (-1).
int sendFlagValue(const CardExtraRecord& extra)
{
    const char c = extra.SendByMail.b[0];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

SelectionRows FillSelection(int cardCount, const SelectionFilter& filter, const FillOptions& options,
                            const QStringList& categoryNames)
{
    SelectionRows rows;
    const int count = std::clamp(cardCount, 0, store::MaxCards);
    if (count == 0)
        return rows;

    // An empty "from" starts below every name, an empty "to" ends at character 254 upper-cased ("Þ").
    std::u16string from = upperTrimmed(filter.from);
    if (from.empty())
        from = std::u16string(1, u'\0');
    std::u16string to = upperTrimmed(filter.to);
    if (to.empty())
        to = upperTrimmed(QString(QChar(0x00FE)));

    struct Prefix {
        int field;  // 0 to 19
        std::u16string text;
    };
    std::vector<Prefix> prefixes;
    bool needExtra = options.column1 == Column1::Email || options.markFromSendFlag || filter.onlySendFlagged;
    for (int i = 0; i < SearchBoxCount; ++i) {
        std::u16string t = upperTrimmed(filter.prefixes[size_t(i)]);
        if (t.empty())
            continue;
        needExtra = needExtra || i >= 15;
        prefixes.push_back({i, std::move(t)});
    }

    // The index and the cards read under the archive's shared lock, in large blocks.
    platform::RecordSnapshot snapshot(store::HeaderChannel);
    // Of the index only the record numbers are kept, in index order.
    std::vector<int> named(static_cast<size_t>(count));
    {
        constexpr int IndexBlock = int(platform::RecordSnapshot::BlockBytes / sizeof(SortIndexRecord));
        std::vector<SortIndexRecord> block(size_t(std::min(IndexBlock, count)));
        for (int first = 1; first <= count; first += IndexBlock) {
            const int n = std::min(IndexBlock, count - first + 1);
            if (!snapshot.readInto(store::SortIndexChannel, first, n, block.data()))
                return rows;  // without the index no card can be told from another
            for (int i = 0; i < n; ++i)
                named[size_t(first - 1 + i)] = block[size_t(i)].RecordNumber;
        }
    }
    const qint64 cardsInFile = platform::RecordChannels::recordCount(store::CardChannel);
    int last = 0;  // the highest record an entry names within the card file
    for (const int r : named)
        if (r >= 1 && r <= cardsInFile)
            last = std::max(last, r);

    // The card files are read in record order, a block at a time through one buffer (the entries name their
    // records in any order, and reading them so would touch the files all over); what a passing card shows is
    // kept in record order, and the rows then follow the index, one for every entry naming the card.
    static_assert(sizeof(CardRecord::Field[0]) == SelectionRows::StoredWidth);
    static_assert(sizeof(CardExtraRecord::Email) == SelectionRows::StoredWidth);
    // For each record: the name of its card when listed (NoText when not), and beside it its category in
    // the low bits (CategoryNone outside the list) and SendFlagged when its send flag is 1; small, as the
    // index reaches them at random.
    constexpr unsigned char CategoryNone = 0x7F, SendFlagged = 0x80;
    static_assert(store::CategoryCount <= CategoryNone);
    // A record no entry names is passed over (Unnamed), so that a damaged index costs no more than one card
    // per entry.
    constexpr int Unnamed = SelectionRows::NoText - 1;
    std::vector<int> nameOf(size_t(last) + 1, Unnamed);
    int namedRecords = 0;
    for (const int r : named)
        if (r >= 1 && r <= last && nameOf[size_t(r)] == Unnamed) {
            nameOf[size_t(r)] = SelectionRows::NoText;
            ++namedRecords;
        }
    std::vector<unsigned char> extraOf(size_t(last) + 1, 0);
    rows.m_stored.reserve(size_t(namedRecords) * SelectionRows::StoredWidth *
                          (options.column1 == Column1::Email ? 2 : 1));
    const qsizetype categories = std::min<qsizetype>(store::CategoryCount, categoryNames.size());
    for (qsizetype c = 0; c < categories; ++c)
        rows.addString(categoryNames[c]);
    const auto& up = upperCodes();
    constexpr int Block = int(platform::RecordSnapshot::BlockBytes / sizeof(CardRecord));
    std::vector<CardRecord> cards(size_t(std::min(Block, last)));
    std::vector<CardExtraRecord> extras(needExtra ? cards.size() : 0);
    for (int first = 1; first <= last; first += Block) {
        const int n = std::min(Block, last - first + 1);
        if (!snapshot.readInto(store::CardChannel, first, n, cards.data()))
            continue;
        if (needExtra && !snapshot.readInto(store::CardExtraChannel, first, n, extras.data()))
            continue;
        for (int i = 0; i < n; ++i) {
            if (nameOf[size_t(first + i)] == Unnamed)
                continue;
            const CardRecord& card = cards[size_t(i)];
            const Trimmed name = trimmed(card.Field[0]);
            if (compareUpper(up, name, from) < 0 || compareUpper(up, name, to) > 0)
                continue;
            if (card.isDeleted())
                continue;
            const int category = card.Category;
            if (filter.categoryIndex != 0 && filter.categoryIndex != category + 1)
                continue;
            bool pass = true;
            for (const Prefix& p : prefixes)
                if (p.field < 15 && !startsWithUpper(up, trimmed(card.Field[p.field]), p.text)) {
                    pass = false;
                    break;
                }
            if (!pass)
                continue;

            const CardExtraRecord* extra = needExtra ? &extras[size_t(i)] : nullptr;
            if (extra) {
                for (const Prefix& p : prefixes)
                    if (p.field >= 15 && !startsWithUpper(up, trimmed(extra->Field[p.field - 15]), p.text)) {
                        pass = false;
                        break;
                    }
                if (!pass || (filter.onlySendFlagged && sendFlagValue(*extra) <= 0))
                    continue;
            }

            // The e-mail address is stored right after the name.
            const size_t r = size_t(first + i);
            nameOf[r] = rows.addStored(card.Field[0].b);
            if (options.column1 == Column1::Email)
                rows.addStored(extra->Email.b);
            unsigned char e = category >= 0 && category < categories ? static_cast<unsigned char>(category) : CategoryNone;
            if (options.markFromSendFlag && sendFlagValue(*extra) == 1)
                e |= SendFlagged;
            extraOf[r] = e;
        }
    }
    snapshot.release();
    // A damaged index that names a card twice lists it twice.
    rows.m_rows.reserve(named.size());
    for (const int r : named) {
        if (r < 1 || r > last || nameOf[size_t(r)] < 0)
            continue;  // names no card of the file, or one not listed
        const int name = nameOf[size_t(r)];
        const unsigned char extra = extraOf[size_t(r)];
        int column1 = SelectionRows::NoText;
        if (options.column1 == Column1::Email)
            column1 = name + 1;
        else if ((extra & CategoryNone) != CategoryNone)
            column1 = SelectionRows::stringRef(extra & CategoryNone);
        QString mark = options.mark;
        if (options.markFromSendFlag)
            mark = (extra & SendFlagged) ? QStringLiteral("SI") : QStringLiteral("NO");
        rows.m_rows.push_back({r, name, column1, std::move(mark)});
    }
    return rows;
}

namespace {

// A cell reads as a number when its text without the blanks around it is one: an optional sign, digits
// with at most one decimal point, an optional exponent.
bool readsAsNumber(const QString& cell, double* value)
{
    const QString t = platform::trimBlanks(cell);
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9')
        ++i, ++digits;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        int exponent = 0;
        while (i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9')
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    if (i != n)
        return false;
    *value = platform::Val(t);
    return !std::isnan(*value);
}

struct SortKey {
    bool numeric = false;
    double value = 0;
    QString text;
    size_t row = 0;
};

// The order of n rows sorted by their cells, cell(i) giving row i's: numbers before texts, numbers by value,
// texts by the code points of their upper-cased text, equal cells in their order.
template <typename Cell>
std::vector<size_t> sortedOrder(size_t n, Cell cell)
{
    std::vector<SortKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const QString text = cell(i);
        SortKey& k = keys[i];
        k.row = i;
        k.numeric = readsAsNumber(text, &k.value);
        if (!k.numeric)
            k.text = cp1252::upper(text);
    }
    // A strict weak order: numbers before texts, numbers by value, texts by code point.
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.numeric != b.numeric)
            return a.numeric;
        if (a.numeric)
            return a.value < b.value;
        return QStringView(a.text).compare(QStringView(b.text), Qt::CaseSensitive) < 0;
    });
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = keys[i].row;
    return order;
}

// The rows taken in `order`.
template <typename Row>
void reorder(std::vector<Row>& rows, const std::vector<size_t>& order)
{
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

}  // namespace

void SortSelectionRows(std::vector<SelectionGridRow>& rows, int column)
{
    if (column != 0 && column != 1)
        return;
    reorder(rows, sortedOrder(rows.size(), [&](size_t i) { return column == 0 ? rows[i].name : rows[i].column1; }));
}

SelectionRows::SelectionRows(const std::vector<SelectionGridRow>& rows)
{
    m_rows.reserve(rows.size());
    for (const SelectionGridRow& r : rows)
        m_rows.push_back({r.record, addString(r.name), addString(r.column1), r.mark});
}

SelectionGridRow SelectionRows::operator[](size_t i) const
{
    const Row& r = m_rows[i];
    return {text(r.name), text(r.column1), r.mark, r.record};
}

QString SelectionRows::text(int ref) const
{
    if (ref >= 0)
        return cp1252::decode(QByteArrayView(m_stored.data() + size_t(ref) * StoredWidth, StoredWidth));
    if (ref == NoText)
        return {};
    return m_strings[-2 - ref];
}

int SelectionRows::addString(const QString& s)
{
    m_strings.append(s);
    return stringRef(int(m_strings.size()) - 1);
}

void SelectionRows::sortFirst(size_t count, int column)
{
    count = std::min(count, m_rows.size());
    if (column == 0 || column == 1) {
        std::vector<Row> listed(std::make_move_iterator(m_rows.begin()),
                                std::make_move_iterator(m_rows.begin() + std::ptrdiff_t(count)));
        reorder(listed, sortedOrder(count, [&](size_t i) { return text(column == 0 ? listed[i].name : listed[i].column1); }));
        std::move(listed.begin(), listed.end(), m_rows.begin());
    }
    for (size_t i = count; i < m_rows.size(); ++i)
        m_rows[i] = Row{};
}

}  // namespace selection
