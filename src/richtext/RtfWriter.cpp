// The RTF writer: RTF 1.x as word processors write it. Windows-1252 text, \uN? for the rest; a font and a
// colour table built from the formats in use; each paragraph opened with \pard and its own layout, each
// run preceded by the character formats that change. A list paragraph carries its label as {\pntext} and
// its numbering in the old {\*\pn} form that every reader of RTF knows, and also names its list (\ls) in
// a list table, so that readers that know lists keep two lists apart even where one follows the other.
#include "Rtf.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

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
    void writeParagraphStart(const QTextBlock& block);
    void word(const char* w);
    void word(const char* w, int n);
    void text(QStringView s);
    void picture(const QTextCharFormat& format);
    static void escape(Out& out, QStringView s, bool& needSpace);

    const QTextDocument* m_doc;
    Out m_body;
    bool m_needSpace = false;  // the last thing written is a control word: text must be kept apart
    RunFormat m_cur;           // the character formats in force in the body

    QString m_defaultFamily;
    QFont m_defaultFont;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndex;
    QHash<int, RunFormat> m_formats;  // by the document's format index
    QHash<const QTextList*, int> m_listCounts;
    std::vector<const QTextList*> m_lists;  // in the order met: list n is \lsN
    QHash<const QTextList*, int> m_listNumbers;
};

Writer::Writer(const QTextDocument* document)
    : m_doc(document), m_defaultFont(document->defaultFont())
{
    m_defaultFamily = m_defaultFont.families().value(0, m_defaultFont.family());
    fontIndex(m_defaultFamily);  // font 0, the default
}

int Writer::fontIndex(const QString& family)
{
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd())
        return *it;
    const int n = int(m_fonts.size());
    m_fonts.append(family);
    m_fontIndex.insert(family, n);
    return n;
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
    f.font = fontIndex(families.isEmpty() || families.first().isEmpty() ? m_defaultFamily : families.first());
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
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        const QRgb rgb = format.foreground().color().rgb() & 0xFFFFFF;
        auto c = m_colourIndex.constFind(rgb);
        if (c == m_colourIndex.constEnd()) {
            m_colours.push_back(rgb);
            c = m_colourIndex.insert(rgb, int(m_colours.size()));  // entry 0 is the automatic colour
        }
        f.colour = *c;
    }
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
    if (f.colour != m_cur.colour)
        word("cf", f.colour);
    m_cur = f;
}

void Writer::writeParagraphStart(const QTextBlock& block)
{
    const QTextBlockFormat bf = block.blockFormat();
    word("pard");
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
    if (!list)
        return;

    auto number = m_listNumbers.constFind(list);
    if (number == m_listNumbers.constEnd()) {
        m_lists.push_back(list);
        number = m_listNumbers.insert(list, int(m_lists.size()));
    }
    if (isBullet(list)) {
        m_body += "{\\pntext\\f0\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'95}}";
    } else {
        const int n = ++m_listCounts[list];
        m_body << "{\\pntext\\f0 " << n << ".\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart" << n
               << "\\pndec{\\pntxta.}}";
    }
    // After the {\*\pn} group, which some readers would otherwise let override it.
    word("ls", *number);
    if (indent > 1)
        word("ilvl", indent - 1);
}

void Writer::escape(Out& out, QStringView s, bool& needSpace)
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
        if (c < 0x80) {
            if (needSpace)
                out += ' ';
            out += char(c);
            needSpace = false;
            continue;
        }
        const int b = cp1252::fromUnicode(qc);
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

void Writer::text(QStringView s) { escape(m_body, s, m_needSpace); }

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

QByteArray Writer::run()
{
    // The document's text in one piece, indexed by document position, so that no fragment is copied out.
    const QString raw = m_doc->toRawText();
    const QStringView all(raw);
    m_body.s.reserve(size_t(raw.size()) + size_t(raw.size()) / 4 + 256);
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        writeParagraphStart(block);
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            writeFormat(formatOf(fragment));
            const QTextCharFormat cf = fragment.charFormat();
            if (cf.isImageFormat() || cf.objectType() == kKeptGroupObject) {
                // One picture for each object mark: pictures of one format side by side share a fragment.
                for (const QChar c : all.mid(fragment.position(), fragment.length()))
                    if (c == QChar::ObjectReplacementCharacter)
                        picture(cf);
                any = true;
                continue;
            }
            text(all.mid(fragment.position(), fragment.length()));
            any = true;
        }
        if (!any)
            writeFormat(formatOf(block));
        word("par");
        m_body += "\r\n";
        m_needSpace = false;
    }

    Out out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        out << "{\\f" << i << "\\fnil\\fcharset0 ";
        QString name = m_fonts[i];
        name.remove(u';');
        bool needSpace = false;
        escape(out, name, needSpace);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const QRgb c : m_colours)
        out << "\\red" << qRed(c) << "\\green" << qGreen(c) << "\\blue" << qBlue(c) << ';';
    out += "}\r\n";
    if (!m_lists.empty()) {
        // Each list with its levels up to its own, all of its kind: a bullet, or the level's number and a dot.
        out += "{\\*\\listtable";
        for (size_t n = 1; n <= m_lists.size(); ++n) {
            const QTextList* list = m_lists[n - 1];
            const bool bullet = isBullet(list);
            const int levels = std::clamp(list->format().indent(), 1, kMaxListLevel);
            out << "\r\n{\\list\\listtemplateid" << static_cast<long long>(n);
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
            out << "\\listid" << static_cast<long long>(n) << '}';
        }
        out += "}\r\n{\\*\\listoverridetable";
        for (size_t n = 1; n <= m_lists.size(); ++n)
            out << "{\\listoverride\\listid" << static_cast<long long>(n) << "\\listoverridecount0\\ls" << static_cast<long long>(n) << '}';
        out += "}\r\n";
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
