#pragma once

#include <exception>

class QObject;

namespace zettlix {

// The application's exception handler once the notes window has been opened: resets
// the cursor, shows a key violation as "Dieser Datensatz ist schon vorhanden !", and
// everything else in the standard display.
void AppException(QObject* sender, const std::exception& e);

} // namespace zettlix
