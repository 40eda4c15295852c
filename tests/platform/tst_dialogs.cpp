// The common dialogs: the font dialog keeps the stored family, titles, the file dialog's headings.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "PlatformFixtures.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

class tst_dialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fontDialogKeepsTheStoredFamily_data();
    void fontDialogKeepsTheStoredFamily();
    void dialogTitles();
    void fileDialogShowsWholeHeadings();
};

void tst_dialogs::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_dialogs::fontDialogKeepsTheStoredFamily_data()
{
    QTest::addColumn<QString>("family");  // typed into the family box, or nothing
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("points");
    QTest::newRow("size only") << QString() << u"12"_s << u"Arial"_s << 12.0;
    QTest::newRow("decimal point") << QString() << u"10.5"_s << u"Arial"_s << 10.5;
    QTest::newRow("decimal comma") << QString() << u"10,5"_s << u"Arial"_s << 10.5;
    QTest::newRow("other family") << u"Liberation Serif"_s << u"9"_s << u"Liberation Serif"_s << 9.0;
}

// The real font dialog shows the family as stored ("Arial", drawn with a metric-compatible font here) and a
// change of the size alone gives back that family; sizes keep their decimals whatever the locale.
void tst_dialogs::fontDialogKeepsTheStoredFamily()
{
    QFETCH(QString, family);
    QFETCH(QString, size);
    QFETCH(QString, name);
    QFETCH(double, points);
    DialogScript::disable();  // the real dialog
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QString shownFamily, shownSize, title;
    onModalDialog([&](QDialog* d) {
        title = d->windowTitle();
        auto* f = d->findChild<QComboBox*>(u"family"_s);
        auto* s = d->findChild<QComboBox*>(u"size"_s);
        if (f && s) {
            shownFamily = f->currentText();
            shownSize = s->currentText();
            if (!family.isEmpty())
                f->setEditText(family);
            s->setEditText(size);
            d->findChild<QCheckBox*>(u"bold"_s)->setChecked(true);
        }
        d->accept();
    });
    FontChoice initial;
    initial.name = u"Arial"_s;
    initial.size = 10.5;
    const auto chosen = fontDialog(initial);
    QLocale::setDefault(locale);
    QCOMPARE(title, u"Seleziona il tipo di carattere"_s);
    QCOMPARE(shownFamily, u"Arial"_s);
    QCOMPARE(shownSize, u"10.5"_s);
    QVERIFY(chosen);
    QCOMPARE(chosen->name, name);
    QCOMPARE(chosen->size, points);
    QVERIFY(chosen->bold);
}

// The colour and font dialogs are titled as the windows ask, and by default "Seleziona il colore" and
// "Seleziona il tipo di carattere"; cancelling gives nothing.
void tst_dialogs::dialogTitles()
{
    DialogScript::disable();  // the real dialogs
    QStringList titles;
    const auto cancel = [&titles](QDialog* d) {
        titles << d->windowTitle();
        d->reject();
    };
    onModalDialog(cancel);
    QVERIFY(!colourDialog(Qt::red));
    onModalDialog(cancel);
    QVERIFY(!fontDialog(FontChoice{}, u"Carattere delle colonne"_s));
    QCOMPARE(titles, (QStringList{u"Seleziona il colore"_s, u"Carattere delle colonne"_s}));

    // Scripted, the titles are read back as well.
    DialogScript::enable();
    colourDialog(Qt::red);
    fontDialog(FontChoice{});
    QCOMPARE(DialogScript::take(), (QStringList{u"colour"_s, u"font"_s}));
    QCOMPARE(DialogScript::takeTitles(), (QStringList{u"Seleziona il colore"_s, u"Seleziona il tipo di carattere"_s}));
    DialogScript::disable();
}

// The file dialog's detailed list shows every column heading whole, in Italian as the program shows it
// ("Dimensione", not "Dimensio").
void tst_dialogs::fileDialogShowsWholeHeadings()
{
    QTranslator italian;
    QVERIFY(italian.load(QLocale(QLocale::Italian), u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QApplication::installTranslator(&italian);
    auto removeItalian = qScopeGuard([&italian] { QApplication::removeTranslator(&italian); });
    testing::TestDrive drive;
    drive.write(u"lettera.txt"_s, "testo");
    DialogScript::disable();  // the real dialog
    QStringList cut, headings;
    bool seen = false;
    onModalDialog([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        if (files)
            files->setViewMode(QFileDialog::Detail);
        QTimer::singleShot(100, d, [&, d] {
            for (QHeaderView* h : d->findChildren<QHeaderView*>()) {
                if (h->orientation() != Qt::Horizontal || !h->isVisible() || !h->model())
                    continue;
                seen = true;
                for (int c = 0; c < h->count(); ++c) {
                    const QString heading = h->model()->headerData(c, Qt::Horizontal).toString();
                    headings << heading;
                    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
                    if (!h->isSectionHidden(c) && h->sectionSize(c) < h->fontMetrics().horizontalAdvance(heading) + 2 * margin)
                        cut << u"%1 (%2)"_s.arg(heading).arg(h->sectionSize(c));
                }
            }
            d->reject();
        });
    });
    QVERIFY(!fileOpenDialog(u"Selezione file da importare"_s, drive.data(QString()), u"*.txt"_s));
    DialogScript::enable();
    QVERIFY(seen);
    QVERIFY2(headings.contains(u"Dimensione"_s), qPrintable(headings.join(u", "_s)));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
}

QTEST_MAIN(tst_dialogs)
#include "tst_dialogs.moc"
