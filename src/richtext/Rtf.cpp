#include "Rtf.h"

#include <QSaveFile>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/Cp1252.h"

// A first, plain-text-only stand-in: the reader and writer proper replace it.
namespace richtext {

bool readRtf(const QByteArray& rtf, QTextDocument* document)
{
    document->clear();
    if (!rtf.startsWith("{\\rtf"))
        return false;
    QString text;
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        else if (c == '\\') {
            qsizetype j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-'))
                ++j;
            if (j < rtf.size() && rtf[j] == ' ')
                ++j;
            if (word == "par")
                text += QLatin1Char('\n');
            i = j - 1;
        } else if (depth == 1 && c != '\r' && c != '\n')
            text += cp1252::toUnicode(static_cast<unsigned char>(c));
    }
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    document->setPlainText(text);
    return true;
}

QByteArray writeRtf(const QTextDocument* document)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\n";
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        for (QChar ch : b.text()) {
            if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}'))
                out += '\\';
            out += cp1252::encode(QString(ch));
        }
        if (b.next().isValid())
            out += "\\par\n";
    }
    out += "}";
    return out;
}

bool loadRtfFile(const QString& path, QTextDocument* document, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        document->clear();
        return false;
    }
    return readRtf(f.readAll(), document);
}

bool saveRtfFile(const QString& path, const QTextDocument* document, QString* error)
{
    QSaveFile f(path);
    const QByteArray bytes = writeRtf(document);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString plainText(const QTextDocument* document)
{
    QString out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        out += b.text();
        if (b.next().isValid())
            out += QStringLiteral("\r\n");
    }
    return out;
}

int toPlainPosition(const QTextDocument* document, int documentPosition)
{
    const QTextBlock b = document->findBlock(documentPosition);
    return documentPosition + (b.isValid() ? b.blockNumber() : 0);
}

int toDocumentPosition(const QTextDocument* document, int plainPosition)
{
    int blockStartPlain = 0;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const int len = b.length() - 1;
        if (plainPosition <= blockStartPlain + len || !b.next().isValid())
            return b.position() + std::min(plainPosition - blockStartPlain, len);
        blockStartPlain += len + 2;
    }
    return 0;
}

}  // namespace richtext
