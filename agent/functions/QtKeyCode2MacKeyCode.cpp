/*
 * Turns a Qt key code into a Mac key position in three steps: A to Z and F1 to F19 index straight
 * into arrays, other keys are searched for in a list of pairs, and a miss gives the fallback code.
 * The result depends on nothing but the argument and these constant tables.
 */
#include "QtKeyCode2MacKeyCode.h"

#include <array>
#include <utility>

namespace quill {

namespace {

constexpr uint16_t kUnknown = 53;

// Letters A to Z (Qt 65 to 90).
constexpr std::array<uint16_t, 26> kLetters = {170, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46,
                                               45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};
// F1 to F19 (Qt 16777264 to 16777282).
constexpr std::array<uint16_t, 19> kFunctionKeys = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                                    103, 111, 105, 107, 113, 106, 64, 79, 80};

// Qt names the typed character, so the characters of one key share a position: '!' (33) and '1'
// (49) both give 18. No Qt code occurs twice, so the order of the pairs does not matter.
constexpr std::pair<unsigned long, uint16_t> kOthers[] = {
    {32, 49},
    {33, 18}, {49, 18}, {50, 19}, {64, 19}, {35, 20}, {51, 20}, {36, 21}, {52, 21},
    {37, 23}, {53, 23}, {54, 22}, {94, 22}, {38, 26}, {55, 26}, {42, 28}, {56, 28},
    {40, 25}, {57, 25}, {41, 29}, {48, 29}, {45, 27}, {95, 27}, {43, 24}, {61, 24},
    {34, 39}, {39, 39}, {195, 39}, {58, 41}, {59, 41}, {44, 43}, {60, 43},
    {46, 47}, {62, 47}, {47, 44}, {63, 44}, {91, 33}, {123, 33}, {93, 30}, {125, 30},
    {92, 42}, {124, 42}, {163, 42}, {96, 50}, {126, 50},
    {16777217, 48}, {16777218, 48}, {16777219, 51}, {16777220, 36}, {16777223, 117},
    {16777232, 115}, {16777233, 119},
    {16777234, 123}, {16777235, 126}, {16777236, 124}, {16777237, 125},
    {16777238, 116}, {16777239, 121},
    {16777248, 56}, {16777249, 59}, {16777250, 55}, {16777251, 58}, {16777252, 57},
    {16777328, 73}, {16777330, 72},
};

} // namespace

uint16_t QtKeyCode2MacKeyCode(unsigned long qtKey)
{
    if (qtKey >= 65 && qtKey <= 90)
        return kLetters[qtKey - 65];
    // F5, for example, is 16777268, which gives index 4 and so 96.
    if (qtKey >= 16777264 && qtKey <= 16777282)
        return kFunctionKeys[qtKey - 16777264];
    for (const auto &entry : kOthers)
        if (entry.first == qtKey)
            return entry.second;
    return kUnknown;
}

} // namespace quill
