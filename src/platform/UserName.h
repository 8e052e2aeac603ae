#pragma once

#include <QString>

namespace zettlix {

// The login name of the effective user, from the password database. Neither $USER
// nor getlogin() is used: both are empty for a program started without a terminal.
QString currentLoginName();

} // namespace zettlix
