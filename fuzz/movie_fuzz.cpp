// Feeds arbitrary bytes to the reader of a movie's strings as a movie, plain
// and behind each packing's header: whatever its header, streams and tags
// claim, reading must end, within the movie, without throwing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/fonts/movie_characters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DeviceText out;
    AddMovieCharacters(bytes, "GB18030", out);
    if (size >= 8) {
        for (const char* packed : {"CWS", "ZWS"}) {
            out = {};
            AddMovieCharacters(packed + bytes.substr(3), "GB18030", out);
        }
    }
    return 0;
}
