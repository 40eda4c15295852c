// The selection frame driven through its named controls: the search boxes laid out for the archive's
// fields, Enter, the grid's columns and sort buttons, marks, sorts, filters read at the refill, the printer
// set-up and the press effect of the foot buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QKeySequence>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "SelectionFixtures.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "selection/SelectionModel.h"
#include "selection/SelectionWindow.h"
#include "support/CardAppend.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

using namespace selection;
using platform::arrayName;
using platform::px;

namespace {

SelectionWindow* openWindow(const QString& name = QStringLiteral("zefelen"))
{
    return testing::openActive<SelectionWindow>(name, testing::LoadMessages::Forget);
}

QWidget* child(QWidget* w, const QString& name) { return w->findChild<QWidget*>(name); }
QLineEdit* box(QWidget* w, int i) { return w->findChild<QLineEdit*>(arrayName(QStringLiteral("Text1"), i)); }
QTableView* grid(QWidget* w) { return w->findChild<QTableView*>(QStringLiteral("elenco")); }
QPoint at(int left, int top) { return {px(left), px(top)}; }

QString cell(SelectionWindow* w, int row, int column)
{
    const QAbstractItemModel* m = w->grid();
    return m->data(m->index(row - 1, column)).toString();
}

// Grid rows 1 to `rows`: "name mark" with the name trimmed.
QStringList cards(SelectionWindow* w, int rows)
{
    QStringList out;
    for (int r = 1; r <= rows; ++r)
        out << cell(w, r, 0).trimmed() + QLatin1Char(' ') + cell(w, r, 2);
    return out;
}

void click(QWidget* w, const QString& name) { testing::clickButton(w, name); }

}  // namespace

class TestSelectionWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        platform::WindowRegistry::registerWindow(QStringLiteral("zefelen"), [] {
            return new SelectionWindow(SelectionVariant::cardList());
        });
        platform::WindowRegistry::registerWindow(QStringLiteral("zefelee"), [] {
            return new SelectionWindow(SelectionVariant::labels());
        });
    }

    void boxLayout_data()
    {
        QTest::addColumn<QStringList>("labels");  // card fields 1, 2 ...
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QStringList>("boxes");  // "element:left,top" of each visible box
        QTest::addColumn<int>("rows");
        QStringList all;
        for (int k = 1; k <= 20; ++k)
            all << QStringLiteral("Campo %1").arg(k);
        QStringList allBoxes;
        for (int i = 0; i < 20; ++i)
            allBoxes << QStringLiteral("%1:%2,%3").arg(i).arg(i % 2 ? 9780 : 2520).arg(4470 + 240 * (i / 2));
        QTest::newRow("all twenty") << all << true << allBoxes << 10;
        QTest::newRow("field 1 only") << QStringList{"Nome"} << true << QStringList{"0:2520,6630"} << 1;
        QTest::newRow("fields 1, 3 and 4") << QStringList{"Nome", "", "Città", "Cap"} << true
                                           << QStringList{"0:2520,6390", "2:9780,6390", "3:2520,6630"} << 2;
        QTest::newRow("none") << QStringList{} << true << QStringList{} << 0;
        QStringList noMarker = {"Nome", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "A", "B", "C", "D", "E"};
        QTest::newRow("fields 16-20 without the marker") << noMarker << false << QStringList{"0:2520,6630"} << 1;
        QTest::newRow("blank label, leading blanks")
            << QStringList{"Nome", "   ", "  Città"} << true << QStringList{"0:2520,6630", "2:9780,6630"} << 1;
        QStringList tenEleven = {"Nome", "", "", "", "", "", "", "", "", "Dieci", "Undici"};
        QTest::newRow("fields 10 and 11")
            << tenEleven << true << QStringList{"0:2520,6390", "9:9780,6390", "10:2520,6630"} << 2;
    }
    void boxLayout()
    {
        QFETCH(QStringList, labels);
        QFETCH(bool, marker);
        QFETCH(QStringList, boxes);
        QFETCH(int, rows);
        testing::TestDrive drive;
        testing::openSelectionArchive(labels, marker);
        testing::writeCards({});
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        QStringList seen;
        for (int i = 0; i < 20; ++i) {
            QLineEdit* b = box(w, i);
            auto* label = w->findChild<QLabel*>(arrayName(QStringLiteral("etic"), i));
            QCOMPARE(label->isHidden(), b->isHidden());
            if (b->isHidden())
                continue;
            seen << QStringLiteral("%1:%2,%3").arg(i).arg(b->x() * 15).arg(b->y() * 15);
            QCOMPARE(label->pos(), at(b->x() * 15 == 2520 ? 300 : 7560, b->y() * 15));
            QCOMPARE(label->text(), labels[i].leftJustified(40));
            QCOMPARE(label->buddy(), b);
        }
        QCOMPARE(seen, boxes);
        QCOMPARE(child(w, QStringLiteral("Label2(3)"))->y(), px(6600 - 240 * rows));
        QVERIFY(!child(w, QStringLiteral("Label2(3)"))->isHidden());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(child(w, arrayName(QStringLiteral("srx"), i))->y(), px(6275 - 240 * rows));
        QCOMPARE(grid(w)->geometry(), QRect(at(240, 420), QSize(px(14445), px(5830 - 240 * rows))));
        QCOMPARE(w->grid()->headerData(0, Qt::Horizontal).toString(), labels.value(0).leftJustified(40));
    }

    // Enter walks the visible search boxes in element order and stays in the last; in "Dalla scheda" it
    // goes to "Alla scheda"; other keys reach the boxes.
    void enter()
    {
        testing::TestDrive drive;
        QStringList labels(15);
        labels[0] = QStringLiteral("Nome");
        labels[5] = QStringLiteral("Telefono");
        labels[14] = QStringLiteral("Note");
        testing::openSelectionArchive(labels);
        testing::writeCards(testing::cardsNamed({QStringLiteral("Rossi")}));
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        QCOMPARE(QApplication::focusWidget(), child(w, QStringLiteral("t_inizio")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child(w, QStringLiteral("t_fine")));
        QCOMPARE(qobject_cast<QLineEdit*>(child(w, QStringLiteral("t_inizio")))->text(), QStringLiteral("ab"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child(w, QStringLiteral("t_fine")));

        box(w, 0)->setFocus();
        QTest::keyClicks(box(w, 0), QStringLiteral("x1"));
        QTest::keyClick(box(w, 0), Qt::Key_Backspace);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("x"));
        QTest::keyClick(box(w, 0), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(w, 5));
        QTest::keyClick(box(w, 5), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), box(w, 14));
        QTest::keyClick(box(w, 14), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(w, 14));
        QCOMPARE(box(w, 14)->text(), QString());
        QCOMPARE(w->SelectionRowCount(), 2);  // Enter refreshes nothing
        QCOMPARE(cell(w, 1, 0).trimmed(), QStringLiteral("Rossi"));
    }

    void columns_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("width2");
        QTest::addColumn<int>("sort2");
        QTest::newRow("card list") << "zefelen" << 1105 << 1360;
        QTest::newRow("labels") << "zefelee" << 1135 << 1390;
    }
    void columns()
    {
        QFETCH(QString, window);
        QFETCH(int, width2);
        QFETCH(int, sort2);
        testing::TestDrive drive;
        testing::openSelectionArchive({});  // field 1 without a label: a blank heading
        testing::writeCards({});
        SelectionWindow* w = openWindow(window);
        QVERIFY(w);
        QTableView* g = grid(w);
        QCOMPARE(w->grid()->columnCount(), 5);
        QCOMPARE(g->columnWidth(0), px(9000));
        QCOMPARE(g->columnWidth(1), px(4000));
        QCOMPARE(g->columnWidth(2), px(width2));
        QStringList headings;
        for (int c = 0; c < 3; ++c)
            headings << w->grid()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, QStringList({QString(40, QLatin1Char(' ')), "Categoria", "Stampa"}));
        QCOMPARE(child(w, QStringLiteral("srx(0)"))->geometry().x(), px(240));
        QCOMPARE(child(w, QStringLiteral("srx(0)"))->width(), px(9060));
        QCOMPARE(child(w, QStringLiteral("srx(1)"))->x(), px(9300));
        QCOMPARE(child(w, QStringLiteral("srx(1)"))->width(), px(4000));
        QCOMPARE(child(w, QStringLiteral("srx(2)"))->x(), px(13300));
        QCOMPARE(child(w, QStringLiteral("srx(2)"))->width(), px(sort2));
        QCOMPARE(w->windowTitle(), window == QLatin1String("zefelen") ? QStringLiteral("Elenco schede")
                                                                      : QStringLiteral("Etichette schede"));
        QCOMPARE(w->SelectionRowCount(), 1);
        QCOMPARE(w->grid()->rowCount(), 25);
    }

    // The grid shows the name, category and mark columns and no scroll bar towards the empty column and the
    // record numbers after them, whatever the archive's fields and cards; a vertical bar only when the cards
    // do not fit, not for the empty rows after them; the rows shown end with a whole one, scrolled or not.
    void scrollBars_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("cards");
        for (const char* window : {"zefelen", "zefelee"})
            for (int fields : {0, 20})
                for (int cards : {0, 3, 30})
                    QTest::addRow("%s, %d fields, %d cards", window, fields, cards) << QString::fromLatin1(window)
                                                                                    << fields << cards;
    }
    void scrollBars()
    {
        QFETCH(QString, window);
        QFETCH(int, fields);
        QFETCH(int, cards);
        testing::TestDrive drive;
        QStringList labels;
        for (int k = 1; k <= fields; ++k)
            labels << QStringLiteral("Campo %1").arg(k);
        testing::openSelectionArchive(labels);
        QStringList names;
        for (int i = 0; i < cards; ++i)
            names << QStringLiteral("Scheda %1").arg(i, 2, 10, QLatin1Char('0'));
        testing::writeCards(testing::cardsNamed(names));
        SelectionWindow* w = openWindow(window);
        QVERIFY(w);
        QTableView* g = grid(w);
        const QWidget* view = g->viewport();
        QCOMPARE(w->SelectionRowCount(), cards + 1);
        QCOMPARE(cell(w, 1, 4), cards ? QStringLiteral("1") : QString());  // still there for the output
        QVERIFY(!g->horizontalScrollBar()->isVisible());
        QVERIFY(g->isColumnHidden(3) && g->isColumnHidden(4));
        // The empty rows after the cards show down to the foot and no further.
        const int step = g->verticalHeader()->defaultSectionSize();
        QCOMPARE(g->verticalScrollBar()->isVisible(), cards * step > view->height());
        int shown = 0;
        for (int r = 0; r < w->grid()->rowCount(); ++r)
            shown += g->rowHeight(r);
        QVERIFY(shown <= view->height() || cards * step > view->height());
        QVERIFY(shown > view->height() - step);
        for (int value : {0, g->verticalScrollBar()->maximum()}) {
            g->verticalScrollBar()->setValue(value);
            QCoreApplication::processEvents();
            const int last = g->rowAt(view->height() - 1);
            if (last < 0 || g->rowViewportPosition(last) + g->rowHeight(last) <= view->height())
                continue;
            const QPoint inCutRow(view->width() / 2, g->rowViewportPosition(last) + 1);
            QVERIFY2(g->childAt(view->mapTo(g, inCutRow)) != view, qPrintable(QString::number(last)));
        }
    }

    // "Nessuno", "Tutti" and clicks on the rows; a refill marks every card again.
    void marks()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI", "VERDI"}));
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->SelectionRowCount(), 4);
        QCOMPARE(w->grid()->rowCount(), 25);
        QCOMPARE(cards(w, 3), QStringList({"ROSSI SI", "BIANCHI SI", "VERDI SI"}));
        QCOMPARE(cell(w, 2, 4), QStringLiteral("2"));
        QCOMPARE(cell(w, 2, 1), QStringLiteral("Categoria 1"));
        QSignalSpy changes(w->grid(), &QAbstractItemModel::dataChanged);

        click(w, QStringLiteral("command3d2(1)"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(cards(w, 4), QStringList({"ROSSI NO", "BIANCHI NO", "VERDI NO", " "}));
        QCOMPARE(grid(w)->currentIndex(), w->grid()->index(2, 2));

        testing::clickRow(grid(w), 1);
        QCOMPARE(cell(w, 2, 2), QStringLiteral("SI"));
        QCOMPARE(grid(w)->currentIndex(), w->grid()->index(1, 2));
        testing::clickRow(grid(w), 1);
        QCOMPARE(cell(w, 2, 2), QStringLiteral("NO"));
        testing::clickRow(grid(w), 9);  // grid row 10, a filler row
        QCOMPARE(cell(w, 10, 2), QString());
        QCOMPARE(grid(w)->currentIndex(), w->grid()->index(9, 2));
        grid(w)->setCurrentIndex(w->grid()->index(0, 0));
        QTest::keyClick(grid(w), Qt::Key_Space);
        QCOMPARE(cell(w, 1, 2), QStringLiteral("SI"));

        changes.clear();
        click(w, QStringLiteral("command3d2(2)"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(cards(w, 3), QStringList({"ROSSI SI", "BIANCHI SI", "VERDI SI"}));

        click(w, QStringLiteral("command3d2(1)"));
        QSignalSpy resets(w->grid(), &QAbstractItemModel::modelReset);
        click(w, QStringLiteral("command3d2(0)"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(cards(w, 3), QStringList({"ROSSI SI", "BIANCHI SI", "VERDI SI"}));
    }

    // The sort keeps each card's mark and record number; the filler rows come back; the focus goes to
    // "Dalla scheda".
    void sorts()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI", "VERDI"}));
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        testing::clickRow(grid(w), 1);  // BIANCHI "NO"
        box(w, 0)->setFocus();
        click(w, QStringLiteral("srx(0)"));
        QCOMPARE(cards(w, 3), QStringList({"BIANCHI NO", "ROSSI SI", "VERDI SI"}));
        QCOMPARE(cell(w, 1, 4), QStringLiteral("2"));
        QCOMPARE(cell(w, 2, 4), QStringLiteral("1"));
        QCOMPARE(cell(w, 1, 1), QStringLiteral("Categoria 1"));
        QCOMPARE(w->grid()->rowCount(), 25);
        QCOMPARE(w->SelectionRowCount(), 4);
        QCOMPARE(QApplication::focusWidget(), child(w, QStringLiteral("t_inizio")));
        QCOMPARE(w->markedRecords(), std::vector<int>({1, 3}));

        click(w, QStringLiteral("srx(1)"));  // Categoria 0, 1, 2
        QCOMPARE(cards(w, 3), QStringList({"ROSSI SI", "BIANCHI NO", "VERDI SI"}));
        click(w, QStringLiteral("srx(2)"));
        QCOMPARE(cards(w, 3), QStringList({"ROSSI SI", "BIANCHI NO", "VERDI SI"}));
        QCOMPARE(w->grid()->rowCount(), 25);
    }

    // The refill and the sort run in the busy state and let no other event of the program run.
    void busyWithoutEvents()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI"}));
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        bool busyAtReset = false, busyAtSort = false, ran = false;
        QObject guard;
        connect(w->grid(), &QAbstractItemModel::modelAboutToBeReset, &guard,
                [&] { busyAtReset = platform::Busy::active(); });
        connect(w->grid(), &QAbstractItemModel::dataChanged, &guard, [&] { busyAtSort = platform::Busy::active(); });
        QMetaObject::invokeMethod(&guard, [&] { ran = true; }, Qt::QueuedConnection);
        w->command3d2_Click(0);
        w->srx_Click(0);
        QVERIFY(busyAtReset);
        QVERIFY(busyAtSort);
        QVERIFY(!ran);
        QVERIFY(!platform::Busy::active());
        QCOMPARE(cards(w, 2), QStringList({"BIANCHI SI", "ROSSI SI"}));
        QTRY_VERIFY(ran);
    }

    // The filters are read at the refill: the category list refills when a category is chosen (Enter, or a
    // choice in the open list; the arrows only show it), the boxes at "Aggiorna lista"; the cards are read
    // afresh, the card count is the one read at the load; a hidden box is ignored.
    void refill()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI", "VERDI", "NERI"}));
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("Combo1"));
        QCOMPARE(combo->count(), 100);
        QCOMPARE(combo->itemText(0), QStringLiteral("Tutte le categorie"));
        QCOMPARE(w->CategoryNames().size(), 100);
        QCOMPARE(w->CategoryNames().value(0), QString());
        QCOMPARE(w->CategoryNames().value(5), QStringLiteral("Categoria 4"));

        combo->setFocus();
        const QStringList every = cards(w, 5);
        QTest::keyClick(combo, Qt::Key_Down);  // category 0, shown
        QCOMPARE(cards(w, 5), every);
        QCOMPARE(QApplication::focusWidget(), combo);
        QTest::keyClick(combo, Qt::Key_Return);  // and chosen
        QCOMPARE(cards(w, 3), QStringList({"ROSSI SI", "NERI SI", " "}));

        box(w, 4)->setText(QStringLiteral("zzz"));  // field 5 has no label: its box is hidden
        box(w, 0)->setText(QStringLiteral("n"));
        QCOMPARE(w->SelectionRowCount(), 3);
        click(w, QStringLiteral("command3d2(0)"));
        QCOMPARE(cards(w, 2), QStringList({"NERI SI", " "}));

        store::CardRecord card = platform::getRecord<store::CardRecord>(store::CardChannel, 4);
        card.Field[0].set(QStringLiteral("NERONE"));
        QVERIFY(platform::putRecord(store::CardChannel, 4, card));
        QVERIFY(testing::AppendCard(card, store::CardExtraRecord::blank(99)));
        click(w, QStringLiteral("command3d2(0)"));
        QCOMPARE(cards(w, 2), QStringList({"NERONE SI", " "}));
    }

    // "Imposta": the orientation chosen; cancelled, nothing changes.
    void printerSetup()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        platform::DialogScript::answerPrinterSetup(platform::Orientation::Landscape);
        click(w, QStringLiteral("command3d1"));
        QCOMPARE(platform::printerOrientation(), platform::Orientation::Landscape);
        platform::DialogScript::answerPrinterSetup(std::nullopt);
        click(w, QStringLiteral("command3d1"));
        QCOMPARE(platform::printerOrientation(), platform::Orientation::Landscape);
        QCOMPARE(platform::DialogScript::take(), QStringList({"printer setup", "printer setup"}));
    }

    // Any mouse button sinks a foot button's picture and caption while held; "Fine" closes the window.
    // The grid is one stop of the keyboard: Tab, Shift+Tab and Ctrl+Tab leave it at once (it never walks its
    // cells), the arrow keys move inside it.
    void gridIsOneStop()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({QStringLiteral("Rossi Mario"), QStringLiteral("Bianchi Anna"),
                                                 QStringLiteral("Verdi Luca")}));
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        QTableView* g = grid(w);
        struct Press {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        for (const Press p : {Press{Qt::Key_Tab, Qt::NoModifier}, Press{Qt::Key_Backtab, Qt::ShiftModifier},
                              Press{Qt::Key_Tab, Qt::ControlModifier}}) {
            g->setFocus();
            g->setCurrentIndex(g->model()->index(0, 0));
            QTest::keyClick(g, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), g);
            QCOMPARE(g->currentIndex().row(), 1);
            QTest::keyClick(g, p.key, p.modifiers);
            QVERIFY2(QApplication::focusWidget() != g, qPrintable(QKeySequence(p.key | p.modifiers).toString()));
            QCOMPARE(g->currentIndex().row(), 1);
        }
    }

    // The category and layout lists are drawn in the program's font, as every other control.
    void listsInTheProgramFont()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        SelectionWindow* w = openWindow();
        QVERIFY(w);
        for (const QString& name : {QStringLiteral("Combo1"), QStringLiteral("tabulato")}) {
            auto* list = w->findChild<QComboBox*>(name);
            QVERIFY2(list, qPrintable(name));
            QCOMPARE(QFontInfo(list->font()).family(), QFontInfo(platform::windowFont()).family());
            QCOMPARE(list->font().pointSizeF(), platform::windowFont().pointSizeF());
            QVERIFY(!list->font().bold());
        }
    }

    void pressEffect()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        QPointer<SelectionWindow> w = openWindow();
        QVERIFY(w);
        struct Pair {
            const char* caption;
            const char* picture;
            int left;
        };
        for (const Pair& p : {Pair{"command3d2(2)", "Image4(5)", 1560}, Pair{"command3d2(0)", "Image4(1)", 9960},
                              Pair{"command3d2(3)", "Image4(6)", 360}, Pair{"indice", "Image4(3)", 13560}}) {
            QWidget* caption = child(w, QLatin1String(p.caption));
            QWidget* picture = child(w, QLatin1String(p.picture));
            QCOMPARE(caption->parentWidget(), picture);
            QCOMPARE(picture->geometry(), QRect(at(p.left - 60, 8010), QSize(px(1155), px(390))));
            QCOMPARE(caption->mapTo(w, QPoint()), at(p.left, 8100));
            for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
                QTest::mousePress(caption, b);
                QCOMPARE(picture->y(), px(8020));
                QCOMPARE(caption->mapTo(w, QPoint()), at(p.left, 8110));
                QTest::mouseRelease(caption, b);
                QCOMPARE(picture->y(), px(8010));
            }
        }
        QCOMPARE(platform::MessageScript::take().size(), 0);
        click(w, QStringLiteral("indice"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(!platform::WindowRegistry::find(QStringLiteral("zefelen")));
    }
};

QTEST_MAIN(TestSelectionWindow)
#include "tst_selectionwindow.moc"
