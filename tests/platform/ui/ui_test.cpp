#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "platform/data/AssetPath.h"
#include "platform/data/Describe.h"
#include "platform/data/SceneFile.h"
#include "platform/engine/WorkerPool.h"
#include "platform/render/Display.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Font.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTestSupport.h"

// The test writes its own JPEG.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace sky {

/// Counts the calls its button list makes.
class PressCounter : public Component {
public:
    int count = 0;
    void Count() { ++count; }
    static void describe(Describe<PressCounter>& d) { d.op("Count", &PressCounter::Count); }
};
SKY_COMPONENT(PressCounter);

namespace {

using test::UiTest;

TEST(SliderTest, ValueIsAlwaysLimitedToItsRange) {
    Engine engine;
    SceneObject& o = engine.createObject("Bar");
    auto& s = o.addComponent<Slider>();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float min, max;
        bool whole;
        float set, expect, normalized;
    };
    for (Case c :
         {Case{0, 100, false, 50, 50, 0.5f}, Case{0, 100, false, 150, 100, 1}, Case{0, 100, false, -5, 0, 0},
          Case{0, 100, false, inf, 100, 1}, Case{0, 100, false, -inf, 0, 0}, Case{0, 1, false, 0.25f, 0.25f, 0.25f},
          Case{0, 10, true, 3.6f, 4, 0.4f}, Case{100, 0, false, 150, 100, 1},  // given backwards
          Case{5, 5, false, 9, 5, 0}}) {
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        s.setValue(c.set);
        EXPECT_FLOAT_EQ(s.value(), c.expect) << c.min << ".." << c.max << " set " << c.set;
        EXPECT_FLOAT_EQ(s.normalizedValue(), c.normalized) << c.min << ".." << c.max << " set " << c.set;
    }
    // Not a number leaves the value as it was.
    s.minValue = 0;
    s.maxValue = 100;
    s.wholeNumbers = false;
    s.setValue(40);
    s.setValue(nan);
    EXPECT_FLOAT_EQ(s.value(), 40);
    // Narrowing the range later pulls the value in with it.
    s.maxValue = 30;
    EXPECT_FLOAT_EQ(s.value(), 30);
    int changes = 0;
    s.addListener([&](float) { ++changes; });
    s.setValue(30);
    s.setValue(10);
    EXPECT_EQ(changes, 1);
}

TEST_F(UiTest, CanvasScalesTheReferenceLayoutAndTransformsFollow) {
    auto& img = panel("Corner", canvas(), {0, 0}, {200, 100});
    auto& rt = *img.getComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {1, 1};
    rt.anchoredPosition = {-20, -20};
    step();
    // 1920×1080 on 1280×720: two screen pixels for three reference units.
    const Rect r = rt.screenRect();
    EXPECT_NEAR(r.x + r.width, 1280 - 20 * 2.0 / 3, 1e-3);
    EXPECT_NEAR(r.y + r.height, 720 - 20 * 2.0 / 3, 1e-3);
    EXPECT_NEAR(r.width, 200 * 2.0 / 3, 1e-3);
    // Under the canvas, world positions are screen pixels: the pivot sits at the rectangle's top-right.
    const glm::vec3 p = img.transform().position();
    EXPECT_NEAR(p.x, r.x + r.width, 1e-3);
    EXPECT_NEAR(p.y, r.y + r.height, 1e-3);
    // Moving the object by its transform moves its anchored position with it.
    img.transform().setPosition(p + glm::vec3(-100, 0, 0));
    step();
    EXPECT_NEAR(rt.anchoredPosition.x, -20 - 150, 1e-3);
    // A stretched child fills its parent less the margins; the parent's scale (a pop-in) scales both.
    auto& child =
        rect("Fill", img.sceneObject(), {0, 0}, {0, 0}).getComponent<RectTransform>()->stretch({10, 10, 10, 10});
    img.transform().setLocalScale({0.5f, 0.5f, 1});
    step();
    EXPECT_NEAR(child.screenRect().width, (200 - 20) * 2.0 / 3 * 0.5, 1e-3);
    EXPECT_NEAR(rt.screenRect().width, 200 * 2.0 / 3 * 0.5, 1e-3);
}

TEST_F(UiTest, APressReachesTheButtonUnderItAndAPanelOnTopTakesIt) {
    int left = 0, right = 0;
    button("Left", canvas(), {-300, 0}, left);
    Button& r = button("Right", canvas(), {300, 0}, right);
    tapAt(screenOf({-300, 0}));
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
    tapAt(screenOf({300, 0}));
    EXPECT_EQ(right, 1);
    tapAt(screenOf({0, 300}));  // nothing there
    EXPECT_EQ(left + right, 2);

    // Down on one button and up on the other is no press of either.
    in().push(input::PointerDown{1, screenOf({-300, 0})});
    in().push(input::PointerUp{1, screenOf({300, 0})});
    step();
    EXPECT_EQ(left + right, 2);

    // A dialog shown over the right button takes its presses, even where the dialog has no button.
    Image& dialog = panel("Dialog", canvas(), {300, 0}, {600, 400});
    tapAt(screenOf({300, 0}));
    EXPECT_EQ(right, 1);
    EXPECT_EQ(ui().pressRefusal(r), "Canvas/Right is covered by Canvas/Dialog");
    dialog.sceneObject().setActive(false);
    tapAt(screenOf({300, 0}));
    EXPECT_EQ(right, 2);

    // A canvas with a higher sorting order covers a lower one wherever it has graphics.
    SceneObject& top = engine().createObject("Overlay");
    top.addComponent<Canvas>().sortingOrder = 5;
    panel("Shade", top, {300, 0}, {400, 400});
    tapAt(screenOf({300, 0}));
    EXPECT_EQ(right, 2);
    // ...unless a canvas group there lets presses through.
    top.addComponent<CanvasGroup>().blocksRaycasts = false;
    tapAt(screenOf({300, 0}));
    EXPECT_EQ(right, 3);

    // A button whose looks are all on its children is pressed through them.
    SceneObject& bare = rect("Bare", canvas(), {0, -300}, {200, 100});
    int bareClicks = 0;
    bare.addComponent<Button>().addListener([&] { ++bareClicks; });
    panel("Face", bare, {0, 0}, {200, 100});
    tapAt(screenOf({0, -300}));
    EXPECT_EQ(bareClicks, 1);
    EXPECT_TRUE(ui().pressButton("Canvas/Bare"));
    EXPECT_EQ(bareClicks, 2);
}

