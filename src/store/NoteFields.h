#pragma once

#include "Dataset.h"
#include "Field.h"

namespace zettlix {

// Sizes of the note record's fields.
inline constexpr int AbsenderSize = 150;
inline constexpr int BetrefSize = 50;

// The fields of the note record, as every dataset over the note tables declares them.
inline FieldDef zeitmarkeField(bool required)
{
    return {QStringLiteral("Zeitmarke"), FieldType::DateTime, 0, required};
}
inline FieldDef absenderField(bool required)
{
    return {QStringLiteral("Absender"), FieldType::String, AbsenderSize, required};
}
inline FieldDef betrefField(bool required)
{
    return {QStringLiteral("Betref"), FieldType::String, BetrefSize, required};
}
inline FieldDef notizField()
{
    return {QStringLiteral("Notiz"), FieldType::Memo, 0, false};
}
// The bin's texts, which may be large and are read only for a restore.
inline FieldDef binNotizField()
{
    FieldDef def = notizField();
    def.readOnDemand = true;
    return def;
}
inline FieldDef privatField(bool required)
{
    return {QStringLiteral("Privat"), FieldType::Boolean, 0, required};
}

// The five fields of a note record, added to a dataset that writes whole notes.
struct NoteRecordFields
{
    Field& zeitmarke;
    Field& absender;
    Field& betref;
    Field& notiz;
    Field& privat;
};
inline NoteRecordFields addNoteRecordFields(Dataset& dataset)
{
    return {dataset.addField(zeitmarkeField(true)), dataset.addField(absenderField(true)),
            dataset.addField(betrefField(true)), dataset.addField(notizField()),
            dataset.addField(privatField(true))};
}

} // namespace zettlix
