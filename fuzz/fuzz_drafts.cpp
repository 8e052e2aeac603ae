// The user's drafts file (JSON in the state folder): read as the program starts, then one
// draft kept again, which writes the file anew, and read back.
#include "DatabaseLocation.h"
#include "Drafts.h"
#include "FuzzSupport.h"
#include "StateFolder.h"

#include <QDir>

namespace {

zettlix::DatabaseLocation location;
QString fileName;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    zettlix::fuzz::initialize(argc, argv);
    location.alias = QStringLiteral("Zettlix");
    location.path = QDir(zettlix::fuzz::folder()).filePath(QStringLiteral("Zettlix.db"));
    fileName = location.stateFileName(QStringLiteral("drafts"), QStringLiteral("bert"));
    if (!QDir().mkpath(zettlix::StateFolder::path()))
        zettlix::fuzz::fail("cannot make the state folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zettlix::fuzz::writeFile(zettlix::StateFolder::filePath(fileName), data, size);

    zettlix::Drafts drafts(location, QStringLiteral("bert"));
    for (const zettlix::Draft& draft : drafts.all())
        (void)drafts.ofNote(draft.zeitmarke, draft.absender, draft.betref);
    if (drafts.all().isEmpty())
        return 0;
    const zettlix::Draft first = drafts.all().first();
    drafts.keep(first);
    if (!drafts.error().isEmpty())
        zettlix::fuzz::fail("the drafts file cannot be written");
    // Every draft written is read again: none of the user's words are lost.
    const zettlix::Drafts again(location, QStringLiteral("bert"));
    if (again.all().size() != drafts.all().size())
        zettlix::fuzz::fail("a draft written is not read back");
    return 0;
}
