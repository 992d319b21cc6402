#pragma once

// The one place where the parameters' string IDs are spelled; everything else uses these
// constants, so a typo fails to compile instead of failing a look-up.
namespace ParameterIds
{
inline constexpr const char* noise = "noise";
inline constexpr const char* play = "play";
inline constexpr const char* filter = "filter";
inline constexpr const char* length = "length";
inline constexpr const char* tempo = "tempo";
inline constexpr const char* targetMode = "targetMode";
inline constexpr const char* direction = "direction";
inline constexpr const char* octaves = "octaves";
inline constexpr const char* target = "target";
inline constexpr const char* tone = "tone";
inline constexpr const char* rough = "rough";
inline constexpr const char* cutoff = "cutoff";
inline constexpr const char* resonance = "resonance";
inline constexpr const char* tracking = "tracking";
inline constexpr const char* curve = "curve";
inline constexpr const char* curveMode = "curveMode";
inline constexpr const char* swell = "swell";
inline constexpr const char* swirl = "swirl";
inline constexpr const char* width = "width";
inline constexpr const char* release = "release";
inline constexpr const char* hall = "hall";
inline constexpr const char* gain = "gain";
} // namespace ParameterIds
