/*
 * Writes the cards of the archive as text, one line a card, in a comma, fixed-width or custom
 * layout. layoutOf prepares the request once; RunExport then reads cards and extra records in
 * batches, points an array of views at their fields and lets appendLine add each line to a buffer.
 * ExportLine sends values supplied by its caller through the same formatter, so equal values give
 * equal lines. The buffer goes to ExportFile, which writes beside the target and takes its name
 * only in commit, so a failed export leaves an earlier file as it was.
 */
#include "CardExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProductFiles.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"

using platform::RecordChannels;

namespace exchange {
namespace {

using Views = std::array<QByteArrayView, CardValueCount + 1>;

// The layout's texts and the ticked entries, ready to write.
struct Layout {
    ExportFormat format;
    bool fixed;
    QByteArray before[2], after[2];  // [0] text, [1] number
    QByteArray separator;
    std::vector<int> entries;        // ticked entries of width above 0, in table order
    // Indexed by entry number from 1, like the export table; slot 0 is unused.
    std::array<int, CardValueCount + 1> width{};
    std::array<bool, CardValueCount + 1> numeric{};
};

Layout layoutOf(const ExportRequest& r)
{
    Layout l;
    l.format = r.format;
    l.fixed = r.format == ExportFormat::Fixed || (r.format == ExportFormat::Custom && r.fixedInCustom);
    // Texts 1 and 2 surround a text value, 3 and 4 a number, and 5 follows each entry. They are
    // encoded once here, so that appendLine only joins bytes.
    l.before[0] = cp1252::encode(r.texts[1]);
    l.after[0] = cp1252::encode(r.texts[2]);
    l.before[1] = cp1252::encode(r.texts[3]);
    l.after[1] = cp1252::encode(r.texts[4]);
    l.separator = cp1252::encode(r.texts[5]);
    for (int k = 1; k <= CardValueCount; ++k) {
        l.width[k] = r.table[k].width;
        l.numeric[k] = r.table[k].numeric();
        if (r.table[k].selected)
            l.entries.push_back(k);  // an undefined entry (width 0) still takes its place in the line
    }
    return l;
}

// Control bytes of a damaged record (NUL, CR, LF ...) are written as blanks, so every card stays on its line.
void appendBytes(QByteArray& out, QByteArrayView v)
{
    // `out` already holds earlier text, so only the bytes added from here on are checked.
    const qsizetype at = out.size();
    out.append(v.data(), v.size());
    for (auto it = out.begin() + at; it != out.end(); ++it)
        if (static_cast<unsigned char>(*it) < 32)
            *it = ' ';
}

// The width must not be negative. A number keeps its right end and a text its left one: at width
// 3, 1234 becomes 234 and Roma becomes Rom.
void appendFixed(QByteArray& out, QByteArrayView v, int width, bool numeric)
{
    if (numeric) {
        // The last `width` characters of ten zeros followed by the value.
        const qsizetype fromValue = std::min<qsizetype>(v.size(), width);
        // 1234 at width 6 becomes 001234. No more than ten zeros are added, so 12 at width 15
        // comes out twelve characters long.
        out.append(std::min<qsizetype>(width - fromValue, 10), '0');
        appendBytes(out, v.last(fromValue));
        return;
    }
    const qsizetype n = std::min<qsizetype>(v.size(), width);
    appendBytes(out, v.first(n));
    out.append(width - n, ' ');
}

void appendQuoted(QByteArray& out, QByteArrayView v)
{
    out.append('"');
    // Each double quote inside is doubled: the value goes in runs between its quotes.
    while (!v.isEmpty()) {
        const char* quote = static_cast<const char*>(std::memchr(v.data(), '"', size_t(v.size())));
        // The run includes the quote found, and the append below adds its twin: 5" disk is written
        // as "5"" disk". An empty value gives just the two outer quotes.
        const qsizetype run = quote ? quote - v.data() + 1 : v.size();
        appendBytes(out, v.first(run));
        if (quote)
            out.append('"');
        v = v.sliced(run);
    }
    out.append('"');
}

void appendLine(QByteArray& out, const Views& v, const Layout& l)
{
    // Marks where this line begins in a buffer that may hold earlier lines, so that the cut at the
    // end can tell an empty line and leave its predecessor alone.
    const qsizetype start = out.size();
    bool firstValue = true;
    for (int k : l.entries) {
        const QByteArrayView value = v[k];
        const bool number = l.numeric[k];
        switch (l.format) {
        case ExportFormat::Comma:
            if (!firstValue)
                out.append(',');
            // A number holding a comma or a quote is quoted, so that the line keeps its cells.
            if (!number || value.contains(',') || value.contains('"'))
                appendQuoted(out, value);
            else
                appendBytes(out, value);
            break;
        case ExportFormat::Fixed:
            appendFixed(out, value, l.width[k], number);
            break;
        case ExportFormat::Custom:
            // The flag is the index: false picks the texts for text, true those for numbers. An
            // entry of width 0 in a fixed custom layout still writes its texts and separator
            // around an empty value.
            out.append(l.before[number]);
            if (l.fixed)
                appendFixed(out, value, l.width[k], number);
            else
                appendBytes(out, value);
            out.append(l.after[number]);
            out.append(l.separator);
            break;
        }
        firstValue = false;
    }
    // A one-character separator does not end the line.
    if (l.format == ExportFormat::Custom && l.separator.size() == 1 && out.size() > start &&
        out.back() == l.separator[0])
        out.chop(1);
}

QByteArrayView trimmedView(const char* p, qsizetype n)
{
    // Most of a field is its padding: the blanks at its end go eight at a time.
    static constexpr char eight[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (n >= 8 && std::memcmp(p + n - 8, eight, 8) == 0)
        n -= 8;
    // Takes the last few blanks and also NULs, which the eight-byte step does not match; a field
    // of padding alone ends as an empty view.
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    qsizetype s = 0;
    while (s < n && (p[s] == ' ' || p[s] == '\0'))
        ++s;
    return QByteArrayView(p + s, n - s);
}

// The view points into the record itself, so it holds only as long as that record is neither
// changed nor freed.
template <int N>
QByteArrayView trimmedView(const platform::FixedText<N>& t)
{
    return trimmedView(t.b, N);
}

// Turns the errno of a failed start into the number reported to the user. A target that is itself
// a folder arrives as EISDIR and gets 75.
int openErrorNumber(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR: return 76;  // path not found
    case ENOSPC:
    case EDQUOT: return 61;   // disk full
    default: return 75;       // path/file access error
    }
}

int writeErrorNumber(int code) { return code == ENOSPC || code == EFBIG || code == EDQUOT ? 61 : 57; }

// The export file: written under a temporary name beside the target and renamed over it once whole.
class ExportFile {
public:
    explicit ExportFile(const QString& path) : m_target(QFile::encodeName(path))
    {
        const QFileInfo info(path);
        // Checked at the start, because otherwise the rename onto a folder would fail only after
        // the whole export had been written.
        if (info.isDir()) {
            m_error = EISDIR;
            return;
        }
        // In the target's own folder, so that the rename stays within one file system. For
        // /home/u/carte.txt the pattern is /home/u/.carte.txt.XXXXXX, whose last six characters
        // mkostemp replaces in place.
        m_temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".XXXXXX"));
        m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        // mkostemp creates the file for its owner alone, and the mask can be read only by setting
        // it. With a mask of 022 the file gets 0644, as an ordinarily created one would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    ~ExportFile()
    {
        // A descriptor still open means that commit was not reached: the partial file is removed
        // and the target stays untouched.
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_temporary.constData());
        }
    }
    int openError() const { return m_error; }

    bool write(const QByteArray& bytes)
    {
        const char* p = bytes.constData();
        size_t n = size_t(bytes.size());
        // write may take only part of the bytes or be interrupted by a signal, so it goes on from
        // where it stopped. A write of zero bytes is reported as a full disk.
        while (n > 0) {
            const ssize_t done = ::write(m_fd, p, n);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                m_error = done == 0 ? ENOSPC : errno;
                return false;
            }
            p += done;
            n -= size_t(done);
        }
        return true;
    }
    bool commit()
    {
        const int fd = m_fd;
        // Given up before the close, so that the destructor does not close the descriptor a second
        // time.
        m_fd = -1;
        // The close is checked because a delayed write error may appear only there; the rename is
        // then skipped and the target keeps its old content.
        if (::close(fd) != 0 || ::rename(m_temporary.constData(), m_target.constData()) != 0) {
            m_error = errno;
            ::unlink(m_temporary.constData());
            return false;
        }
        return true;
    }
    int error() const { return m_error; }