TEST_F(UiTest, PressingAsAPlayerIsRefusedWithTheReason) {
    int clicks = 0;
    SceneObject& menu = rect("Menu", canvas(), {0, 0}, {800, 600});
    Button& play = button("Play", menu, {0, 0}, clicks);
    auto& counter = engine().createObject("Counter").addComponent<PressCounter>();
    play.onClick.add(counter, "Count");

    EXPECT_TRUE(ui().pressButton("Canvas/Menu/Play"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter.count, 1);  // the list of calls runs first, then the code listeners

    struct Case {
        const char* name;
        std::function<void()> apply, undo;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"hidden parent", [&] { menu.setActive(false); }, [&] { menu.setActive(true); },
         "Canvas/Menu/Play is hidden: Canvas/Menu is not active"},
        {"not interactable", [&] { play.interactable = false; }, [&] { play.interactable = true; },
         "Canvas/Menu/Play is not pressable: it is not interactable"},
        {"group", [&] { menu.addComponent<CanvasGroup>().interactable = false; },
         [&] { menu.getComponent<CanvasGroup>()->setEnabled(false); },
         "Canvas/Menu/Play is not pressable: the canvas group on Canvas/Menu is not interactable"},
        {"covered",
         [&] {
             panel("Popup", canvas(), {0, 0}, {1000, 800});
         },
         [&] { engine().findByPath("Canvas/Popup")->setActive(false); }, "Canvas/Menu/Play is covered by Canvas/Popup"},
        {"overlay",
         [&] {
             Overlay o;
             o.name = "interstitial";
             o.takesInput = Rect{0, 0, 1280, 720};
             ui().addOverlay(o);
         },
         [&] { ui().removeOverlay(1); }, "Canvas/Menu/Play is covered by the \"interstitial\" overlay"},
        {"off screen",
         [&] {
             play.getComponent<RectTransform>()->anchoredPosition = {2000, 0};
         },
         [&] {
             play.getComponent<RectTransform>()->anchoredPosition = {0, 0};
         },
         "Canvas/Menu/Play is off screen"},
    };
    for (const Case& c : cases) {
        c.apply();
        step();
        const PressResult res = ui().pressButton("Canvas/Menu/Play");
        EXPECT_FALSE(res.pressed) << c.name;
        EXPECT_EQ(res.reason, c.reason) << c.name;
        tapAt(screenOf({0, 0}));  // a finger there does no better
        EXPECT_EQ(clicks, 1) << c.name;
        c.undo();
        step();
        EXPECT_TRUE(play.press()) << c.name << " undone";
        EXPECT_EQ(clicks, 2) << c.name << " undone";
        clicks = 1;
    }
    EXPECT_EQ(ui().pressButton("Canvas/Nowhere").reason, "no object at Canvas/Nowhere");
    EXPECT_EQ(ui().pressButton("Counter").reason, "Counter has no Button");
}

