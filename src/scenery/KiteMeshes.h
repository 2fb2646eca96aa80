#pragma once

#include "platform/render/Mesh.h"

namespace sky {

/// The shapes a kite body is made in. Scene files name them "Kite/Fighter", "Kite/Ribbon", "Kite/Wide",
/// "Kite/Quarters", "Kite/Arrow".
enum class KiteShape {
    Fighter,   ///< the classic diamond with a bow spar and a small triangular tail flap
    Ribbon,    ///< two-tone diamond trailing a long ribbon tail
    Wide,      ///< a squat diamond with a centre patch and two tassels
    Quarters,  ///< a diamond in four quarters, two of them in the accent, with a fan tail
    Arrow,     ///< a tall slim diamond with a chevron band and two streamers
};

namespace scenery {

/// A kite body about 1 m across, centred where its spars cross, its face towards -z. Submesh 0 is the sail,
/// 1 the accent (border, patches, tail), 2 the spars (coloured like bamboo: give them a white material).
Mesh kite(KiteShape shape);

}  // namespace scenery

}  // namespace sky
