// Keys reach only what the window shows: a control covered by a panel, or out of the window, is no stop of Tab,
// takes no typed key and no mnemonic while it is so; the focus leaves it when a panel comes up over it. Tab
// walks a grid of boxes row by row, the scroll bar beside the rows after them.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "platform/Controls.h"
#include "platform/Form.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

QStringList names(const QList<QWidget*>& stops)
{
    QStringList n;
    for (const QWidget* w : stops)
        n << w->objectName();
    return n;
}

template <typename T>
T* make(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* w = new T(parent);
    w->setObjectName(name);
    placeTwips(w, left, top, width, height);
    return w;
}

// A subject box with its caption "&Oggetto", a "Sfoglia" button, and the panel "pan" that comes up over the box
// with a list of its own, as a folder panel does.
struct PanelWindow {
    Form form{QStringLiteral("prova")};
    TextBox* subject = make<TextBox>(&form, QStringLiteral("oggetto"), 1500, 600, 3000, 285);
    QPushButton* browse = make<QPushButton>(&form, QStringLiteral("sfoglia"), 4800, 600, 1200, 345);
    QPushButton* done = make<QPushButton>(&form, QStringLiteral("fine"), 4800, 2400, 1200, 345);
    QGroupBox* pan = make<QGroupBox>(&form, QStringLiteral("pan"), 120, 120, 4500, 1800);
    TextBox* folder = make<TextBox>(pan, QStringLiteral("cartella"), 240, 1200, 3000, 285);

    PanelWindow()
    {
        form.resizeTwips(6600, 3300);
        auto* caption = new QLabel(QStringLiteral("&Oggetto"), &form);
        placeTwips(caption, 120, 600, 1300, 255);
        caption->setBuddy(subject);
        pan->setAutoFillBackground(true);
        pan->hide();
        form.show();
        form.activateWindow();
    }
    void openPanel()
    {
        pan->show();
        pan->raise();
        QCoreApplication::processEvents();
    }
};

}  // namespace

class TestFormKeys : public QObject {
    Q_OBJECT
private slots:
    void init() { testing::resetProgramState(); }

    // While the panel covers the box, the box is no stop and the focus leaves it; a key typed there, and its
    // caption's mnemonic, change nothing. Once the panel goes, it is a stop again.
    void coveredBoxTakesNoKeys()
    {
        PanelWindow w;
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.subject->setFocus();
        QTest::keyClicks(w.subject, QStringLiteral("Oggetto"));
        QCOMPARE(names(w.form.tabStops()), QStringList({"oggetto", "sfoglia", "fine"}));

        w.openPanel();
        QVERIFY(!controlShows(w.subject));
        QVERIFY(controlShows(w.folder));
        QCOMPARE(names(w.form.tabStops()), QStringList({"cartella", "sfoglia", "fine"}));
        QVERIFY(QApplication::focusWidget() != w.subject);  // the panel came up over the focus

        // Put back there (a click before the panel came, the program), it takes no key: the focus moves on.
        w.subject->setFocus();
        QTest::keyClicks(w.subject, QStringLiteral("ZZ"));
        QCOMPARE(w.subject->text(), QStringLiteral("Oggetto"));
        QVERIFY(QApplication::focusWidget() != w.subject);
        for (int k = 0; k < 4; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != w.subject);
        }
        w.done->setFocus();
        QTest::keyClick(w.done, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w.done);

        w.pan->hide();
        QCOMPARE(names(w.form.tabStops()), QStringList({"oggetto", "sfoglia", "fine"}));
        QTest::keyClick(w.done, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w.subject);
    }

    // A box placed out of the window is no stop, and takes no key.
    void boxOutOfTheWindowTakesNoKeys()
    {
        Form form(QStringLiteral("prova"));
        form.resizeTwips(6000, 3000);
        auto* away = make<QLineEdit>(&form, QStringLiteral("fuori"), 7000, 120, 600, 285);
        auto* here = make<QLineEdit>(&form, QStringLiteral("dentro"), 120, 120, 600, 285);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(names(form.tabStops()), QStringList({"dentro"}));
        away->setFocus();
        QTest::keyClicks(away, QStringLiteral("abc"));
        QVERIFY(away->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), here);
    }

    // Reading order of the places of a window's stops, in twips: left, top, width, height of each.
    void readingOrder_data()
    {
        QTest::addColumn<QList<QRect>>("places");
        QTest::addColumn<QString>("order");  // the places by their index in the list
        const int rowTop[3] = {600, 930, 1260};
        QList<QRect> grid;
        for (int r = 0; r < 3; ++r)
            grid << QRect(240, rowTop[r], 4200, 285) << QRect(4560, rowTop[r], 3000, 285);
        grid << QRect(7680, 600, 255, 945) << QRect(3000, 1800, 1560, 420);
        QTest::newRow("a grid of boxes, its scroll bar, a button") << grid << "0 1 2 3 4 5 6 7";
        QTest::newRow("a list beside a column of buttons")
            << QList<QRect>{QRect(120, 120, 4000, 2000), QRect(4300, 120, 1200, 345), QRect(4300, 600, 1200, 345),
                            QRect(4300, 1080, 1200, 345)}
            << "0 1 2 3";
        QTest::newRow("a column of buttons beside a list")
            << QList<QRect>{QRect(120, 120, 1200, 345), QRect(120, 600, 1200, 345), QRect(1500, 120, 4000, 2000),
                            QRect(120, 2400, 1200, 345)}
            << "0 1 2 3";
        QTest::newRow("two rows of boxes") << QList<QRect>{QRect(2000, 600, 1000, 285), QRect(120, 600, 1000, 285),
                                                           QRect(120, 120, 1000, 285)}
                                           << "2 1 0";
    }
    void readingOrder()
    {
        QFETCH(QList<QRect>, places);
        QFETCH(QString, order);
        Form form(QStringLiteral("prova"));
        form.resizeTwips(9000, 3000);
        for (qsizetype i = 0; i < places.size(); ++i) {
            const QRect& p = places[i];
            QWidget* w = p.width() < 300 ? static_cast<QWidget*>(new QScrollBar(Qt::Vertical, &form))
                                         : static_cast<QWidget*>(new QLineEdit(&form));
            w->setObjectName(QString::number(i));
            w->setFocusPolicy(Qt::StrongFocus);
            placeTwips(w, p.x(), p.y(), p.width(), p.height());
        }
        QCOMPARE(names(form.tabStops()).join(QLatin1Char(' ')), order);
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestFormKeys, 1024, 768)
#include "tst_formkeys.moc"
