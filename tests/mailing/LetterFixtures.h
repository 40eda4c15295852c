#pragma once
// Letter templates written straight into the test drive (index records and RTF files), and the letter
// windows opened the way the user opens them.
#include <QBuffer>
#include <QByteArray>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include "../selection/SelectionFixtures.h"
#include "mailing/LetterTemplates.h"
#include "mailing/zeflet.h"
#include "mailing/zefletn.h"
#include "mailing/zeflets.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "richtext/Rtf.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

namespace lettertest {

inline const QString Index = QStringLiteral("brv001l.tot");

// The 135 bytes of an index record: the name padded to 40, the reserved 92 bytes, the number (3 bytes).
inline QByteArray indexRecord(const QByteArray& name, const QByteArray& number,
                              const QByteArray& reserved = QByteArray(92, '\0'))
{
    return testing::field(name, 40) + reserved + number;
}

// Writes an index of archive 001 from its records (record n at position n - 1).
inline void writeIndex(const testing::TestDrive& drive, const QList<QByteArray>& records)
{
    QByteArray bytes;
    for (const QByteArray& r : records)
        bytes += r;
    drive.write(Index, bytes);
}

// A template file "brv001l.PPP" holding the text (paragraphs split at "\n"), written by the program's writer.
inline void writeTemplateFile(const testing::TestDrive& drive, int number, const QString& text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    QVERIFY(richtext::saveRtfFile(drive.data(QStringLiteral("brv001l.%1").arg(number, 3, 10, QLatin1Char('0'))), &doc));
}

// The plain text of a stored template, "<unreadable>" when it does not read.
inline QString templateText(const testing::TestDrive& drive, int number)
{
    QTextDocument doc;
    if (!richtext::loadRtfFile(drive.data(QStringLiteral("brv001l.%1").arg(number, 3, 10, QLatin1Char('0'))), &doc))
        return QStringLiteral("<unreadable>");
    return richtext::plainText(&doc);
}

// An office's logo: 40 x 30 pixels in bands of colour, so that it can be told apart once printed or stored.
inline QImage logoImage()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 10 ? qRgb(200, 0, 0) : y < 15 ? qRgb(0, 0, 160) : qRgb(255, 255, 255));
    return image;
}

inline QByteArray logoPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logoImage().save(&buffer, "PNG");
    return bytes;
}

// The logo as a word processor puts it into a letter: a shape's PNG picture shown 2 x 1.5 cm (1134 x 851
// twips), with a metafile copy for readers that know no shapes.
inline QByteArray logoPict()
{
    QByteArray hex = logoPng().toHex();
    for (qsizetype at = 128; at < hex.size(); at += 130)
        hex.insert(at, "\r\n");
    return "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}\\picscalex100\\picscaley100"
           "\\picw1058\\pich794\\picwgoal1134\\pichgoal851\\pngblip\\bliptag-1\r\n" +
           hex + "}}{\\nonshppict{\\pict\\picw1058\\pich794\\picwgoal1134\\pichgoal851\\wmetafile8 0100090000035000}}";
}

// A picture the program cannot show: a metafile, kept as it is.
inline const QByteArray MetafileGroup = "{\\pict\\wmetafile8\\picw2117\\pich1058\\picwgoal1200\\pichgoal600 "
                                        "010009000003d200000004001c00000000000400\r\n0000030108000500000009020000}";

// A template file "brv001l.PPP" as a word processor writes one: the logo centred at the top, `text` below it,
// then the metafile when `withMetafile`.
inline void writeTemplateWithLogo(const testing::TestDrive& drive, int number, const QByteArray& text,
                                  bool withMetafile = false)
{
    drive.write(QStringLiteral("brv001l.%1").arg(number, 3, 10, QLatin1Char('0')),
                "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\pard\\qc " + logoPict() +
                    "\\par\r\n\\pard " + text + "\\par\r\n" + (withMetafile ? MetafileGroup : QByteArray()) + "}");
}

inline QComboBox* tabulato(QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("tabulato")); }
inline QLineEdit* attesa(QWidget* w) { return w->findChild<QLineEdit*>(QStringLiteral("attesa")); }
inline QTextEdit* testo(QWidget* w) { return w->findChild<QTextEdit*>(QStringLiteral("testo")); }

// The entries of a list, in order.
inline QStringList entries(const QComboBox* list)
{
    QStringList e;
    for (int i = 0; i < list->count(); ++i)
        e << list->itemText(i);
    return e;
}

// "Stampa lettere (mailing cartaceo)" once it is active; the boxes of its load are forgotten.
inline zeflet* openLetters()
{
    return testing::openActive<zeflet>(QStringLiteral("zeflet"), testing::LoadMessages::Forget);
}

inline zefletn* editorWindow() { return platform::WindowRegistry::find<zefletn>(QStringLiteral("zefletn")); }
inline zeflets* pickerWindow() { return platform::WindowRegistry::find<zeflets>(QStringLiteral("zeflets")); }

// The editor as "Prospetto" opens it on `handed` (the value put into `attesa`), once active.
inline zefletn* openEditor(zeflet* letters, const QString& handed)
{
    attesa(letters)->setText(handed);
    platform::WindowRegistry::show(QStringLiteral("zefletn"));
    zefletn* e = editorWindow();
    if (e && !QTest::qWaitForWindowActive(e))
        return nullptr;
    return e;
}

}  // namespace lettertest