TEST_F(UiTest, CanvasGroupsMultiplyTheOpacityOfTheirSubtree) {
    SceneObject& outer = rect("Outer", canvas(), {0, 0}, {800, 600});
    outer.addComponent<CanvasGroup>().alpha = 0.5f;
    SceneObject& inner = rect("Inner", outer, {0, 0}, {400, 300});
    inner.addComponent<CanvasGroup>().alpha = 0.5f;
    auto& deep = inner.addComponent<Image>();
    deep.color = {1, 0, 0, 0.8f};
    auto& beside = rect("Beside", canvas(), {600, 0}, {100, 100}).addComponent<Image>();
    beside.color = {0, 0, 1, 1};
    step();
    auto alphaOf = [&](glm::vec4 rgb) {
        for (const Vertex2D& v : ui().drawn(RenderPhase::Ui).vertices())
            if (glm::vec3(v.color) == glm::vec3(rgb)) return v.color.a;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(alphaOf(deep.color), 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(alphaOf(beside.color), 1.0f);  // outside the groups
    EXPECT_FLOAT_EQ(groupAlpha(inner), 0.25f);
    // A fully faded group draws nothing, but still takes presses (it is still shown).
    outer.getComponent<CanvasGroup>()->alpha = 0;
    step();
    EXPECT_FLOAT_EQ(alphaOf(deep.color), -1.0f);
    EXPECT_EQ(ui().hitTest(screenOf({0, 0})).graphic, &deep);
}

TEST_F(UiTest, ASliderIsDraggedWithinItsRange) {
    SceneObject& o = rect("Volume", canvas(), {0, 0}, {600, 60});
    auto& s = o.addComponent<Slider>();
    s.maxValue = 10;
    step();
    in().push(input::PointerDown{4, screenOf({0, 0})});
    step();
    EXPECT_NEAR(s.value(), 5, 1e-3);
    in().push(input::PointerMove{4, screenOf({1000, 0})});  // far past its end
    step();
    EXPECT_FLOAT_EQ(s.value(), 10);
    in().push(input::PointerUp{4, screenOf({1000, 0})});
    s.showHandle = false;  // a progress bar is not dragged
    step();
    tapAt(screenOf({-300, 0}));
    EXPECT_FLOAT_EQ(s.value(), 10);
}

TEST_F(UiTest, TextsAreLaidOutInTheirRectangles) {
    auto& t = rect("Title", canvas(), {0, 300}, {900, 120}).addComponent<Text>();
    t.text = "Level 3";
    t.fontSize = 60;
    step();
    const auto& texts = ui().drawn(RenderPhase::Ui).texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Level 3");
    EXPECT_NEAR(texts[0].size, 40, 1e-3);  // 60 reference units at 2/3
    EXPECT_TRUE(texts[0].box.contains(screenOf({0, 300})));
    // Bad bytes and odd sizes are drawn as best they can, never a crash.
    t.text = std::string("\xff\xfe broken \xe2\x82", 12);
    t.fontSize = std::numeric_limits<float>::quiet_NaN();
    step();
    t.fontSize = 30;
    step();
    const glm::vec2 size = Painter::measure("Level 3", TextLook{});
    EXPECT_GT(size.x, 0);
}

// A few bytes of header can claim a picture of gigabytes: the claim is refused before anything is decoded, and
// the largest picture taken still decodes.
TEST(PictureDecodeTest, SidesPastTheLimitAreRefusedBeforeDecoding) {
    auto header = [](std::uint32_t w, std::uint32_t h) {
        std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        for (std::uint32_t v : {w, h})
            for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
        for (std::uint8_t b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) png.push_back(b);  // RGBA, 8 bits, then a CRC
        return png;
    };
    for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {16384, 16384}, {kMaxPictureSide + 1, 1}, {1, 1u << 23}}) {
        std::string error;
        EXPECT_FALSE(decodePicture(header(w, h), error)) << w << " x " << h;
        EXPECT_NE(error.find("at most 4096"), std::string::npos) << w << " x " << h << ": " << error;
    }
    const auto dir = std::filesystem::temp_directory_path() / "skycut_ui_big_picture";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Bitmap(kMaxPictureSide, 2, {1, 2, 3, 255}).writePng((dir / "wide.png").string()));
    std::ifstream in(dir / "wide.png", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const auto wide = decodePicture(bytes, error);
    ASSERT_TRUE(wide) << error;
    EXPECT_EQ(wide->width(), kMaxPictureSide);
    EXPECT_EQ(wide->at(kMaxPictureSide - 1, 1), glm::u8vec4(1, 2, 3, 255));
    // An empty image-data chunk before the real one holds nothing and changes nothing.
    std::vector<std::uint8_t> withEmpty(bytes.begin(), bytes.begin() + 33);  // signature and header
    const std::uint8_t emptyData[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0};
    withEmpty.insert(withEmpty.end(), std::begin(emptyData), std::end(emptyData));
    withEmpty.insert(withEmpty.end(), bytes.begin() + 33, bytes.end());
    const auto same = decodePicture(withEmpty, error);
    ASSERT_TRUE(same) << error;
    EXPECT_EQ(same->at(kMaxPictureSide - 1, 1), glm::u8vec4(1, 2, 3, 255));
    // A chunk that claims more than the file holds is refused before stb sets memory aside for it.
    std::vector<std::uint8_t> claims(bytes.begin(), bytes.begin() + 33);
    const std::uint8_t huge[] = {0x7f, 0xff, 0xff, 0x00, 'I', 'D', 'A', 'T', 1, 2, 3, 4, 5, 6};
    claims.insert(claims.end(), std::begin(huge), std::end(huge));
    EXPECT_FALSE(decodePicture(claims, error));
    EXPECT_NE(error.find("claims 2147483392 bytes"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// A JPEG's Huffman table says how many codes it holds; more than 256 would be copied past the decoder's table, so
// such a file is refused before it is read (the first two cases are the fuzzer's; the first has its counts cut off
// by the end of the file). A real JPEG still decodes, and the same file with one table's counts raised is refused.
TEST(PictureDecodeTest, AJpegHuffmanTableOfMoreThan256CodesIsRefused) {
    const std::vector<std::uint8_t> found = {0xff, 0xd8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                             0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                             0xc4, 0xff, 0xff, 0x00, 0x00, 0x01, 0xf3, 0xff, 0x4f};
    std::string error;
    EXPECT_FALSE(decodePicture(found, error));
    EXPECT_EQ(error, "a Huffman table at byte 23 holds 578 codes, more than 256");
    // The decoder takes fill bytes before the start mark too.
    const std::vector<std::uint8_t> filled = {0xff, 0xff, 0xd8, 0xff, 0xff, 0xff, 0xc4, 0xff, 0x00, 0x00, 0x00, 0x80,
                                              0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01,
                                              0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x5e, 0x4f};
    EXPECT_FALSE(decodePicture(filled, error));
    EXPECT_EQ(error, "a Huffman table at byte 9 holds 1180 codes, more than 256");

    std::vector<std::uint8_t> jpeg;
    std::vector<std::uint8_t> rgb(16 * 8 * 3, 200);
    ASSERT_TRUE(stbi_write_jpg_to_func(
        [](void* to, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(to);
            out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &jpeg, 16, 8, 3, rgb.data(), 90));
    const auto picture = decodePicture(jpeg, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width(), 16);
    std::size_t table = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size() && !table; ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc4) table = i + 4;
    ASSERT_NE(table, 0u);
    for (std::size_t i = 1; i <= 16; ++i) jpeg[table + i] = 0x20;  // 16 lengths of 32 codes each
    EXPECT_FALSE(decodePicture(jpeg, error));
    EXPECT_NE(error.find("holds 512 codes, more than 256"), std::string::npos) << error;
}

// The game has no PNM pictures and the decoder read 16-bit ones past its buffer: PNM files are not pictures here
// (the fuzzer's file, 6 x 6 at 16 bits, and a plain 8-bit one).
TEST(PictureDecodeTest, PnmFilesAreNotRead) {
    const std::string found(
        "P66\n6 666\0\0\0'\r\r6J#\xff\0\0\0!\x07\xfb\xf2\xf5\0\0!\x07\xfb\xf2\xf5\xe5\xf5\xe5\xf7\0", 39);
    const std::string plain = std::string("P6\n2 1\n255\n") + std::string(6, '\x80');
    for (const std::string& file : {found, plain}) {
        std::string error;
        EXPECT_FALSE(decodePicture(std::vector<std::uint8_t>(file.begin(), file.end()), error)) << file.substr(0, 2);
        EXPECT_FALSE(error.empty());
    }
}

// A font file whose tables lie outside it is refused with what is wrong, before the library reads them; the
// game's own font loads.
TEST(FontFileTest, TablesOutsideTheFileAreRefused) {
    Log::get().clear();
    const auto file = std::filesystem::temp_directory_path() / "skycut_broken_font.ttf";
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(good.empty());
    EXPECT_TRUE(Font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").ok());
    struct Case {
        std::string bytes;
        const char* says;
    };
    std::string manyTables = good.substr(0, 12);
    manyTables[4] = '\x7f';  // 32,000 tables in a file of twelve bytes
    std::string cut = good.substr(0, good.size() / 2);
    // A second table named "loca": the library reads the first, here the 12 bytes of the "gasp" table.
    std::string twoLoca = good;
    twoLoca.replace(twoLoca.find("gasp"), 4, "loca");
    for (const Case& c : {Case{manyTables, "table directory runs past the end"}, Case{cut, "runs past the end"},
                          Case{std::string("\x00\x01\x00", 3), "shorter than a font's header"},
                          Case{"OTTO" + good.substr(4), "not a TrueType"},
                          Case{twoLoca, "its loca table is shorter than its glyphs need"}}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        Font font(file.string());
        EXPECT_FALSE(font.ok()) << c.says;
        EXPECT_TRUE(Log::get().since(0).back().text.find(c.says) != std::string::npos)
            << Log::get().since(0).back().text;
    }
    std::filesystem::remove(file);
}

/// The game's font with every outline's box replaced (unless all four are 0), and its line height set: the few
/// bytes a damaged font needs to claim glyphs millions of pixels wide.
std::string withGlyphBoxes(std::string font, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                           std::int16_t ascender, std::int16_t descender) {
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(std::uint8_t(font[at]) << 8 | std::uint8_t(font[at + 1]));
    };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    auto put = [&](std::size_t at, std::int16_t v) {
        font[at] = static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
        font[at + 1] = static_cast<char>(v & 0xff);
    };
    std::map<std::string, std::size_t> table;
    for (std::size_t i = 0; i < u16(4); ++i) table[font.substr(12 + 16 * i, 4)] = u32(12 + 16 * i + 8);
    put(table["hhea"] + 4, ascender);
    put(table["hhea"] + 6, descender);
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) return font;  // the boxes as they are
    const bool shortLoca = u16(table["head"] + 50) == 0;
    auto glyphAt = [&](std::size_t g) {
        return shortLoca ? 2 * u16(table["loca"] + 2 * g) : u32(table["loca"] + 4 * g);
    };
    for (std::size_t g = 0; g < u16(table["maxp"] + 4); ++g) {
        if (glyphAt(g + 1) == glyphAt(g)) continue;  // no outline
        const std::size_t at = table["glyf"] + glyphAt(g);
        put(at + 2, x0);
        put(at + 4, y0);
        put(at + 6, x1);
        put(at + 8, y1);
    }
    return font;
}

// A glyph whose box is absurd (huge at the font's scale, or the wrong way round) is left out with a log line
// naming the font, instead of the library being asked for a field of billions (or a negative number) of pixels;
// the rest of the text still has its advances. A font without a line height is refused.
TEST(FontFileTest, AGlyphBoxThatCannotFitIsLeftOut) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(good.empty());
    const auto file =
        std::filesystem::temp_directory_path() / ("skycut_glyph_box-" + std::to_string(::getpid()) + ".ttf");
    struct Case {
        std::int16_t x0, y0, x1, y1;
        const char* what;
    };
    for (const Case& c : {Case{-32768, -32768, 32767, 32767, "65536 units a side at 48 px a unit"},
                          Case{100, 0, -100, 1, "narrower than nothing"}, Case{0, 1, 1, -1, "lower than nothing"}}) {
        Log::get().clear();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << withGlyphBoxes(good, c.x0, c.y0, c.x1, c.y1, 1, 0);
        Font font(file.string());
        ASSERT_TRUE(font.ok()) << c.what;
        EXPECT_FALSE(font.glyph('A').visible) << c.what;
        EXPECT_GT(font.lineWidth("Level 12", 24), 0) << c.what;
        (void)font.atlas();  // bakes what was laid out
        ASSERT_FALSE(Log::get().since(0).empty()) << c.what;
        const std::string said = Log::get().since(0).back().text;
        EXPECT_NE(said.find("Font " + file.string() + ": glyph "), std::string::npos) << said;
        EXPECT_NE(said.find("it is left out"), std::string::npos) << said;
    }
    // Boxes as the font has them, at the game's size, draw.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << withGlyphBoxes(good, 0, 0, 1200, 1400, 1900, -500);
    EXPECT_TRUE(Font(file.string()).glyph('A').visible);
    // A line so short that the snowman, the font's glyph of most points (852), would take a field of 200 x 250
    // pixels, each measured against every point: left out, while a plain letter of the same size draws.
    Log::get().clear();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << withGlyphBoxes(good, 0, 0, 0, 0, 390, 0);
    {
        Font font(file.string());
        EXPECT_TRUE(font.glyph('A').visible);
        EXPECT_FALSE(font.glyph(0x2603).visible);
        (void)font.atlas();
        EXPECT_NE(Log::get().since(0).back().text.find("outline points in a box of"), std::string::npos)
            << Log::get().since(0).back().text;
    }
    Log::get().clear();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << withGlyphBoxes(good, 0, 0, 1200, 1400, 0, 0);
    EXPECT_FALSE(Font(file.string()).ok());
    EXPECT_NE(Log::get().since(0).back().text.find("its ascender is not above its descender"), std::string::npos);
    std::filesystem::remove(file);
}

/// The game's font with every group of its 32-bit character map pointing at glyph numbers from `firstGlyph` on.
std::string withCharacterMapFrom(std::string font, std::uint32_t firstGlyph) {
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(std::uint8_t(font[at]) << 8 | std::uint8_t(font[at + 1]));
    };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    std::size_t cmap = 0;
    for (std::size_t i = 0; i < u16(4); ++i)
        if (font.substr(12 + 16 * i, 4) == "cmap") cmap = u32(12 + 16 * i + 8);
    for (std::size_t i = 0; i < u16(cmap + 2); ++i) {
        const std::size_t table = cmap + u32(cmap + 4 + 8 * i + 4);
        if (u16(table) != 12) continue;
        for (std::size_t g = 0; g < u32(table + 12); ++g)
            for (int b = 0; b < 4; ++b)
                font[table + 16 + 12 * g + 8 + b] = static_cast<char>((firstGlyph + g) >> (24 - 8 * b));
    }
    return font;
}

