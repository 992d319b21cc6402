#include "engine/NumberText.h"

#include <gtest/gtest.h>

namespace
{
// Exponents of ten significant digits or more are cut to nine nines, after the sign and the
// leading zeros; everything else comes back as it was.
TEST (NumberText, ExponentsOfTenDigitsOrMoreAreCutToNineNines)
{
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "1.5", "1.5" },
        { "e", "e" },
        { "1e", "1e" },
        { "1e-", "1e-" },
        { "1e123456789", "1e123456789" },
        { "1e1234567890", "1e999999999" },
        { "1e99999999999", "1e999999999" },
        { "1E1234567890", "1E999999999" },
        { "-7e-1234567890", "-7e-999999999" },
        { "7e+1234567890", "7e+999999999" },
        { "5e00000000000000000003", "5e00000000000000000003" },
        { "5e-000000000000123456789", "5e-000000000000123456789" },
        { "5e0001234567890", "5e000999999999" },
        { "2.5e1234567890 0.5", "2.5e999999999 0.5" },
    };

    for (const auto& [text, readable] : cases)
        EXPECT_EQ (withReadableExponent (text), readable) << text;
}
} // namespace
