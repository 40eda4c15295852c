// The card window and the archive under it: an archive whose header lost its record opens with its cards
// and a new card goes after them; the selection window does not make another archive current while a card
// typed in the card window waits for "Conferma" or "Annulla".
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "CardFixtures.h"
#include "cards/CardsWindows.h"
#include "platform/Controls.h"
#include "platform/Program.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"

using namespace store;
using cardtest::Dat;
using cardtest::Tot;

namespace {

QLineEdit* box(QWidget* w, int k) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text2"), k)); }

void type(QLineEdit* b, const QString& text)
{
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, text);
}

QByteArray card(const QByteArray& name) { return testing::field(name, 912) + QByteArray(4, '\0'); }

// Shows the selection window as the archive selector does and, from inside the wait, clicks the row of the
// grid; what the click showed is handed back, and the window is left with "Esci" if it is still open.
int chooseArchive(int row, QList<platform::ShownMessage>* shown)
{
    DialogResult = 9999;
    QPointer<platform::Form> w = platform::WindowRegistry::showAwaited(QStringLiteral("zefselazi"));
    if (!w)
        return -1;
    QTimer::singleShot(0, w, [w, row, shown] {
        testing::clickRow(w->findChild<QTableWidget*>(QStringLiteral("elenco")), row);
        *shown = platform::MessageScript::take();
        if (w && w->isVisible())
            testing::clickButton(w, QStringLiteral("command3d2"));
    });
    return platform::Program::waitForAnswer(w);
}

}  // namespace

class TestCardArchive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        cards::registerWindows();
    }

    // The header emptied beside 300 cards: the archive opens with them, and "Inserimento" stores the new card
    // as card 301; card 1 stays as it was.
    void insertAfterALostHeader()
    {
        testing::TestDrive drive;
        constexpr int Cards = 300;
        QByteArray dat, srt;
        for (int r = 1; r <= Cards; ++r) {
            const QByteArray name = "Cliente " + QByteArray::number(r).rightJustified(5, '0');
            dat += card(name);
            srt += testing::field(name.toUpper(), 60) + char(r & 0xff) + char(r >> 8);
        }
        drive.write(Dat, dat);
        drive.write(cardtest::Srt, srt);
        drive.write(Tot, QByteArray());
        cardtest::openArchive();
        const auto opening = platform::MessageScript::take();
        QCOMPARE(opening.size(), 1);
        QVERIFY2(opening[0].text.contains(Tot), qPrintable(opening[0].text));

        QPointer<zefnom> w = cardtest::openCardWindow();
        QVERIFY(w);
        cardtest::click(w, QStringLiteral("b_ins"));
        type(box(w, 0), QStringLiteral("Nuovo cliente"));
        cardtest::click(w, QStringLiteral("b_conferma"));

        QCOMPARE(int(cardtest::stored<ArchiveHeader>(drive, Tot, 1).CardCount), Cards + 1);
        const QByteArray after = drive.bytes(Dat);
        QCOMPARE(after.left(dat.size()), dat);
        QCOMPARE(cardtest::stored<CardRecord>(drive, Dat, Cards + 1).Field[0].trimmed(), QStringLiteral("Nuovo cliente"));
        QVERIFY(cardtest::messageTexts(platform::MessageScript::take()).isEmpty());
    }

    // "Inserimento" or "Modifica" typed and not confirmed: choosing archive 002 is refused with a message,
    // the card window keeps the typed card, and archive 001 stays current; once the card is confirmed the
    // choice goes through.
    void anotherArchiveWaitsForTheTypedCard_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Inserimento") << QStringLiteral("b_ins");
        QTest::newRow("Modifica") << QStringLiteral("b_mod");
    }
    void anotherArchiveWaitsForTheTypedCard()
    {
        QFETCH(QString, command);
        testing::TestDrive drive;
        cardtest::openArchive();
        cardtest::addNames({QStringLiteral("Alfa")});
        QPointer<zefnom> w = cardtest::openCardWindow();
        QVERIFY(w);
        cardtest::click(w, command);
        type(box(w, 0), QStringLiteral("Nuova"));
        const QByteArray before = drive.bytes(Dat);

        QList<platform::ShownMessage> shown;
        QCOMPARE(chooseArchive(1, &shown), 0);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("confermarla o annullarla")), qPrintable(shown[0].text));
        QCOMPARE(shown[0].title, QStringLiteral("Selezione schedario"));
        QVERIFY(w);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Nuova"));
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("001"));
        QVERIFY(CurrentArchive::instance().stabili().startsWith(QStringLiteral("001 ")));
        QCOMPARE(drive.bytes(Dat), before);

        cardtest::click(w, QStringLiteral("b_conferma"));
        const int record = command == QLatin1String("b_ins") ? 2 : 1;
        QCOMPARE(cardtest::stored<CardRecord>(drive, Dat, record).Field[0].trimmed(), QStringLiteral("Nuova"));
        QCOMPARE(chooseArchive(1, &shown), 2);
        QVERIFY(shown.isEmpty());
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("002"));
        QTRY_VERIFY(!w);
    }
};

QTEST_MAIN(TestCardArchive)
#include "tst_cardarchive.moc"
