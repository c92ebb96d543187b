/*
 * Cuts font faces down to the characters the movies need, using the HarfBuzz subsetter. Owned
 * wraps each HarfBuzz object so that its destroy function runs on every return path. SubsetFaces
 * opens the file once and cuts each face from the first up to `faces`. It keeps every name record
 * and drops hinting. If any face fails, the whole result is nothing. CutForDeviceText picks how
 * many faces to cut: all of them for typewriter text, otherwise only the first.
 */
#include "core/fonts/font_subset.h"

#include <hb-subset.h>

#include <algorithm>
#include <memory>

namespace {

// Turns a HarfBuzz destroy function into a unique_ptr deleter, so Blob, Face and Input free their
// object when they go out of scope.
template <auto Destroy>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Destroy(p);
    }
};
template <typename T, auto Destroy>
using Owned = std::unique_ptr<T, Deleter<Destroy>>;

using Blob = Owned<hb_blob_t, hb_blob_destroy>;
using Face = Owned<hb_face_t, hb_face_destroy>;
using Input = Owned<hb_subset_input_t, hb_subset_input_destroy>;

std::optional<std::string> SubsetFace(hb_blob_t* file, unsigned index,
                                      const std::optional<CharacterSet>& characters) {
    const Face face(hb_face_create(file, index));
    // Only creating the input is checked here; the face is not checked until the subset call
    // below.
    const Input input(hb_subset_input_create_or_fail());
    if (!input)
        return std::nullopt;
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    if (characters) {
        for (const char32_t c : *characters)
            hb_set_add(unicodes, c);
    } else {
        // With no character set, inverting the empty set keeps every code point, so the face is
        // cut only of its hinting.
        hb_set_invert(unicodes);
    }
    // Every name, so that the engine registers the face under the name the
    // host reads from the whole file; no hinting, which the engine does not use.
    for (const auto which : {HB_SUBSET_SETS_NAME_ID, HB_SUBSET_SETS_NAME_LANG_ID}) {
        // Clearing and then inverting the set selects every name id and language id, so no name
        // record is dropped.
        hb_set_t* set = hb_subset_input_set(input.get(), which);
        hb_set_clear(set);
        hb_set_invert(set);
    }
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NAME_LEGACY);
    const Face cut(hb_subset_or_fail(face.get(), input.get()));
    if (!cut)
        return std::nullopt;
    const Blob bytes(hb_face_reference_blob(cut.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    // An empty cut counts as a failure, the same as a failed subset call.
    if (length == 0)
        return std::nullopt;
    return std::string(data, length);
}

}  // namespace

std::optional<std::vector<std::string>> SubsetFaces(const std::string& fontPath,
                                                    const std::optional<CharacterSet>& characters,
                                                    unsigned faces) {
    const Blob file(hb_blob_create_from_file_or_fail(fontPath.c_str()));
    if (!file)
        return std::nullopt;
    // The requested count is capped by the number of faces the file holds. A file with no faces
    // gives nothing.
    const unsigned count = std::min(faces, hb_face_count(file.get()));
    if (count == 0)
        return std::nullopt;
    std::vector<std::string> cut;
    for (unsigned i = 0; i < count; ++i) {
        auto face = SubsetFace(file.get(), i, characters);
        if (!face)
            return std::nullopt;
        cut.push_back(std::move(*face));
    }
    return cut;
}

std::optional<std::vector<std::string>> CutForDeviceText(const std::string& fontPath,
                                                         const std::optional<DeviceText>& text) {
    if (!text)
        return std::nullopt;
    // ~0u asks for every face, since SubsetFaces caps it at the file's count. Without device text
    // there is nothing to cut.
    return SubsetFaces(fontPath, text->characters, text->typewriter ? ~0u : 1);
}
