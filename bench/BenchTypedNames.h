#pragma once
// Full archives of names as an office types them, for the benchmarks of the index, the selection and the
// card picker: surnames and given names drawn by a fixed pseudo-random sequence, some in capitals, some in
// lower case, a few cards deleted.
#include <QChar>
#include <QString>

#include <algorithm>
#include <random>

#include "BenchArchive.h"
#include "cards/SortIndex.h"
#include "platform/Cp1252.h"
#include "store/Records.h"

namespace bench {

// The surnames, given names and cities of the selection and card window benchmarks' archives.
inline const char* const OfficeSurnames[] = {
    "Rossi",    "Russo",     "Ferrari", "Esposito", "Bianchi",   "Romano",   "Colombo",  "Ricci",   "Marino",
    "Greco",    "Bruno",     "Gallo",   "Conti",    "De Luca",   "Mancini",  "Costa",    "Giordano", "Rizzo",
    "Lombardi", "Moretti",   "Barbieri", "Fontana", "Santoro",   "Mariani",  "Rinaldi",  "Caruso",  "Ferrara",
    "Galli",    "Martini",   "Leone",   "Longo",    "Gentile",   "Vitale",   "Serra",    "Coppola", "D'Angelo",
    "Parisi",   "Villa",     "Conte",   "Fabbri",   "Bianco",    "Marini",   "Grasso",   "Sala",    "Gatti",
    "Sanna",    "Farina",    "Monti",   "Amato",    "Testa",     "Carbone",  "Barone",   "Guerra",  "Neri",
    "Orlando",  "Negri",     "Rosa",    "Zanetti",  "Öztürk",    "Nicolò",   "Valentini", "Pellegrini", "Tosi",
};
inline const char* const OfficeGivenNames[] = {"Mario",  "Giuseppe", "Giovanni", "Antonio", "Luca",  "Marco",    "Francesco",
                              "Andrea", "Paolo",    "Stefano",  "Maria",   "Anna",  "Giulia",   "Francesca",
                              "Laura",  "Chiara",   "Sara",     "Elena",   "Paola", "Niccolò", "Élodie"};
inline const char* const OfficeCities[] = {"MILANO", "TORINO", "BOLOGNA", "FIRENZE", "NAPOLI", "BARI", "MODENA", "FORLÌ"};

// One name of `list`; skewed, the first ones of the list are the most frequent, as common surnames are.
template <size_t N>
const char* pickName(const char* const (&list)[N], std::mt19937& rng, bool skewed = false)
{
    const double u = double(rng()) / double(std::mt19937::max());
    const size_t i = skewed ? size_t(double(N) * u * u) : size_t(rng() % N);
    return list[std::min(i, N - 1)];
}

// `name` as typed: a fifth in capitals, a tenth in lower case, the rest as it is.
inline QString asTyped(const QString& name, std::mt19937& rng)
{
    switch (rng() % 10) {
    case 0: case 1: return cp1252::upper(name);
    case 2: return name.toLower();
    default: return name;
    }
}

// A blank card of `name`; a deleted one with its name marked as deletion marks it.
inline store::CardRecord typedCard(const QString& name, bool deleted)
{
    store::CardRecord card = store::CardRecord::blank();
    card.Field[0].set(deleted ? QChar(0x00FF) + name : name);
    card.Deleted = deleted ? 1 : 0;
    return card;
}

// Its street, postcode, `city` (the c-th of the list) and telephone.
inline void setAddress(store::CardRecord& card, int record, int c, const char* city)
{
    card.Field[1].set(QStringLiteral("Via Garibaldi %1").arg(record % 200 + 1));
    card.Field[2].set(QStringLiteral("%1").arg(10100 + c * 10000));
    card.Field[3].set(QString::fromUtf8(city));
    card.Field[5].set(QStringLiteral("0%1 %2").arg(c + 2).arg(1000000 + record));
}

// Its extra record: an address for mail, not to be mailed, a note.
inline store::CardExtraRecord typedExtra(int record)
{
    store::CardExtraRecord extra = store::CardExtraRecord::blank(store::CardExtraRecord::Written);
    extra.Email.set(QStringLiteral("cliente%1@posta.example").arg(record));
    extra.SendByMail.set(QStringLiteral("0"));
    extra.Notes.set(QStringLiteral("Ordine ricevuto, consegna entro fine mese."));
    return extra;
}

// Its entry in the index at `record`: the index key of its name, a deleted card's name as it stands.
inline store::SortIndexRecord indexEntry(const store::CardRecord& card, int record)
{
    store::SortIndexRecord entry;
    entry.Key = card.Deleted != 0 ? card.Field[0] : cards::IndexKey(card.Field[0]);
    entry.RecordNumber = std::int16_t(record);
    return entry;
}

// Appends the card of `record` as typed: `name` (deleted or not), its address in `city` (the c-th of the list),
// `category`, its extra record and its index entry.
inline void addTypedCard(CardFiles& files, int record, const QString& name, bool deleted, int c, const char* city,
                         int category)
{
    store::CardRecord card = typedCard(name, deleted);
    setAddress(card, record, c, city);
    card.Category = std::int16_t(category);
    files.cards.push_back(card);
    files.extras.push_back(typedExtra(record));
    files.index.push_back(indexEntry(card, record));
}

}  // namespace bench
