// The editors' formatting bar follows the text under the cursor: its keys and its font lists show the font,
// size and styles there (blank lists where a selection has several).
#include <QComboBox>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include "richtext/FormattingToolbar.h"
#include "richtext/Rtf.h"

using namespace Qt::StringLiterals;

class TestFormattingBar : public QObject {
    Q_OBJECT
private slots:
    void followsTheCursor_data();
    void followsTheCursor();
};

void TestFormattingBar::followsTheCursor_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("bold");
    // "Uno " in Arial 12, "due " in Times New Roman 10,5 bold, "tre" in Courier New 20 italic.
    QTest::newRow("in Arial") << 1 << 1 << u"Arial"_s << u"12"_s << false;
    QTest::newRow("in Times") << 6 << 6 << u"Times New Roman"_s << u"10,5"_s << true;
    QTest::newRow("selection in Courier") << 9 << 11 << u"Courier New"_s << u"20"_s << false;
    QTest::newRow("selection of two") << 2 << 6 << QString() << QString() << false;
}

void TestFormattingBar::followsTheCursor()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, family);
    QFETCH(QString, size);
    QFETCH(bool, bold);
    QWidget window;
    QComboBox *names = nullptr, *sizes = nullptr;
    richtext::AddFontLists(&window, names, sizes);
    auto* text = new QTextEdit(&window);
    richtext::FormattingToolbar bar(&window, text);
    richtext::FillFontLists(names, sizes);
    QVERIFY(richtext::readRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
                              "\\fs24 Uno {\\f1\\fs21\\b due }{\\f2\\fs40\\i tre}\\par}"_ba,
                              text->document()));
    QTextCursor c(text->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    text->setTextCursor(c);
    const QByteArray before = richtext::writeRtf(text->document());
    bar.followSelection();
    QCOMPARE(names->currentText(), family);
    QCOMPARE(sizes->currentText(), size);
    QCOMPARE(bar.keyPressed(u"grassetto"_s), bold);
    // Shown, not applied: the text keeps its formats.
    QCOMPARE(richtext::writeRtf(text->document()), before);
}

QTEST_MAIN(TestFormattingBar)
#include "tst_formattingbar.moc"