// A damaged character map can name glyphs the font does not have: past its count, or past 2^31, which the library
// reads as a negative number and looks up before its tables. Such characters have no glyph: they take the font's
// missing-glyph box and measure as it does; kerning them is nothing.
TEST(FontFileTest, ACharacterMappedToAGlyphTheFontLacksHasNone) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(good.empty());
    const auto file =
        std::filesystem::temp_directory_path() / ("skycut_character_map-" + std::to_string(::getpid()) + ".ttf");
    for (std::uint32_t first : {0x80000000u, 0xFFFF0000u, 60000u}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << withCharacterMapFrom(good, first);
        Font font(file.string());
        ASSERT_TRUE(font.ok());
        const Glyph missing = font.glyph(0xFFFD);
        EXPECT_EQ(font.glyph('A').advance, missing.advance) << first;
        EXPECT_EQ(font.kerning('A', 'V'), 0) << first;
        EXPECT_GT(font.lineWidth("Level 12", 24), 0) << first;
        (void)font.atlas();
    }
    std::filesystem::remove(file);
}

/// The game's font with every glyph whose last point lies off the curve given a last contour of that point alone,
/// and how many glyphs that was.
std::pair<std::string, int> withLoneLastPointOffTheCurve(std::string font) {
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(std::uint8_t(font[at]) << 8 | std::uint8_t(font[at + 1]));
    };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    std::map<std::string, std::size_t> table;
    for (std::size_t i = 0; i < u16(4); ++i) table[font.substr(12 + 16 * i, 4)] = u32(12 + 16 * i + 8);
    const bool shortLoca = u16(table["head"] + 50) == 0;
    auto glyphAt = [&](std::size_t g) {
        return table["glyf"] + (shortLoca ? 2 * u16(table["loca"] + 2 * g) : u32(table["loca"] + 4 * g));
    };
    int changed = 0;
    for (std::size_t g = 0; g < u16(table["maxp"] + 4); ++g) {
        const std::size_t at = glyphAt(g);
        const std::size_t contours = u16(at);
        if (glyphAt(g + 1) == at || contours < 2 || contours > 0x7fff) continue;
        const std::size_t points = u16(at + 8 + 2 * contours) + 1;
        std::size_t f = at + 12 + 2 * contours + u16(at + 10 + 2 * contours), seen = 0;
        std::uint8_t flag = 0;
        while (seen < points) {
            flag = static_cast<std::uint8_t>(font[f++]);
            seen += 1 + ((flag & 8) ? static_cast<std::uint8_t>(font[f++]) : 0);
        }
        if (flag & 1) continue;  // the last point is on the curve
        const std::size_t loneFrom = points - 2;
        font[at + 6 + 2 * contours] = static_cast<char>(loneFrom >> 8);
        font[at + 7 + 2 * contours] = static_cast<char>(loneFrom & 0xff);
        ++changed;
    }
    return {font, changed};
}

