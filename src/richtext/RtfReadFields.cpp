// The RTF reader's fields (a result is text whose runs keep the field; one without a result is kept as read) and
// footnotes (kept as read, with their content as a document of their own, and their marks).
#include "RtfReader.h"

namespace richtext::reader {

void addFieldWords(KeywordTable& t)
{
    for (const auto& [name, kw] : {std::pair{"field", Kw::Field}, {"fldinst", Kw::FldInst}, {"fldrslt", Kw::FldRslt}})
        t.emplace(name, KwInfo{.kw = kw, .family = Family::Fields, .opens = true});
    t.emplace("chftn", KwInfo{.kw = Kw::Chftn, .family = Family::Fields});
    // The page's number, the date and time, the section's number where a header or footer shows them.
    for (const char* name : {"chpgn", "chdate", "chdpl", "chdpa", "chtime", "sectnum"})
        t.emplace(name, KwInfo{.kw = Kw::ChField, .family = Family::Fields});
    // A footnote: kept at its place in the text and written back there (see footnoteEnds).
    t.emplace("footnote", KwInfo{.kw = Kw::SkipDest, .opens = true, .keep = Keep::Text});
}

void Reader::fieldWord(const Word& w)
{
    const Dest d = w.dest;
    switch (w.kw()) {
    case Kw::Field:
        if (d == Dest::Text && w.fresh) {
            m_st.keep = Keep::Field;
            m_st.content = m_p;
            m_fields->records.push_back(Fields::Record{0, putSoFar()});
            m_st.field = int(m_fields->records.size());
        }
        return;
    case Kw::FldInst:
        // The instruction of a field is kept with the field's result; one outside a field at its place.
        if (d == Dest::Text && w.fresh && !m_stack.empty() && m_stack.back().keep == Keep::Field)
            m_st.dest = Dest::Skip;
        else
            readPast(d, w.fresh, Keep::Text);
        return;
    case Kw::FldRslt:
        // The result is text, as around it, whose runs keep the field: all of its group up to here.
        if (d == Dest::Text && w.fresh && !m_stack.empty() && m_stack.back().keep == Keep::Field &&
            m_stack.back().field > 0) {
            const GroupState& field = m_stack.back();
            Fields::Record& record = m_fields->records[size_t(field.field - 1)];
            // Only a field whose group put nothing in the document before its result (a damaged one may):
            // else what it put would be written twice.
            if (record.format == 0 && record.put == putSoFar() && !record.acted) {
                record.format = fieldFormat(QByteArray(field.start, m_st.start - field.start));
                m_st.chr.field = record.format;
                m_chrChanged = true;
            }
        }
        return;
    case Kw::Chftn: {
        if (d != Dest::Text)
            return;
        // The footnote's number, where the file puts it: kept, so that it is written back there.
        // Its \super is kept with it, not given to its format.
        QTextCharFormat f = charFormat(keptObjectFormat());
        f.setObjectType(kKeptGroupObject);
        f.setProperty(kKeptGroup, QByteArray(m_st.super ? "{\\super\\chftn}" : "{\\chftn}"));
        f.setProperty(kFootnoteMark, true);
        insertObject(f);
        return;
    }
    case Kw::ChField: {
        if (d != Dest::Text)
            return;
        // Kept as a group of its own at its place, in the run's format, and written back there.
        insertKeptGroup("{\\" + QByteArray(w.name.data(), qsizetype(w.name.size())) + '}');
        return;
    }
    default:
        return;
    }
}

int Reader::fieldFormat(const QByteArray& start)
{
    std::array<int, 3>& e = m_fields->byStart[start];
    const size_t k = size_t(1 + e[0]);
    e[0] ^= 1;
    if (e[k] == 0) {
        m_fields->starts.push_back(start);
        e[k] = int(m_fields->starts.size());
    }
    return e[k];
}

// A field's group ends. One with no result in the document is kept as read; not one that holds a group taken to
// be written back before the text (a page header or footer, a table of the file), which would then be written
// twice.
void Reader::fieldGroupEnds(const GroupState& group, const QByteArray& bytes)
{
    if (group.field > 0 && !(m_headGroup && m_headGroup > group.start)) {
        const Fields::Record& record = m_fields->records[size_t(group.field - 1)];
        if (!record.acted && record.put == putSoFar())
            insertKeptGroup(bytes);
    }
}

// A footnote: kept as read, with its content as a document of its own.
void Reader::footnoteEnds(const GroupState& group, const QByteArray& bytes)
{
    QTextCharFormat f = charFormat(keptObjectFormat());
    f.setObjectType(kKeptGroupObject);
    f.setProperty(kKeptGroup, bytes);
    const QByteArray rtf = ownDocument(group.content, m_p - 1);
    f.setProperty(kFootnoteRtf, rtf);
    f.setProperty(kFootnoteRead, rtf);
    insertObject(f);
}

}  // namespace richtext::reader
