#include "CardPicker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "SortIndex.h"
#include "platform/Cp1252.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveStore.h"

namespace cards {
namespace {

const std::array<unsigned char, 256>& upperTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = cp1252::upperByte(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

// The filter of a scan: its bytes upper-cased, and the bytes that upper-case to its first one.
struct Needle {
    std::string_view bytes;
    unsigned char firsts[4] = {};
    int firstCount = 0;

    explicit Needle(std::string_view upperBytes) : bytes(upperBytes)
    {
        if (bytes.empty())
            return;
        const auto& upper = upperTable();
        for (int b = 0; b < 256 && firstCount < 4; ++b)
            if (upper[size_t(b)] == static_cast<unsigned char>(bytes[0]))
                firsts[firstCount++] = static_cast<unsigned char>(b);
    }
};

// Whether the name, upper-cased, holds the needle (not empty, no blank at either end: it cannot meet the
// blanks around the name, so the name is searched whole, as stored). The places where the needle may begin
// are found with memchr.
bool nameHolds(const platform::FixedText<60>& name, const Needle& needle)
{
    const auto& upper = upperTable();
    const std::size_t m = needle.bytes.size();
    if (m > 60)
        return false;
    const std::size_t starts = 60 - m + 1;
    for (int f = 0; f < needle.firstCount; ++f) {
        const char* from = name.b;
        const char* const end = name.b + starts;
        while (from < end) {
            const auto* hit = static_cast<const char*>(std::memchr(from, needle.firsts[f], std::size_t(end - from)));
            if (!hit)
                break;
            std::size_t k = 1;
            while (k < m && upper[static_cast<unsigned char>(hit[k])] == static_cast<unsigned char>(needle.bytes[k]))
                ++k;
            if (k == m)
                return true;
            from = hit + 1;
        }
    }
    return false;
}

// The value of a text that is a number (blanks around it, a sign, digits with at most one decimal point or
// comma); nothing for any other text.
std::optional<double> numberIn(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0, digits = 0, points = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    for (; i < t.size(); ++i) {
        if (t[i] >= u'0' && t[i] <= u'9')
            ++digits;
        else if ((t[i] == u'.' || t[i] == u',') && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    return c.toDouble();
}

}  // namespace

std::vector<PickerRow> FillCardPicker(const QString& filter, int cardCount)
{
    std::vector<PickerRow> rows;
    const int n = std::clamp(cardCount, 0, int(store::MaxCards));
    const QString wanted = cp1252::upper(platform::trimBlanks(filter));
    if (n == 0 || !cp1252::canEncode(wanted))
        return rows;  // no stored name can hold a character the code page has not
    const QByteArray needleBytes = cp1252::encode(wanted);
    const Needle needle(std::string_view(needleBytes.constData(), std::size_t(needleBytes.size())));

    // The index and the cards under the archive's shared lock, the card file read through in record order a
    // block at a time; the rows then follow the index, one for every entry naming a listed card.
    platform::RecordSnapshot snapshot(store::HeaderChannel);
    bool ok = false;
    const auto entries = snapshot.range<store::SortIndexRecord>(store::SortIndexChannel, 1, n, &ok);
    if (!ok)
        return rows;
    const qint64 inFile = platform::RecordChannels::recordCount(store::CardChannel);
    int last = 0;  // the highest record an entry names within the card file
    for (const store::SortIndexRecord& entry : entries)
        if (entry.RecordNumber >= 1 && entry.RecordNumber <= inFile)
            last = std::max(last, int(entry.RecordNumber));
    std::vector<PickerRow> made;
    std::vector<int> rowOf(size_t(last) + 1, -1);  // the row made for record r; -1 when the card is not listed
    if (needle.bytes.empty())
        made.reserve(size_t(last));
    snapshot.scan<store::CardRecord>(store::CardChannel, 1, last, [&](qint64 r, const store::CardRecord& card) {
        if (card.isDeleted() || (!needle.bytes.empty() && !nameHolds(card.Field[0], needle)))
            return;
        rowOf[size_t(r)] = int(made.size());
        PickerRow& row = made.emplace_back();
        row.name = card.Field[0];
        row.category = card.Category;
        row.record = int(r);
    });
    snapshot.release();
    rows.reserve(made.size());
    for (const store::SortIndexRecord& entry : entries) {
        const int r = entry.RecordNumber;
        if (r >= 1 && r <= last && rowOf[size_t(r)] >= 0)
            rows.push_back(made[size_t(rowOf[size_t(r)])]);
    }
    return rows;
}

QString PickerCategory(const PickerRow& row, const QStringList& categories)
{
    const int c = row.category;
    return c >= 0 && c < categories.size() ? categories[c] : QString();
}

void SortPickerRows(std::vector<PickerRow>& rows, int column, const QStringList& categories)
{
    struct Keyed {
        std::optional<double> number;
        QString text;  // the category name (column 1)
        const PickerRow* row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const PickerRow& r : rows) {
        Keyed k{std::nullopt, column == 1 ? PickerCategory(r, categories) : QString(), &r};
        k.number = numberIn(column == 1 ? k.text : r.name.trimmed());
        keyed.push_back(std::move(k));
    }
    // Numbers before texts, so that the order stays one order whatever the mix.
    std::stable_sort(keyed.begin(), keyed.end(), [column](const Keyed& a, const Keyed& b) {
        if (a.number && b.number)
            return *a.number < *b.number;
        if (a.number || b.number)
            return bool(a.number);
        if (column == 1)
            return a.text < b.text;
        return CompareKeys(a.row->name, b.row->name) < 0;
    });
    std::vector<PickerRow> sorted;
    sorted.reserve(rows.size());
    for (const Keyed& k : keyed)
        sorted.push_back(*k.row);
    rows.swap(sorted);
}

int PositionOfRecord(int record, int cardCount)
{
    const int n = std::clamp(cardCount, 0, int(store::MaxCards));
    if (record < 1 || n == 0)
        return 0;
    bool ok = false;
    const auto entries = platform::getRecords<store::SortIndexRecord>(store::SortIndexChannel, 1, n, &ok);
    if (!ok)
        return 0;
    for (std::size_t p = 0; p < entries.size(); ++p)
        if (entries[p].RecordNumber == record)
            return int(p) + 1;
    return 0;
}

}  // namespace cards
