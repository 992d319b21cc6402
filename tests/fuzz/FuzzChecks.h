#pragma once

#include "engine/DrawnCurve.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// A failed check aborts, which libFuzzer reports as a crash with the input that caused it.
void fuzzCheck (bool condition, const char* what);

// Every point count, position, height and bend inside the ranges that normaliseCurve guarantees.
bool isNormalised (const DrawnCurve& curve);

bool sameCurve (const DrawnCurve& a, const DrawnCurve& b);
