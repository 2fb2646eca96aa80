#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/render/Bitmap.h"
#include "platform/ui/Graphic.h"

namespace sky {

/// How an image fills its rectangle when it has no picture of its own.
enum class ImageStyle {
    Flat,    ///< a plain (optionally rounded) rectangle in its colour
    Panel,   ///< a rounded card with a soft drop shadow, a gentle gradient and a rim
    Button,  ///< a raised, glossy rounded button with a darker lip; the face sinks when pressed
    Pill,    ///< fully rounded ends
};

/// A coloured shape or a picture in a rectangle. Under a Button it shows the button's state.
class Image : public Graphic {
public:
    /// Picture file under the assets folder (PNG...); empty draws the style's shape in `color`.
    std::string sprite;
    ImageStyle style = ImageStyle::Flat;
    /// Corner radius in reference units (Flat, Panel and Button).
    float cornerRadius = 0;
    glm::vec4 outlineColor{0, 0, 0, 0};
    /// Reference units.
    float outlineWidth = 0;
    /// Keep the picture's proportions, centred in the rectangle.
    bool preserveAspect = false;

    void draw(Painter& painter, const UiDrawState& state) override;

    static void describe(Describe<Image>& d);

private:
    std::string loaded_;
    std::shared_ptr<const Bitmap> picture_;
};

/// A bitmap drawn as it is, through a rectangle of its coordinates (x, y, width, height in [0, 1]).
class RawImage : public Graphic {
public:
    /// Picture file under the assets folder; or give a bitmap in code with setTexture.
    std::string texture;
    glm::vec4 uvRect{0, 0, 1, 1};

    void setTexture(std::shared_ptr<const Bitmap> bitmap);
    /// The bitmap drawn now (null: nothing is drawn).
    const Bitmap* currentTexture();
    void draw(Painter& painter, const UiDrawState& state) override;

    static void describe(Describe<RawImage>& d);

private:
    std::string loaded_;
    std::shared_ptr<const Bitmap> bitmap_;
};

/// A picture file under the assets folder, read once and kept; null with an error line naming the
/// file when it cannot be read. Paths that climb out of the folder are refused.
std::shared_ptr<const Bitmap> loadPicture(const std::string& path);
/// The longest side, in pixels, of a picture the game takes: a few bytes of header can claim a picture of
/// gigabytes, which is refused before anything is decoded.
inline constexpr int kMaxPictureSide = 4096;
/// Decodes a picture file held in memory (PNG, JPEG, BMP, GIF, TGA...) into RGBA pixels; null with `error` saying
/// what is wrong when it cannot.
std::shared_ptr<const Bitmap> decodePicture(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace sky