// An outline whose last contour is a single point off the curve makes the library read one point past the outline
// it made; such a glyph is left out, and the rest of the line is laid out and drawn.
TEST(FontFileTest, AnOutlineTheLibraryWouldReadPastIsLeftOut) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(good.empty());
    const auto [damaged, changed] = withLoneLastPointOffTheCurve(good);
    ASSERT_GT(changed, 0);
    const auto file =
        std::filesystem::temp_directory_path() / ("skycut_lone_point-" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    Log::get().clear();
    Font font(file.string());
    ASSERT_TRUE(font.ok());
    const std::string text = "Level 12: good kites, 8 rivals @ 90% & Q";
    EXPECT_GT(font.lineWidth(text, 24), 0);
    int leftOut = 0;
    for (std::uint32_t cp : decodeUtf8(text)) leftOut += cp != ' ' && !font.glyph(cp).visible;
    EXPECT_GT(leftOut, 0);
    EXPECT_TRUE(font.glyph('L').visible);  // straight lines only: no point off the curve
    (void)font.atlas();
    bool said = false;
    for (const LogLine& line : Log::get().since(0))
        said |=
            line.text.find("outline cannot be read (its last contour is one point off the curve)") != std::string::npos;
    EXPECT_TRUE(said);
    std::filesystem::remove(file);
}

