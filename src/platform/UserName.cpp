/*
 * Finds the effective user's login name in the password database; the result is empty when there
 * is no entry.
 */
#include "UserName.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace zettlix {

QString currentLoginName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // ERANGE means that the entry did not fit: 16384 bytes become 32768, and so on. Any other
    // failure ends the loop with a null result.
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!result || !result->pw_name)
        return {};
    // pw_name points into the buffer, so the text is copied out before that goes.
    return QString::fromLocal8Bit(result->pw_name);
}

} // namespace zettlix
