#pragma once
// The record of the agenda file "brvsch.age", byte for byte: record 1 is the header (only its Date carries
// something: the appointment count as text), appointment k is record k + 1. This struct is the only place
// that knows the layout.
#include <cstddef>

#include "platform/FixedRecord.h"

namespace agenda {

using platform::FixedText;
using platform::LeInt16;

// Recurrence codes: the index of the entry chosen in the editor's recurrence list.
enum Recurrence : std::int16_t {
    Once = 0,         // "Una sola volta"
    EveryMonth = 1,   // "Tutti i mesi": its own day in every month
    EveryYear = 2,    // "Tutti gli anni": its own month and day in every year
};

// One appointment (872 bytes); the header is laid out the same way.
struct AppointmentRecord {
    FixedText<8> Date;  // "yyyymmdd"; in the header: the appointment count, left-aligned
    FixedText<4> Start;  // "hhmm"
    FixedText<4> End;    // "hhmm"
    FixedText<50> Description;
    FixedText<50> Place;
    FixedText<50> Reference;
    FixedText<500> Notes;
    FixedText<200> Reserved;  // written blank
    LeInt16 Recurrence;
    LeInt16 ReservedCode;  // written 0
    LeInt16 Deleted;       // 1 deleted, 0 in use

    // Every text blank, every number 0.
    static AppointmentRecord blank();
    // What "Elimina" leaves in the record: every text blank, Recurrence 0 and Deleted 1.
    static AppointmentRecord deleted();
};

static_assert(sizeof(AppointmentRecord) == 872);
static_assert(offsetof(AppointmentRecord, Start) == 8);
static_assert(offsetof(AppointmentRecord, End) == 12);
static_assert(offsetof(AppointmentRecord, Description) == 16);
static_assert(offsetof(AppointmentRecord, Place) == 66);
static_assert(offsetof(AppointmentRecord, Reference) == 116);
static_assert(offsetof(AppointmentRecord, Notes) == 166);
static_assert(offsetof(AppointmentRecord, Reserved) == 666);
static_assert(offsetof(AppointmentRecord, Recurrence) == 866);
static_assert(offsetof(AppointmentRecord, ReservedCode) == 868);
static_assert(offsetof(AppointmentRecord, Deleted) == 870);
static_assert(platform::FixedRecord<AppointmentRecord>);

}  // namespace agenda
