#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target needs once per process: an application object for Qt, quiet
// warnings, and a private folder that stands in for the user's XDG folders.
namespace zettlix::fuzz {

// Call from LLVMFuzzerInitialize, before anything asks for a standard path.
void initialize(int* argc, char*** argv);

// The private folder (absolute); the XDG configuration, data and state folders lie in it.
QString folder();
// The user's configuration folder in it ($XDG_CONFIG_HOME).
QString configFolder();

// Replaces a file's content with the bytes; aborts when it cannot, since a run that
// feeds the parser nothing would pass without testing anything.
void writeFile(const QString& path, const uint8_t* data, size_t size);

// A property of the parser does not hold: reported like a crash, with the input kept.
[[noreturn]] void fail(const char* what);

} // namespace zettlix::fuzz
