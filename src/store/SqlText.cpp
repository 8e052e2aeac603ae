/*
 * Turns a field value into what a statement binds: encoded text for date-times, a bool for
 * booleans and a string for the rest, with null kept as a typed null.
 */
#include "SqlText.h"

#include "Engine.h"

namespace zettlix {

QVariant bindable(FieldType type, const QVariant& value)
{
    switch (type) {
    case FieldType::DateTime:
        return value.isNull() ? QVariant(QMetaType::fromType<QString>())
                              : QVariant(Engine::encodeDateTime(value.toDateTime()));
    case FieldType::Boolean:
        return value.isNull() ? QVariant(QMetaType::fromType<bool>()) : QVariant(value.toBool());
    case FieldType::String:
    case FieldType::Memo:
        break;
    }
    return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toString());
}

} // namespace zettlix