// Laying text out takes metrics and atlas places only; the distance fields are baked when the atlas is asked
// for, and glyphs baked together on several threads land exactly where glyphs baked one at a time do.
TEST(FontAtlasTest, GlyphsAreBakedWhenTheAtlasIsDrawnAndTogetherAsOneByOne) {
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string text = "Level 30 complete! $1,250 earned: KHENCH & dheel 99%";
    Font together(file), oneByOne(file);
    ASSERT_TRUE(together.ok());
    const float width = together.lineWidth(text, 30);
    EXPECT_GT(width, 0);
    EXPECT_GT(together.glyphsToBake(), 20u);
    EXPECT_TRUE(together.atlasToDraw().empty()) << "laying out alone set the atlas's pixels aside";
    for (std::uint32_t cp : decodeUtf8(text)) {
        oneByOne.glyph(cp);
        oneByOne.bakeGlyphs();
    }
    EXPECT_FLOAT_EQ(oneByOne.lineWidth(text, 30), width);
    const Bitmap& a = together.atlas();
    EXPECT_EQ(together.glyphsToBake(), 0u);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a.pixels() == oneByOne.atlas().pixels());
    // Each visible glyph's corner of the atlas holds its field: the pixel at the middle of 'L' is inside it.
    const Glyph& l = together.glyph('L');
    ASSERT_TRUE(l.visible);
    int inside = 0;
    for (int y = static_cast<int>(l.v0 * Font::kMaxAtlasHeight); y < static_cast<int>(l.v1 * Font::kMaxAtlasHeight);
         ++y)
        for (int x = static_cast<int>(l.u0 * a.width()); x < static_cast<int>(l.u1 * a.width()); ++x)
            inside += a.at(x, y).r >= static_cast<int>(Font::kEdge * 255);
    EXPECT_GT(inside, 50);
    EXPECT_FALSE(together.glyph(' ').visible);
    // A glyph asked for after a bake waits for the next one; the bitmap keeps its identity, so its GL copy follows.
    const std::uint64_t id = a.id(), version = a.version();
    together.glyph('Q');
    EXPECT_EQ(together.glyphsToBake(), 1u);
    EXPECT_EQ(together.atlas().id(), id);
    EXPECT_GT(together.atlas().version(), version);
}

