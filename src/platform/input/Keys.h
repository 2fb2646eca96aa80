#pragma once

namespace sky {

/// Key codes of the input layer. Letters and digits are their lower-case ASCII codes.
namespace keys {
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int A = 97;
constexpr int D = 100;
constexpr int E = 101;
constexpr int Q = 113;
constexpr int S = 115;
constexpr int W = 119;
constexpr int UpArrow = 273;
constexpr int DownArrow = 274;
constexpr int RightArrow = 275;
constexpr int LeftArrow = 276;
}  // namespace keys

}  // namespace sky