private:
    QByteArray m_target, m_temporary;
    int m_fd = -1;
    int m_error = 0;
};

}  // namespace

ExportFieldTable BuildExportFieldTable(const store::ArchiveDefinition& def, const store::ArchiveDefinitionExt& ext)
{
    ExportFieldTable t;
    for (int k = 1; k <= 20; ++k) {
        const store::FieldDefinition& f = FieldDefinitionOf(def, ext, k);
        const QString label = f.Label.text();
        if (IsDefinedLabel(label)) {
            t[k].label = label;
            // A negative length becomes 0, since appendFixed relies on a width of at least 0.
            t[k].width = std::max<int>(0, f.Length);
        } else {
            t[k].label = UndefinedFieldLabel;
            t[k].width = 0;
        }
    }
    // Entries 21 and 22 do not come from the archive's definition; RunExport relies on the same
    // two numbers to choose their values.
    t[21].label = QStringLiteral("E-mail");
    t[21].width = 60;
    t[22].label = QStringLiteral("Categoria");
    t[22].width = 30;
    return t;
}

// The line comes without its CR LF, which RunExport adds. The layout is prepared anew at each
// call, so this suits single lines rather than a whole archive.
QByteArray ExportLine(const ExportValues& values, const ExportRequest& request)
{
    Views v;
    for (int k = 1; k <= CardValueCount; ++k)
        v[k] = values[k];
    QByteArray out;
    appendLine(out, v, layoutOf(request));
    return out;
}