// The atlas starts a few rows tall and doubles when a glyph does not fit: the glyphs placed before keep their
// place, coordinates and pixels, the bitmap keeps its id (so its GL copy is replaced, not left beside a new one),
// and it comes out as an atlas given every glyph at once. At its tallest it is full: said once, and further glyphs
// are left out while those placed still draw.
TEST(FontAtlasTest, TheAtlasDoublesWhenAGlyphDoesNotFitAndKeepsWhatItHeld) {
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string first = "Kite shop", more = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
    Font grown(file), atOnce(file);
    ASSERT_TRUE(grown.ok());
    grown.lineWidth(first, 30);
    const Bitmap& atlas = grown.atlas();
    ASSERT_EQ(atlas.height(), Font::kFirstAtlasHeight);
    EXPECT_EQ(atlas.width(), Font::kAtlasWidth);
    const std::vector<std::uint8_t> held = atlas.pixels();
    const Glyph k = grown.glyph('K');
    const std::uint64_t id = atlas.id(), version = atlas.version();

    grown.lineWidth(more, 30);
    EXPECT_EQ(grown.atlasToDraw().height(), Font::kFirstAtlasHeight) << "grown only when next baked";
    EXPECT_GT(grown.atlasHeight(), Font::kFirstAtlasHeight);
    grown.bakeGlyphs();
    EXPECT_EQ(atlas.height(), grown.atlasHeight());
    EXPECT_EQ(atlas.height() % Font::kFirstAtlasHeight, 0);
    EXPECT_EQ(atlas.height() & (atlas.height() - 1), 0) << "doubled, not stretched: " << atlas.height();
    EXPECT_EQ(atlas.id(), id);
    EXPECT_GT(atlas.version(), version);
    std::size_t kept = 0, lost = 0;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i]) (atlas.pixels()[i] == held[i] ? kept : lost)++;
    EXPECT_GT(kept, 1000u);
    EXPECT_EQ(lost, 0u) << "the glyphs baked before are where they were";
    const Glyph& kAfter = grown.glyph('K');
    EXPECT_EQ(std::vector<float>({k.u0, k.v0, k.u1, k.v1}),
              std::vector<float>({kAfter.u0, kAfter.v0, kAfter.u1, kAfter.v1}));
    atOnce.lineWidth(first + more, 30);
    EXPECT_TRUE(atOnce.atlas().pixels() == atlas.pixels());

    // Laid out only (nothing baked), glyphs of one script after another until there is no room.
    Log::get().clear();
    Font full(file);
    std::uint32_t cp = 0x21;
    for (; cp < 0x3000 && Log::get().since(0).empty(); ++cp) full.glyph(cp);
    ASSERT_EQ(Log::get().since(0).size(), 1u) << "DejaVu Sans has glyphs enough to fill the atlas";
    EXPECT_EQ(Log::get().since(0)[0].text, "Font atlas is full; further glyphs are left out");
    EXPECT_EQ(full.atlasHeight(), Font::kMaxAtlasHeight);
    EXPECT_TRUE(full.glyph('A').visible);
    EXPECT_FALSE(full.glyph(cp - 1).visible) << "the glyph that found no room";
    for (const std::uint32_t later = cp + 200; cp < later; ++cp) full.glyph(cp);
    EXPECT_EQ(Log::get().since(0).size(), 1u);
}

// Fields worked out ahead (a start does it while the window opens) change nothing of the atlas: glyphs land where
// and as the frames ask for them, in their order, not the order they were worked out in. Each field goes once its
// glyph landed; one never asked for waits, and a character the font lacks is worked out as the glyph it shows.
TEST(FontAtlasTest, FieldsBakedAheadLandAsTheFramesAskForThem) {
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string text = "Kites left: 3 $500";
    Font plain(file), ahead(file);
    ASSERT_TRUE(plain.ok());
    std::vector<std::uint32_t> early = decodeUtf8("zyx 0123456789 $:" + text);
    early.push_back(0x10FFFD);  // no glyph in the font
    ahead.bakeAhead(early);
    const std::size_t workedOut = ahead.glyphsBakedAhead();
    EXPECT_GT(workedOut, 15u);
    EXPECT_TRUE(ahead.atlasToDraw().empty()) << "working out ahead placed nothing";
    EXPECT_FLOAT_EQ(ahead.lineWidth(text, 30), plain.lineWidth(text, 30));
    EXPECT_TRUE(ahead.atlas().pixels() == plain.atlas().pixels());
    EXPECT_LT(ahead.glyphsBakedAhead(), workedOut);
    EXPECT_GT(ahead.glyphsBakedAhead(), 0u) << "'z', 'y' and 'x' were never asked for";
    ahead.lineWidth("xyz", 30);
    plain.lineWidth("xyz", 30);
    EXPECT_TRUE(ahead.atlas().pixels() == plain.atlas().pixels());
    ahead.glyph(0x10FFFD);
    plain.glyph(0x10FFFD);
    EXPECT_TRUE(ahead.atlas().pixels() == plain.atlas().pixels());
    EXPECT_EQ(ahead.glyphsBakedAhead(), 7u) << "left: the digits never shown, 1 2 4 6 7 8 9";
}

// Fields worked out in the background land as the frames ask for them too: a glyph asked for before the worker
// reached it is worked out by the asker, one asked for while or after the worker works lands from there, and
// the atlas is the same as one baked without any help.
TEST(FontAtlasTest, FieldsWorkedOutInTheBackgroundLandAsTheFramesAskForThem) {
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    Font plain(file), later(file);
    ASSERT_TRUE(later.ok());
    // Every kept thread is held at first, so the worker cannot begin before the first text is laid out.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::future<void>> held;
    for (std::size_t i = 0; i < WorkerPool::kThreads; ++i) {
        auto done = std::make_shared<std::promise<void>>();
        held.push_back(done->get_future());
        WorkerPool::shared().post([released, done] {
            released.wait();
            done->set_value();
        });
    }
    later.bakeAheadInBackground(decodeUtf8("Kite shop: Paper Red 1/25 Unlocked VIDEO +100$ BACK NEXT"));
    EXPECT_EQ(later.glyphsBakedAhead(), 0u) << "the background's fields are not the ones baked ahead";
    for (const std::string text : {"Kite shop", "Paper Red 1/25", "VIDEO +100$ BACK NEXT", "Unlocked zq"}) {
        EXPECT_FLOAT_EQ(later.lineWidth(text, 30), plain.lineWidth(text, 30)) << text;
        EXPECT_TRUE(later.atlas().pixels() == plain.atlas().pixels()) << text;
        if (text == "Kite shop") {
            release.set_value();
            for (auto& h : held) h.wait();
        }
    }
}

