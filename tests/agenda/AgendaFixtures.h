#pragma once
// Agenda files written byte by byte, as the program or an earlier version of it left them.
#include <QByteArray>
#include <QList>

#include "support/TestSupport.h"

namespace testing {

struct Appointment {
    QByteArray date;  // "yyyymmdd"
    QByteArray start = "0900";
    QByteArray end = "1000";
    QByteArray description;
    QByteArray place;
    int recurrence = 0;
    int deleted = 0;
    QByteArray reference;
    QByteArray notes;
};

constexpr int AgendaRecordLength = 872;

inline QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

inline QByteArray appointmentBytes(const Appointment& a)
{
    return field(a.date, 8) + field(a.start, 4) + field(a.end, 4) + field(a.description, 50) + field(a.place, 50) +
           field(a.reference, 50) + field(a.notes, 500) + field("", 200) + le16(a.recurrence) + le16(0) +
           le16(a.deleted);
}

// What "Elimina" leaves in a record.
inline QByteArray deletedBytes() { return field("", 866) + le16(0) + le16(0) + le16(1); }
inline Appointment deletedAppointment()
{
    Appointment a;
    a.start = a.end = "";
    a.deleted = 1;
    return a;
}

// The header as a new file has it: the count text, then zero bytes.
inline QByteArray agendaHeader(const QByteArray& count) { return field(count, 8) + QByteArray(864, '\0'); }

inline QByteArray agendaBytes(const QByteArray& count, const QList<Appointment>& appointments)
{
    QByteArray b = agendaHeader(count);
    for (const Appointment& a : appointments)
        b += appointmentBytes(a);
    return b;
}

// Record n (from 1) of an agenda file's bytes.
inline QByteArray agendaRecord(const QByteArray& file, int n)
{
    return file.mid((n - 1) * AgendaRecordLength, AgendaRecordLength);
}

}  // namespace testing
