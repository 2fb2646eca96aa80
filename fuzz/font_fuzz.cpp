// Feeds the font loader arbitrary font files, then draws the glyphs and kerning pairs a screen of text needs.
// A file must load or be refused with a log line; a crash or a sanitizer report is a finding.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/ui/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sky;
    fuzz::quietLog();
    const std::filesystem::path file = fuzz::scratch() / "font.ttf";
    fuzz::writeFile(file, fuzz::asText(data, size));
    Font font(file.string());
    if (!font.ok()) return 0;
    for (std::uint32_t cp : {0x41u, 0x67u, 0x20u, 0x30u, 0xE9u, 0x20ACu, 0xFFFDu, 0x1F600u, 0u}) (void)font.glyph(cp);
    (void)font.kerning('A', 'V');
    (void)font.lineWidth("Level 12: Kites left 3", 24);
    (void)font.atlas();  // the distance fields are made when the atlas is drawn
    return 0;
}