TEST_F(UiTest, PicturesComeFromTheAssetFolderAndMissingFilesDrawNothing) {
    const auto dir = std::filesystem::temp_directory_path() / ("skycut_ui_pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Bitmap b(4, 2, {10, 200, 30, 255});
    b.set(3, 1, {255, 0, 0, 128});
    ASSERT_TRUE(b.writePng((dir / "kite.png").string()));
    const auto before = assetRoot();
    setAssetRoot(dir);
    auto pic = loadPicture("kite.png");
    auto missing = loadPicture("nothing here.png");
    auto outside = loadPicture("../kite.png");
    setAssetRoot(before);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width(), 4);
    EXPECT_EQ(pic->at(3, 1), glm::u8vec4(255, 0, 0, 128));
    EXPECT_EQ(pic->at(0, 0), glm::u8vec4(10, 200, 30, 255));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(outside);
    EXPECT_TRUE(logged("Picture \"../kite.png\": not a path under the assets folder"));
    // An image whose picture cannot be read falls back to its plain shape.
    auto& img = rect("Icon", canvas(), {0, 0}, {100, 100}).addComponent<Image>();
    img.sprite = "nothing here.png";
    img.color = {0.5f, 0.25f, 1, 1};
    step();
    EXPECT_FALSE(ui().drawn(RenderPhase::Ui).vertices().empty());
    img.sceneObject().setActive(false);

    // A raw image shows the part of its bitmap that uvRect picks, measured from the bottom-left.
    auto& raw = rect("Ad", canvas(), {0, 0}, {300, 150}).addComponent<RawImage>();
    raw.setTexture(pic);
    raw.uvRect = {0.5f, 0, 0.5f, 0.5f};
    step();
    const auto& v = ui().drawn(RenderPhase::Ui).vertices();
    ASSERT_EQ(v.size(), 4u);
    for (const Vertex2D& corner : v) {
        EXPECT_GE(corner.uv.x, 0.5f);
        EXPECT_GE(corner.uv.y, 0.5f);  // bitmap rows run from the top: the lower half is v 0.5..1
    }
    std::filesystem::remove_all(dir);

    // Without the font file, text draws nothing and says why once; nothing breaks.
    Font noFont("/nonexistent/DejaVuSans.ttf");
    EXPECT_FALSE(noFont.ok());
    EXPECT_FLOAT_EQ(noFont.lineWidth("Level 3", 30), 0);
    EXPECT_TRUE(
        logged("Font not loaded: /nonexistent/DejaVuSans.ttf: missing or not a TrueType font (install "
               "fonts-dejavu-core)"));
}

TEST_F(UiTest, AnInterfaceComesFromASceneFile) {
    const char* text = R"({ "objects": [
      { "name": "Menu", "components": [
          { "class": "Canvas", "referenceResolution": [1920, 1080] },
          { "class": "PressCounter" } ],
        "children": [
          { "name": "Card", "components": [
              { "class": "RectTransform", "sizeDelta": [800, 600] },
              { "class": "Image", "style": "Panel", "cornerRadius": 40, "color": [0.1, 0.2, 0.5, 1] },
              { "class": "CanvasGroup", "alpha": 0.9 } ],
            "children": [
              { "name": "Go", "components": [
                  { "class": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [300, 120] },
                  { "class": "Image", "style": "Button" },
                  { "class": "Button", "onClick": [ { "object": "Menu", "component": "PressCounter", "op": "Count" } ] } ],
                "children": [
                  { "name": "Label", "components": [
                      { "class": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                      { "class": "Text", "text": "GO", "fontSize": 48, "fontStyle": "Bold", "effect": "Outline" } ] } ] },
              { "name": "Bar", "components": [
                  { "class": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [500, 40] },
                  { "class": "Slider", "maxValue": 100, "value": 250, "showHandle": false } ] } ] } ] } ] })";
    auto file = std::make_shared<const JsonFile>(parseJson(text, "Menu.json"));
    for (SceneObject* root : buildSceneNow(engine(), file, cachedPrefabSource())) engine().goLive(*root);
    step();
    EXPECT_TRUE(ui().pressButton("Menu/Card/Go"));
    EXPECT_EQ(engine().findByPath("Menu")->getComponent<PressCounter>()->count, 1);
    EXPECT_FLOAT_EQ(engine().findByPath("Menu/Card/Bar")->getComponent<Slider>()->value(), 100);
    bool drewLabel = false;
    for (const auto& t : ui().drawn(RenderPhase::Ui).texts()) drewLabel |= t.text == "GO";
    EXPECT_TRUE(drewLabel);

    // A look the interface does not know is named with its place in the file.
    const char* bad = R"({ "objects": [ { "name": "X", "components": [ { "class": "Image", "style": "Round" } ] } ] })";
    try {
        buildSceneNow(engine(), std::make_shared<const JsonFile>(parseJson(bad, "Bad.json")), cachedPrefabSource());
        ADD_FAILURE() << "a bad style was accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file(), "Bad.json");
        EXPECT_EQ(e.jsonPath(), "/objects/0/components/0/style");
    }
}

}  // namespace
}  // namespace sky
