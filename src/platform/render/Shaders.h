#pragma once
#include <string>

namespace sky::shaders {

/// The sky's colour in a direction (gradient and sun haze), shared by the sky and by the fog of everything
/// else, so that far scenery melts into the sky behind it.
extern const char* const kSkyCommon;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
/// The mesh fragment shader with the sky's colour for its fog. With `keptDepth` it also hides what lies behind the
/// kept still scenery by sampling that picture's depth, which is needed only where the picture goes back on the
/// screen through a pass; without it the driver's compiled code carries no depth fetch at all.
std::string meshFragment(bool keptDepth);
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
/// Put back the colour of a kept picture of the still scenery, pixel for pixel (a nearest sample at each
/// screen pixel's centre).
extern const char* const kRestoreVertex;
extern const char* const kRestoreFragment;

}  // namespace sky::shaders
