// The card list window "Elenco schede": its load, "Prospetto" handing the layout number over to the layout
// editor, "Stampa" handing over the marked cards in the grid's order, and its closing when another archive
// becomes current.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include "../selection/SelectionFixtures.h"
#include "platform/Form.h"
#include "platform/Printer.h"
#include "platform/WindowRegistry.h"
#include "reports/zefelen.h"
#include "reports/zefxele.h"
#include "selection/SelectionModel.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

using platform::Answer;
using platform::MessageScript::take;

namespace {

// The members are copies, because the report receives references that need not outlive the call,
// and the test looks at them only after the window has returned.
struct PrintCall {
    QString nnn;
    QString layout;
    std::vector<int> records;
    QStringList categories;
};
// Kept at file level so that the capture-free function installed in stampa can reach it; that test
// empties it before use.
QList<PrintCall> g_printed;

zefelen* openWindow()
{
    // The window is opened as the active one, which the focus check in load needs. The message
    // counts in the tests are meant for what happens after loading.
    return testing::openActive<zefelen>(QStringLiteral("zefelen"), testing::LoadMessages::Forget);
}

// The controls are reached by object name, at whatever depth in the window. findChild returns null
// for an unknown name and the tests use the result directly, so renaming a control in the window
// means renaming it here.
QComboBox* tabulato(QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("tabulato")); }
QLineEdit* attesa(QWidget* w) { return w->findChild<QLineEdit*>(QStringLiteral("attesa")); }
QTableView* grid(QWidget* w) { return w->findChild<QTableView*>(QStringLiteral("elenco")); }

// Compared with the message as a whole, so blanks, quotes and capitals count too.
const QString Question = QStringLiteral("Se desideri creare un nuovo prospetto, clic su 'SI', se invece desideri "
                                        "modificare, duplicare o eliminare il prospetto corrente clic su 'NO'");

}  // namespace

