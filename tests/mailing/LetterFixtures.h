#pragma once
// Letter templates written straight into the test drive (index records and RTF files), and the letter
// windows opened the way the user opens them.
#include <QByteArray>
#include <QComboBox>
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
