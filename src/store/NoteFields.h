#pragma once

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
inline FieldDef privatField(bool required)
{
    return {QStringLiteral("Privat"), FieldType::Boolean, 0, required};
}

} // namespace zettlix