ExportOutcome RunExport(const ExportRequest& request)
{
    using Result = ExportOutcome::Result;
    ExportOutcome out;
    const Layout layout = layoutOf(request);
    if (request.path.isEmpty()) {  // a drive the drive table does not have
        out.result = Result::OpenFailed;
        out.errorNumber = 76;
        return out;
    }
    ExportFile file(request.path);
    if (file.openError() != 0) {
        out.result = Result::OpenFailed;
        out.errorNumber = openErrorNumber(file.openError());
        return out;
    }

    // Encoded once for the whole run. Categories that the request does not list keep an empty
    // name.
    QByteArray names[store::CategoryCount];
    for (int c = 0; c < store::CategoryCount && c < request.categories.size(); ++c)
        names[c] = cp1252::encode(platform::trimBlanks(request.categories[c]));

    const auto header = platform::getRecord<store::ArchiveHeader>(store::HeaderChannel, 1);
    // Keeps a damaged count in the header from driving the loop outside 0 to MaxCards.
    const int count = std::clamp<int>(header.CardCount, 0, store::MaxCards);
    const qint64 cardRecords = RecordChannels::recordCount(store::CardChannel);
    const qint64 extraRecords = RecordChannels::recordCount(store::CardExtraChannel);

    bool needExtras = false;
    // Entries 16 to 20 are the extra record's fields and 21 its e-mail; the others come from the
    // card record.
    for (int k : layout.entries)
        needExtras = needExtras || (k >= 16 && k <= 21);
    constexpr int Batch = 1024;
    std::vector<store::CardRecord> cards(Batch);
    std::vector<store::CardExtraRecord> extras(Batch);
    QByteArray buffer;
    buffer.reserve(1 << 20);
    // Once false it stays false: later buffers are dropped unwritten, and the error of the first
    // failure is kept for the result.
    bool writing = true;
    // These views point into `cards`, `extras` and `names`, so each line must be built before the
    // next batch overwrites the records.
    Views v;
    for (int first = 1; first <= count; first += Batch) {
        // Records count from 1: 2500 cards are read as 1 to 1024, 1025 to 2048, and a last batch
        // of 452.
        const int n = std::min(Batch, count - first + 1);
        // One pass from the first card to the last: the files are read in batches, each under the archive's
        // shared lock, so that a batch's cards and extra records are of one state.
        platform::RecordSnapshot batch(store::HeaderChannel);
        const bool cardsRead = batch.readInto(store::CardChannel, first, n, cards.data());
        // The extra records only when a value of theirs is ticked.
        const bool extrasRead = !needExtras || batch.readInto(store::CardExtraChannel, first, n, extras.data());
        // Released before the lines are formatted and written, so that the archive is not held
        // during slow output.
        batch.release();
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            // The header may count more cards than the file holds; those beyond its end are
            // reported as unreadable.
            bool readable = r <= cardRecords;
            // When the batch could not be read as a whole, each card is read singly, so that one
            // bad record does not cost the other 1023.
            if (readable && !cardsRead)
                cards[size_t(i)] = platform::getRecord<store::CardRecord>(store::CardChannel, r, &readable);
            bool extraRead = true;
            if (readable && needExtras && !extrasRead)
                extras[size_t(i)] = platform::getRecord<store::CardExtraRecord>(store::CardExtraChannel, r, &extraRead);
            if (!readable || !extraRead) {
                ++out.unreadable;
                continue;
            }
            const store::CardRecord& card = cards[size_t(i)];
            // A deleted card counts neither as a line nor as unreadable.
            if (card.isDeleted())
                continue;
            const store::CardExtraRecord& extra = extras[size_t(i)];
            // Also false when no value of the extra record is ticked, because `extras` is then
            // never filled.
            const bool hasExtra = needExtras && r <= extraRecords;  // a card without its extra record: blanks
            for (int k : layout.entries) {  // only the values the line takes
                if (k <= 15) {
                    // Entries count from 1 and the record's fields from 0, so entry 15 is
                    // Field[14], and entry 16 is Field[0] of the extra record.
                    v[k] = trimmedView(card.Field[k - 1]);
                } else if (k <= 20) {
                    v[k] = hasExtra ? trimmedView(extra.Field[k - 16]) : QByteArrayView();
                } else if (k == 21) {
                    v[k] = hasExtra ? trimmedView(extra.Email) : QByteArrayView();
                } else {
                    const int category = card.Category;
                    // A category number outside the table gives an empty value instead of reading
                    // past `names`.
                    v[k] = category >= 0 && category < store::CategoryCount ? QByteArrayView(names[category])
                                                                            : QByteArrayView();
                }
            }
            appendLine(buffer, v, layout);
            buffer.append("\r\n", 2);
            ++out.lines;
            if (buffer.size() >= (1 << 20)) {
                writing = writing && file.write(buffer);
                // Cleared even when nothing is written any more, so the buffer stays near 1 MB for
                // an archive of any size.
                buffer.clear();
            }
        }
    }
    // commit runs only if every write succeeded; otherwise the destructor of `file` removes the
    // temporary one. With no cards the buffer is empty, and an empty file takes the target's name.
    writing = writing && file.write(buffer) && file.commit();
    if (!writing) {
        out.result = Result::WriteFailed;
        out.errorNumber = writeErrorNumber(file.error());
    }
    return out;
}

QString ExportTargetPath(const QString& typed)
{
    const QString name = platform::trimBlanks(typed);
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()) {
        if (platform::Paths::driveFolder(name[0]).isEmpty())
            return {};  // not a drive of this computer: never the current drive in its place
        return platform::Paths::localPath(name);
    }
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::homePath() + QLatin1Char('/') + relative;
}

// Both the name and the folder must match, so a file of the same name outside the data folder does
// not count.
bool IsProgramFile(const QString& path)
{
    const QFileInfo info(path);
    return IsProductName(info.fileName()) && SameFolder(info.absolutePath(), platform::Paths::dataFolder());
}

}  // namespace exchange