class TestZefelen : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test; without it the registry would not know "zefelen" or the
    // layout editor that prospetto expects to open.
    void initTestCase() { reports::registerWindows(); }

    void load()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI"}));
        zefelen* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Elenco schede"));
        QCOMPARE(tabulato(w)->count(), 1);
        QCOMPARE(tabulato(w)->currentText(), QStringLiteral("000 Nessun prospetto creato"));
        // The hidden field carries the layout number to the editor, and "0" stands for a new
        // layout.
        QCOMPARE(attesa(w)->text(), QStringLiteral("0"));
        QVERIFY(attesa(w)->isHidden());
        // Two cards give three rows: the count is one higher than the number of cards.
        QCOMPARE(w->SelectionRowCount(), 3);
        QCOMPARE(QApplication::focusWidget(), w->findChild<QWidget*>(QStringLiteral("t_inizio")));

        // Shown again from the menu while open: as the user left it, without a new load.
        testing::clickRow(grid(w), 0);
        QCOMPARE(platform::WindowRegistry::show(QStringLiteral("zefelen")), w);
        // The click turned the card's mark from "SI" to "NO" before the second show. A fresh load
        // would have set the mark again, so "NO" proves that the window was only brought back.
        QCOMPARE(w->grid()->mark(0), QStringLiteral("NO"));
    }

    void prospetto_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("answer");  // -1: no question expected
        // The text expected in the hand-over field. It is "0" when there is no layout to edit or a
        // new one is wanted, otherwise the three digits as they stand in the list entry.
        QTest::addColumn<QString>("handed");
        QTest::newRow("no layout") << "000 Nessun prospetto creato" << -1 << "0";
        QTest::newRow("layout 3, new one") << "003 Vendite per zona" << int(Answer::Yes) << "0";
        QTest::newRow("layout 3, this one") << "003 Vendite per zona" << int(Answer::No) << "003";
        QTest::newRow("nothing selected") << "" << -1 << "0";
    }
    void prospetto()
    {
        QFETCH(QString, entry);
        QFETCH(int, answer);
        QFETCH(QString, handed);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        zefelen* w = openWindow();
        QVERIFY(w);
        tabulato(w)->clear();
        if (!entry.isEmpty())
            tabulato(w)->addItem(entry);
        // A value that no case expects, so that a handler that leaves the field alone is noticed
        // in the cases that hand over "0" as well.
        attesa(w)->setText(QStringLiteral("7"));
        // The answer has to be waiting before the click, because the question is asked and
        // answered while the click is being handled.
        if (answer >= 0)
            platform::MessageScript::answer(Answer(answer));
        testing::clickButton(w, QStringLiteral("command3d2(3)"));
        const auto shown = take();
        QCOMPARE(shown.size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            QCOMPARE(shown[0].text, Question);
            QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
            QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
            QCOMPARE(shown[0].icon, platform::Icon::Question);
        }
        QCOMPARE(attesa(w)->text(), handed);
        // The layout editor opens on what was handed over.
        auto* editor = platform::WindowRegistry::find<zefxele>(QStringLiteral("zefxele"));
        QVERIFY(editor);
        // The field passes on the text "003", while the editor holds the number without its zeros,
        // "3".
        QCOMPARE(editor->layout().Number, handed == QLatin1String("003") ? QStringLiteral("3") : QStringLiteral("0"));
        QVERIFY(platform::WindowRegistry::find(QStringLiteral("zefelen")));
    }

    // "Stampa" hands over the cards marked "SI", in the grid's order after a sort, with the layout chosen
    // and the archive's category names.
    void stampa()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        // The cards are numbered in this order, VERDI 1, ROSSI 2, NERI 3 and BIANCHI 4, and these
        // are the numbers that the report receives.
        testing::writeCards(testing::cardsNamed({"VERDI", "ROSSI", "NERI", "BIANCHI"}));
        // The report function is shared by the whole class, so the one in place is kept and put
        // back. The window looks it up at each click: the last one below, made after the
        // restoring, reaches the report again.
        const zefelen::PrintReport standIn = zefelen::printReport;
        g_printed.clear();
        zefelen::printReport = [](const QString& nnn, const QString& layout, const std::vector<int>& records,
                                  const QStringList& categories) {
            g_printed.append({nnn, layout, records, categories});
        };
        zefelen* w = openWindow();
        QVERIFY(w);
        testing::clickRow(grid(w), 2);  // NERI "NO"
        testing::clickButton(w, QStringLiteral("srx(0)"));
        testing::clickButton(w, QStringLiteral("stampante"));
        // After this button no card is marked any more, which the second call shows by its empty
        // list of records.
        testing::clickButton(w, QStringLiteral("command3d2(1)"));
        testing::clickButton(w, QStringLiteral("stampante"));
        zefelen::printReport = standIn;

        QCOMPARE(g_printed.size(), 2);
        QCOMPARE(g_printed[0].nnn, QStringLiteral("001"));
        // The whole list entry is handed over, not just its number; reading the number from it is
        // left to the report.
        QCOMPARE(g_printed[0].layout, QStringLiteral("000 Nessun prospetto creato"));
        QCOMPARE(g_printed[0].records, std::vector<int>({4, 2, 1}));  // BIANCHI, ROSSI, VERDI
        QCOMPARE(g_printed[0].categories.size(), 99);
        QCOMPARE(g_printed[0].categories[0], QStringLiteral("Categoria 0"));
        QCOMPARE(g_printed[0].categories[98], QStringLiteral("Categoria 98"));
        // The window calls the report even with nothing marked and shows no message of its own.
        QVERIFY(g_printed[1].records.empty());
        QCOMPARE(take().size(), 0);

        // The list report's own messages come from it.
        testing::clickButton(w, QStringLiteral("stampante"));
        QCOMPARE(take().size(), 1);
    }

    // After "Imposta" the next report comes out in the orientation chosen there.
    void impostaTurnsTheNextReport()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"VERDI"}));
        const zefelen::PrintReport standIn = zefelen::printReport;
        zefelen::printReport = [](const QString&, const QString&, const std::vector<int>&, const QStringList&) {
            platform::Printer& p = platform::Printer::instance();  // a report of one line
            p.Print(QStringLiteral("VERDI"));
            p.EndDoc();
        };
        zefelen* w = openWindow();
        QVERIFY(w);
        // One click must give exactly one print job. Any other count returns -1, which matches
        // neither orientation, and taking the jobs empties the record for the next call.
        const auto print = [w] {
            testing::clickButton(w, QStringLiteral("stampante"));
            const auto jobs = platform::PrintRecording::take();
            return jobs.size() == 1 ? int(jobs[0].orientation) : -1;
        };
        using platform::Orientation;
        QCOMPARE(print(), int(Orientation::Portrait));
        platform::DialogScript::answerPrinterSetup(Orientation::Landscape);
        testing::clickButton(w, QStringLiteral("command3d1"));
        QCOMPARE(print(), int(Orientation::Landscape));
        // Turning back to portrait shows that the latest choice holds, and not that the setting
        // can only move to landscape.
        platform::DialogScript::answerPrinterSetup(Orientation::Portrait);
        testing::clickButton(w, QStringLiteral("command3d1"));
        QCOMPARE(print(), int(Orientation::Portrait));
        zefelen::printReport = standIn;
    }

    // Another archive becoming current closes the window as "Fine" does; the same archive opened again
    // does not.
    void closesOnArchiveChange()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI"}));
        // QPointer turns null when the window is destroyed, which a plain pointer could not tell.
        QPointer<zefelen> w = openWindow();
        QVERIFY(w);
        testing::makeCurrent(1);
        // An object given to deleteLater goes only when its event is delivered, and no event loop
        // runs here. Without this call the window would still be there even if it had wrongly been
        // closed, and the check below would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w);
        testing::makeCurrent(2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(!platform::WindowRegistry::find(QStringLiteral("zefelen")));
        QCOMPARE(take().size(), 0);
    }
};

QTEST_MAIN(TestZefelen)
#include "tst_zefelen.moc"
