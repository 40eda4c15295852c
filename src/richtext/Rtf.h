#pragma once
// Rich text as word processors exchange it: RTF 1.x read into a QTextDocument and written from one. The
// documents are the notes of a card and the letter templates; other word processors open and write them.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextFormat>

#include <vector>

class QTextDocument;

namespace richtext {

// Reads RTF into the document (emptied first). False when the bytes are not a document it can read; the
// document is then empty. Never crashes or hangs on malformed input.
bool readRtf(const QByteArray& rtf, QTextDocument* document);
// Writes the document as RTF 1.x: Windows-1252 with \uN for the characters it cannot hold.
QByteArray writeRtf(const QTextDocument* document);

// Pictures read from RTF. A PNG or JPEG picture is an image of the document (QTextImageFormat, sized in
// logical pixels); pictureFileBytes gives the PNG or JPEG bytes it came with (empty for other formats) and
// pictureImage the image itself (null when there is none). A picture of a kind the document cannot show is an
// object whose keptRtfGroup is the {\pict ...} group as read, written back unchanged.
QByteArray pictureFileBytes(const QTextFormat& format);
QImage pictureImage(const QTextDocument* document, const QTextFormat& format);
QByteArray keptRtfGroup(const QTextFormat& format);

// Text frames read from RTF (a shape with text, a paragraph with a frame's position) are child frames of the
// document at their anchor; where the file places one on the page, these properties of its QTextFrameFormat
// give the frame's top-left corner in twips from the page's top-left corner (double; absent otherwise).
constexpr int FramePageX = QTextFormat::UserProperty + 0x230;
constexpr int FramePageY = QTextFormat::UserProperty + 0x231;

// The page header and footer of a document read from RTF. kind is the group's word as in the file
// ("header", "headerf", "headerl", "headerr", "footer", "footerf", "footerl", "footerr"); rtf is the group's
// content as an RTF document of its own (the file's font and colour tables, then the content) that readRtf
// reads. They are kept with the document (QTextDocument::clone() copies them) and writeRtf writes them back:
// as read while they are unchanged, else from their rtf.
struct PageFurniture {
    QString kind;
    QByteArray rtf;
};
std::vector<PageFurniture> pageFurniture(const QTextDocument* document);
void setPageFurniture(QTextDocument* document, const std::vector<PageFurniture>& furniture);
// \titlepg: the first page takes the "f" forms.
bool hasTitlePage(const QTextDocument* document);

// The file versions. A file that cannot be read gives false and `error` says why; a file is saved through a
// temporary file and a rename, so a failed save leaves the old file whole.
bool loadRtfFile(const QString& path, QTextDocument* document, QString* error = nullptr);
// As loadRtfFile, except that a file that cannot be read as RTF leaves the document as it was.
bool loadRtfFileKeeping(const QString& path, QTextDocument* document, QString* error = nullptr);
bool saveRtfFile(const QString& path, const QTextDocument* document, QString* error = nullptr);

// The document as plain text, paragraphs ended by CR LF (no end after the last one) and a line break inside
// a paragraph written as CR LF as well. Positions in this text and positions in the document are counted in
// one scheme: a paragraph end or a line break counts two.
QString plainText(const QTextDocument* document);

// The positions of one state of a document in its plain text and back, for many look-ups: each one halves
// the list of the document's breaks.
class PlainPositions {
public:
    explicit PlainPositions(const QTextDocument* document);
    int toPlain(int documentPosition) const;
    // A position between CR and LF falls on the break, one beyond the end on the end.
    int toDocument(int plainPosition) const;

private:
    std::vector<int> m_breaks;  // document positions of the paragraph ends (the last one aside) and line breaks
    int m_last;
};

// Damaged files. A file whose braces do not pair up is read as far as it can be: text after a stray closing
// brace is read as part of the document; a file cut short gives what was there before its end. Whole,
// Damaged (a stray brace with more of the file after it), Incomplete (the file ends inside its groups) or TooDeep
// (groups nested deeper than the reader holds, whose content is not read).
enum class RtfIntegrity { Whole, Damaged, Incomplete, TooDeep };
bool readRtf(const QByteArray& rtf, QTextDocument* document, RtfIntegrity* integrity);
bool loadRtfFile(const QString& path, QTextDocument* document, QString* error, RtfIntegrity* integrity);
bool loadRtfFileKeeping(const QString& path, QTextDocument* document, QString* error, RtfIntegrity* integrity);
// What a window says of a file that did not read whole: "danneggiato" or "incompleto" and what was read
// (empty for Whole).
QString integrityNotice(RtfIntegrity integrity);

}  // namespace richtext
