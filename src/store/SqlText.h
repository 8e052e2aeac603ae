#pragma once

#include "Field.h"

#include <QString>
#include <QVariant>

namespace zettlix {

// A column name as the statements write it: quoted, since the names are mixed case.
inline QString quoted(const QString& column)
{
    return u'"' + column + u'"';
}

// The value a statement binds for a field value: time stamps as text of whole seconds,
// a null as a null of the column's type.
QVariant bindable(FieldType type, const QVariant& value);

} // namespace zettlix
