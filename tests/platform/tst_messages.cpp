// Message boxes: the script that records and answers them, the cautious answer, the real box's width.
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QTest>

#include "PlatformFixtures.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

class tst_messages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptRecordsAndAnswers();
    void unansweredBoxGetsTheCautiousAnswer_data();
    void unansweredBoxGetsTheCautiousAnswer();
    void messageBoxIsAsWideAsItsTitle();
};

void tst_messages::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_messages::scriptRecordsAndAnswers()
{
    testing::TestDrive drive;
    MessageScript::answer(Answer::Yes);
    MessageScript::answer(Answer::Cancel);
    QCOMPARE(msgBox(u"Uno?"_s, Buttons::YesNo, Icon::Question, u"Primo"_s), Answer::Yes);
    QCOMPARE(msgBox(u"Due!"_s, Buttons::YesNoCancel, Icon::Exclamation, u"Secondo"_s), Answer::Cancel);
    QCOMPARE(msgBox(u"Tre?"_s, Buttons::YesNo, Icon::Question, u"Terzo"_s), Answer::No);  // queue used up

    const auto shown = MessageScript::shown();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].text, u"Uno?"_s);
    QCOMPARE(shown[0].title, u"Primo"_s);
    QCOMPARE(shown[0].icon, Icon::Question);
    QCOMPARE(shown[0].buttons, Buttons::YesNo);
    QCOMPARE(shown[0].answer, Answer::Yes);
    QCOMPARE(shown[1].text, u"Due!"_s);
    QCOMPARE(shown[1].title, u"Secondo"_s);
    QCOMPARE(shown[1].icon, Icon::Exclamation);
    QCOMPARE(shown[1].buttons, Buttons::YesNoCancel);
    QCOMPARE(shown[1].answer, Answer::Cancel);
    QCOMPARE(shown[2].answer, Answer::No);

    QCOMPARE(MessageScript::take().size(), 3);
    QVERIFY(MessageScript::shown().isEmpty());

    // clear() forgets queued answers too.
    MessageScript::answer(Answer::Yes);
    MessageScript::clear();
    QCOMPARE(msgBox(u"Quattro?"_s, Buttons::YesNo, Icon::Question, u"Quarto"_s), Answer::No);
}

void tst_messages::unansweredBoxGetsTheCautiousAnswer_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Ok") << Buttons::Ok << Answer::Ok;
    QTest::newRow("Ok/Cancel") << Buttons::OkCancel << Answer::Cancel;
    QTest::newRow("Yes/No") << Buttons::YesNo << Answer::No;
    QTest::newRow("Yes/No/Cancel") << Buttons::YesNoCancel << Answer::Cancel;
}

void tst_messages::unansweredBoxGetsTheCautiousAnswer()
{
    QFETCH(Buttons, buttons);
    QFETCH(Answer, answer);
    testing::TestDrive drive;
    QCOMPARE(msgBox(u"?"_s, buttons, Icon::Question, u"Domanda"_s), answer);
    QCOMPARE(MessageScript::shown().size(), 1);
    QCOMPARE(MessageScript::shown()[0].answer, answer);
}

// A box with a short text and a longer title is wide enough for the title as a window manager draws it, in
// a bold face larger than the program's, beside the bar's buttons.
void tst_messages::messageBoxIsAsWideAsItsTitle()
{
    MessageScript::disable();  // the real box
    const QString title = u"Verifica terminata"_s;
    int width = 0;
    onModalDialog([&](QDialog* d) {
        width = d->width();
        d->reject();
    });
    msgBox(u"Fatto."_s, Buttons::Ok, Icon::Information, title);
    MessageScript::enable();
    QFont titleFace;
    titleFace.setPointSizeF(10);
    titleFace.setBold(true);
    QVERIFY2(width >= QFontMetrics(titleFace).horizontalAdvance(title) + 3 * 24,
             qPrintable(QString::number(width)));
}

QTEST_MAIN(tst_messages)
#include "tst_messages.moc"
