// Every window of the program as a screen reader reads it: each control the user acts on has a name, a combo
// box is read by what it sets and not only by the value it shows, and two controls shown together that do
// different things are not read alike.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QHash>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "app/Startup.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "support/TestSupport.h"
#include "EveryWindow.h"

namespace {

bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ScrollBar:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// A part of a control that a reader reads by its text: a cell or row of a list or table, a column heading.
bool isItem(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Cell:
    case QAccessible::ListItem:
    case QAccessible::Row:
    case QAccessible::ColumnHeader:
    case QAccessible::TreeItem:
        return true;
    default:
        return false;
    }
}

struct Read {
    QString name;  // what the reader says the control is: its name, else the label that names it
    QString value;
    QString object;  // where it is in the window, for the message
    QAccessible::Role role;
    bool shown;
    const QAction* action;  // the command a key runs, which another control may run as well
};

QString whereIs(const QObject* o)
{
    QStringList path;
    for (; o && !(o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()); o = o->parent())
        path.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return path.join(QLatin1Char('/'));
}

// The controls of the window, as the accessibility tree gives them; `padded` lists the names of controls,
// of the parts of lists and of the box of a combo box that are read with blanks around them.
void readTree(QAccessibleInterface* node, QList<Read>& out, QStringList& padded, int depth = 0)
{
    if (!node || depth > 40)
        return;
    for (int k = 0; k < node->childCount(); ++k) {
        QAccessibleInterface* child = node->child(k);
        if (!child || !child->isValid())
            continue;
        const QString said = child->text(QAccessible::Name);
        // (A cell of blanks alone is read as empty.)
        if ((isControl(child->role()) || isItem(child->role())) && said != said.trimmed() && !said.trimmed().isEmpty())
            padded << QStringLiteral("%1 si legge con spazi attorno: \"%2\"").arg(whereIs(child->object()), said);
        // The box of a combo box that takes typing is read as itself when it has the focus.
        if (child->role() == QAccessible::ComboBox && child->childCount() > 1) {
            QAccessibleInterface* box = child->child(1);
            if (box && box->isValid() && box->text(QAccessible::Name).trimmed().isEmpty())
                padded << QStringLiteral("%1 non ha nome").arg(whereIs(box->object()));
        }
        // A control the window keeps hidden is not there for the user (a key of no use, a box that holds a
        // value for the code); one out of sight with its panel or page is, when that shows, and is read.
        auto* widget = qobject_cast<QWidget*>(child->object());
        const bool hidden = widget && widget->isHidden();
        auto* key = qobject_cast<QToolButton*>(widget);
        if (isControl(child->role()) && !hidden) {
            QString name = child->text(QAccessible::Name).trimmed();
            if (name.isEmpty())
                for (const auto& [label, relation] : child->relations(QAccessible::Label))
                    if (label && name.isEmpty())
                        name = label->text(QAccessible::Name).trimmed();
            out.append({name, child->text(QAccessible::Value).trimmed(), whereIs(child->object()), child->role(),
                        !child->state().invisible, key ? key->defaultAction() : nullptr});
        }
        // The box and the list of a combo box are the combo box.
        if (child->role() != QAccessible::ComboBox && !(hidden && isControl(child->role())))
            readTree(child, out, padded, depth + 1);
    }
}

QStringList faults(QWidget* window)
{
    QList<Read> controls;
    QStringList wrong;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    const QString title = root ? root->text(QAccessible::Name) : QString();
    if (title != title.trimmed())
        wrong << QStringLiteral("il titolo si legge con spazi attorno: \"%1\"").arg(title);
    readTree(root, controls, wrong);
    QHash<QString, Read> seen;  // name -> the first control read so
    for (const Read& c : controls) {
        if (c.name.isEmpty()) {
            wrong << QStringLiteral("%1 non ha nome").arg(c.object);
            continue;
        }
        if (c.role == QAccessible::ComboBox && c.name == c.value)
            wrong << QStringLiteral("%1 si legge solo come il suo valore \"%2\"").arg(c.object, c.value);
        // Controls out of sight now (a panel shown in place of another, a page not opened) have their names
        // too; they are read beside the others only when shown.
        if (!c.shown)
            continue;
        // Two controls may read alike only when they run the same command.
        const auto first = seen.constFind(c.name);
        if (first == seen.constEnd())
            seen.insert(c.name, c);
        else if (!c.action || first->action != c.action)
            wrong << QStringLiteral("%1 e %2 si leggono entrambi \"%3\"").arg(first->object, c.object, c.name);
    }
    return wrong;
}

}  // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        app::registerAllWindows();
        QAccessible::setActive(true);
    }

    void everyControlSaysWhatItDoes_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString& name : testing::everyWindow())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyControlSaysWhatItDoes()
    {
        QFETCH(QString, window);
        QStringList wrong;
        QVERIFY2(testing::lookAtWindow(window, [&](QWidget* w) { wrong = faults(w); }), qPrintable(window));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    // A combo box is read by its caption and the value it holds now, and opens its list on a reader's command;
    // a scroll bar is named by the box it scrolls.
    void comboAndScrollBarSayWhatTheySet()
    {
        platform::Form w(QStringLiteral("prova"), nullptr);
        auto* combo = new QComboBox(&w);
        combo->addItems({QStringLiteral("Alfanumerico"), QStringLiteral("Numerico")});
        platform::addCaption(&w, QStringLiteral("Tipo campo:"), combo, 0, 0, 1200, 255);
        auto* notes = new platform::NotesBox(&w, 100);
        notes->setAccessibleName(QStringLiteral("Note"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(reader);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Tipo campo: Alfanumerico"));
        combo->setCurrentIndex(1);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Tipo campo: Numerico"));
        QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("Numerico"));
        QVERIFY(reader->actionInterface());
        reader->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(combo->view()->isVisible());
        combo->hidePopup();

        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(notes->verticalScrollBar());
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::ScrollBar);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Scorrimento verticale: Note"));
        QVERIFY(bar->valueInterface());
        QCOMPARE(bar->valueInterface()->maximumValue(), QVariant(notes->verticalScrollBar()->maximum()));
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestAccessibleNames, 1024, 768)
#include "tst_accessiblenames.moc"
