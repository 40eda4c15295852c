#pragma once
// Fields, tab stops and footnotes of documents read from RTF: what the reader, the writer, the printer and the
// merge need to know of them.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTextFormat>

#include <vector>

class QTextDocument;

namespace richtext {

// What a field shows when printed.
enum class FieldKind { Other, Page, NumPages, Date, Hyperlink };

// The instruction of a field (" PAGE ", " HYPERLINK \"http://...\" "), as text without the RTF's words and
// braces, from the field kept with a run of its result or from a field kept as read; empty for other formats.
QString fieldInstruction(const QTextFormat& format);
FieldKind fieldKind(const QString& instruction);
// The target of a HYPERLINK instruction ("#name" for a place in the document); empty for other instructions.
QString hyperlinkTarget(const QString& instruction);
// What a PAGE, NUMPAGES or DATE field shows: the number, or the date by the field's picture (\@ "dd/MM/yyyy"),
// else as the program writes dates.
QString fieldValue(FieldKind kind, const QString& instruction, int page, int pages, const QDate& date);

// Footnotes: each one an object of the text at its place, its content an RTF document of its own that readRtf
// reads. writeRtf writes a footnote back as read while its content is unchanged, else from its content.
struct Footnote {
    int position = 0;  // of its object in the document
    QByteArray rtf;
};
std::vector<Footnote> footnotes(const QTextDocument* document);
QByteArray footnoteRtf(const QTextFormat& format);
bool isFootnoteMark(const QTextFormat& format);
void setFootnoteRtf(QTextDocument* document, int position, const QByteArray& rtf);

namespace detail {
// The field that starts a hyperlink to `href`, up to its result: "{\field{\*\fldinst HYPERLINK "..."}".
QByteArray hyperlinkFieldStart(const QString& href);
}  // namespace detail

}  // namespace richtext
