#pragma once

// Trapezoidal state-variable filter (Simper's form): two integrator states and the
// coefficients that the voice renews every eight samples.
struct StateVariableFilter
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.4f;

    struct Outputs
    {
        float band;
        float low;
    };

    Outputs process (float in) noexcept
    {
        const auto d = in - ic2eq;
        const auto band = a1 * ic1eq + a2 * d;
        const auto low = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return { band, low };
    }

    float processHighPass (float in) noexcept
    {
        const auto out = process (in);
        return in - k * out.band - out.low;
    }
};
