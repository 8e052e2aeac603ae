#pragma once

#include "Exception.h"

namespace zettlix {

// Input the import cannot use: a file missing, damaged or of another kind. Its message
// names the file and, where it applies, the row.
class ImportError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace zettlix
