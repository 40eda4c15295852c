// One look: a window, the message boxes and every kind of common dialog the program opens show one font, the
// program's (Liberation Sans Narrow at 8.25 points on a screen of 96 dots per inch), as the user sees it; and
// screen readers read the buttons of the boxes and dialogs by the captions they show.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

const QString ProgramLook = QStringLiteral("Liberation Sans Narrow 8.25 pt");

// The face and size a widget is drawn in.
QString lookOf(const QWidget* w)
{
    const QFontInfo shown(w->font());
    return QStringLiteral("%1 %2 pt").arg(shown.family()).arg(shown.pointSizeF());
}

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What in `top` is not in the program's look: the window itself and the captions of its labels and buttons
// (a font a control is given on purpose, as the font dialog's sample, is its own); and the buttons that screen
// readers read by another name than their caption (mnemonics left out; a key that shows only a picture or
// signs has no words to read).
QStringList offLook(QWidget* top)
{
    QStringList off;
    if (lookOf(top) != ProgramLook)
        off << nameOf(top) + QLatin1Char(' ') + lookOf(top);
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)))
            continue;
        if (!w->testAttribute(Qt::WA_SetFont) && lookOf(w) != ProgramLook)
            off << nameOf(w) + QLatin1Char(' ') + lookOf(w);
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b)
            continue;
        QString caption = b->text();
        caption.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
        caption = caption.replace(QLatin1Char('\x01'), QLatin1Char('&')).simplified();
        if (std::none_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        const QString name = QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name).simplified();
        if (name != caption)
            off << QStringLiteral("%1 \"%2\" letto \"%3\"").arg(nameOf(b), caption, name);
    }
    return off;
}

// A window of the program, with a caption, a box and a label button.
Form* showWindow()
{
    if (!WindowRegistry::isRegistered(QStringLiteral("zefprova")))
        WindowRegistry::registerWindow(QStringLiteral("zefprova"), [] {
            auto* f = new Form(QStringLiteral("zefprova"));
            f->resizeTwips(4800, 2400);
            auto* box = new TextBox(f);
            box->setObjectName(QStringLiteral("Text1"));
            addCaption(f, QStringLiteral("Nome"), box, 120, 120, 1200, 255);
            placeTwips(box, 1440, 120, 3000, 285);
            addPictureButton(f, QStringLiteral("bottone"), QStringLiteral("copi"), 0, QStringLiteral("Conferma"), 120,
                             1200, 1200, 375);
            return f;
        });
    Form* f = WindowRegistry::show(QStringLiteral("zefprova"));
    if (f && QTest::qWaitForWindowExposed(f))
        f->activateWindow();
    return f;
}

}  // namespace

class tst_look : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { WindowRegistry::closeAll(); }

    void windowInProgramLook()
    {
        Form* f = showWindow();
        QVERIFY(f);
        const QStringList off = offLook(f);
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QLatin1Char('\n'))));
        // Its pop-ups are windows of their own: they show the program's font as well.
        auto* box = f->findChild<TextBox*>(QStringLiteral("Text1"));
        QVERIFY(box);
        QString popup;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, this, [&] {
            if (QWidget* menu = QApplication::activePopupWidget()) {
                look.stop();
                popup = lookOf(menu);
                menu->close();
            }
        });
        look.start();
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, box->rect().center(), box->mapToGlobal(box->rect().center()));
        QApplication::sendEvent(box, &menuAsked);
        QTRY_COMPARE(popup, ProgramLook);
    }

    // Each box and dialog is opened over a window of the program, as the program opens it, and looked at
    // while it waits for the user, who then cancels it.
    void boxesAndDialogsInProgramLook_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"message box", "file open", "colour", "font", "printer setup"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void boxesAndDialogsInProgramLook()
    {
        QFETCH(QString, kind);
        QVERIFY(showWindow());
        QStringList off;
        QString shown;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            look.stop();
            shown = dialog->windowTitle();
            off = offLook(dialog);
            dialog->reject();
        });
        look.start();
        if (kind == QLatin1String("message box"))
            QCOMPARE(msgBox(QStringLiteral("Sei proprio sicuro?"), Buttons::YesNo, Icon::Question,
                            QStringLiteral("Attenzione")),
                     Answer::No);
        else if (kind == QLatin1String("file open"))
            QVERIFY(!fileOpenDialog(QStringLiteral("Seleziona immagine"), QDir::tempPath(), QStringLiteral("*.bmp")));
        else if (kind == QLatin1String("colour"))
            QVERIFY(!colourDialog(Qt::red));
        else if (kind == QLatin1String("font"))
            QVERIFY(!fontDialog(FontChoice{}, QStringLiteral("Seleziona il tipo di carattere"), true));
        else
            QVERIFY(!printerSetupDialog(Orientation::Portrait));
        QVERIFY2(!shown.isNull(), qPrintable(kind));
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("\n") + off.join(QLatin1Char('\n'))));
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(tst_look, 1024, 768)
#include "tst_look.moc"
