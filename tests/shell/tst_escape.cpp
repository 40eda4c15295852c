// Escape in every window does what the window's own closing button does ("Fine", "Esci", "Annulla",
// "Continua"), the questions that button asks included; the main window asks as "Fine lavoro" does.
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "app/Startup.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/Program.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "EveryWindow.h"

namespace {

// The closing button of each window as it opens: pressed by Escape. Empty: the window has none, and
// Escape does what its close box does.
QString closingButton(const QString& window)
{
    static const QHash<QString, QString> buttons = {
        {"brvnote", "copi(0)"},        {"zefabak", "copi(0)"},       {"zefabout", "b_fine"},
        {"zefage", "copi(0)"},         {"zefaind", "command3d4(0)"}, {"zefarip", "copi(0)"},
        {"zefbgr", "copi(1)"},         {"zefchkp", "b_fine2"},       {"zefcrea", "copi(1)"},
        {"zefdef", "copi(1)"},         {"zefdupl", "copi(1)"},       {"zefelea", "indice"},
        {"zefelee", "indice"},         {"zefelen", "indice"},        {"zefexp", "b_fine"},
        {"zefimp", "b_fine"},          {"zefimpe", "indice"},        {"zefint", "copi(1)"},
        {"zeflay", "indice(0)"},       {"zeflet", "indice"},         {"zefletn", "copi(0)"},
        {"zeflets", "indice"},         {"zeflyy", "comand1(3)"},     {"zefmail", "indice"},
        {"zefmodi", "copi(1)"},        {"zefnom", "b_fine"},         {"zefpasw", "indice(1)"},
        {"zefpdf", "b_fine"},          {"zefsch", "copi(1)"},        {"zefsel", "indice"},
        {"zefselazi", "command3d2"},   {"zefteti", "indice(1)"},     {"zefttab", "indice(1)"},
        {"zeftpwd", "indice(1)"},      {"zefxele", "command2(0)"},
    };
    return buttons.value(window);
}

}  // namespace

class TestEscape : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerAllWindows(); }

    void escapePressesTheClosingButton_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString& name : testing::everyWindow())
            if (name != QLatin1String("kartix"))
                QTest::newRow(qPrintable(name)) << name;
    }
    // Escape, wherever the focus stands when the window opens, presses the closing button once; the
    // window closes as that button closes it, or asks as it asks (a question left with its default answer).
    void escapePressesTheClosingButton()
    {
        QFETCH(QString, window);
        const QString expected = closingButton(window);
        QVERIFY2(testing::lookAtWindow(window,
                                       [&](QWidget* w) {
                                           auto* form = qobject_cast<platform::Form*>(w);
                                           QVERIFY(form);
                                           auto* button = form->findChild<QAbstractButton*>(expected);
                                           QVERIFY(button);
                                           // What the button does, seen from outside: it is clicked once.
                                           QSignalSpy clicks(button, &QAbstractButton::clicked);
                                           platform::MessageScript::take();
                                           QWidget* focus = QApplication::focusWidget();
                                           QTest::keyClick(focus && focus->window() == w ? focus : w, Qt::Key_Escape);
                                           QCOMPARE(clicks.count(), 1);
                                       }),
                 qPrintable(window));
    }

    // The main window's Escape asks "Sei proprio sicuro?" as "Fine lavoro" does: No keeps the program going,
    // where its close box would end it without asking.
    void escapeInTheMainWindowAsks()
    {
        bool ended = true;
        QList<platform::ShownMessage> asked;
        QVERIFY(testing::lookAtWindow(QStringLiteral("kartix"), [&](QWidget* w) {
            // The start-up greeting in front, if it is still there, is passed by Escape too.
            if (QWidget* greeting = platform::WindowRegistry::find(QStringLiteral("zefchkp"))) {
                QVERIFY(QTest::qWaitForWindowActive(greeting));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefchkp")));
            }
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            platform::MessageScript::take();
            platform::MessageScript::answer(platform::Answer::No);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
            asked = platform::MessageScript::take();
            ended = platform::Program::ended();
        }));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Fine lavoro"));
        QCOMPARE(asked.first().text, QStringLiteral("Sei proprio sicuro?"));
        QVERIFY(!ended);
    }

    // A card being typed: Escape is "Fine lavoro", which drops the card unconfirmed and closes the window;
    // Escape in the card window never leaves it by another way.
    void escapeWhileACardIsTyped()
    {
        QVERIFY(testing::lookAtWindow(QStringLiteral("zefnom"), [&](QWidget* w) {
            QPointer<QWidget> window(w);
            auto* insert = w->findChild<QAbstractButton*>(QStringLiteral("b_ins"));
            QVERIFY(insert);
            insert->setFocus(Qt::TabFocusReason);
            QTest::keyClick(insert, Qt::Key_Return);
            auto* cancel = w->findChild<QAbstractButton*>(QStringLiteral("b_annulla"));
            QVERIFY(cancel && cancel->isVisibleTo(w));  // editing
            auto* fine = w->findChild<QAbstractButton*>(QStringLiteral("b_fine"));
            QSignalSpy finished(fine, &QAbstractButton::clicked);
            QSignalSpy cancelled(cancel, &QAbstractButton::clicked);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(finished.count(), 1);
            QCOMPARE(cancelled.count(), 0);
            QVERIFY(!window->isVisible());
        }));
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestEscape, 1024, 768)
#include "tst_escape.moc"
