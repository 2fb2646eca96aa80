// Feeds the picture decoder (the one behind images' sprites and raw images' textures) arbitrary files. Every
// input must be refused with a reason or decode into at most kMaxPictureSide pixels a side; a crash, a sanitizer
// report or a huge allocation from a few bytes of header is a finding.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/ui/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto picture = sky::decodePicture(std::span<const std::uint8_t>(data, size), error);
    if (!picture) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (picture->width() < 1 || picture->height() < 1 || picture->width() > sky::kMaxPictureSide ||
        picture->height() > sky::kMaxPictureSide)
        std::abort();
    return 0;
}
