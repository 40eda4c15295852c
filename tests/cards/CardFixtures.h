#pragma once
// A current archive with cards for the tests of the card window's photos, the card picker and the notes
// editor: written through the store, read back byte for byte.
#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <cstring>

#include "../store/StoreFixtures.h"
#include "cards/SortIndex.h"
#include "cards/zefnom.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"
#include "support/CardAppend.h"

namespace cardtest {

using namespace store;

inline const QString Dat = QStringLiteral("brv001.dat");
inline const QString Dte = QStringLiteral("brv001.dte");
inline const QString Srt = QStringLiteral("brv001.srt");
inline const QString Tot = QStringLiteral("brv001.tot");

// Archive 001 current (002 beside it), its name field "Nome" 40 characters long.
inline void openArchive()
{
    testing::makeDirectory({1, 2}, 3);
    QVERIFY(OpenArchiveList());
    auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
    def.Field[0].Label.set(u"Nome");
    def.Field[0].Type = 1;
    def.Field[0].Length = 40;
    platform::putRecord(DirectoryChannel, 1, def);
}

struct Card {
    QString name;
    int category = 0;
    QStringList photos = {};
};

// Appends the cards in the order given (record numbers 1, 2 ...); the index is then sorted unless told.
inline void addCards(const QList<Card>& cards, bool sorted = true)
{
    for (const Card& c : cards) {
        CardRecord card = CardRecord::blank();
        card.Field[0].set(c.name);
        card.Category = std::int16_t(c.category);
        CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
        extra.SendByMail.set(u"0");
        for (int i = 0; i < c.photos.size() && i < 5; ++i)
            extra.Photo[i].set(c.photos[i]);
        QVERIFY(testing::AppendCard(card, extra));
    }
    if (sorted)
        QVERIFY(cards::SortIndexIfDirty().ok);
}

inline void addNames(const QStringList& names, bool sorted = true)
{
    QList<Card> cards;
    for (const QString& n : names)
        cards.append({n});
    addCards(cards, sorted);
}

// Shows a window through the registry and waits until it is active; what its loading showed is forgotten.
template <typename W>
W* openWindow(const QString& name)
{
    return testing::openActive<W>(name, testing::LoadMessages::Forget);
}

inline zefnom* openCardWindow() { return openWindow<zefnom>(QStringLiteral("zefnom")); }

// Makes the window the active one again, as the user's click on it does.
inline bool activate(QWidget* w)
{
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Record n of a file's bytes (zeros past their end).
template <typename R>
R recordIn(const QByteArray& bytes, int n)
{
    QByteArray b = bytes.mid(qsizetype(n - 1) * qsizetype(sizeof(R)), int(sizeof(R)));
    b.resize(int(sizeof(R)), '\0');
    R r;
    std::memcpy(&r, b.constData(), sizeof r);
    return r;
}

template <typename R>
R stored(const testing::TestDrive& drive, const QString& file, int n)
{
    return recordIn<R>(drive.bytes(file), n);
}

template <typename R>
QByteArray raw(const R& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
}

inline QLineEdit* lineEdit(QWidget* w, const QString& name) { return w->findChild<QLineEdit*>(name); }
inline void click(QWidget* w, const QString& name) { testing::clickButton(w, name); }

// Shows the card at an index position by moving the scroll bar, as the user does.
inline void scrollTo(QWidget* w, int position)
{
    w->findChild<QScrollBar*>(QStringLiteral("HScroll1"))->setValue(position);
}

inline QString messageTexts(const QList<platform::ShownMessage>& shown)
{
    QStringList t;
    for (const auto& m : shown)
        t << m.text;
    return t.join(QLatin1String(" | "));
}

}  // namespace cardtest
