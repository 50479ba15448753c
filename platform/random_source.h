#pragma once

#include <QtGlobal>

#include <random>

namespace lumbrix {

/// A pseudo-random sequence of numbers uniform in [0, 1), single precision. The slideshow seeds
/// it from the clock at each opening; tests put a fixed sequence in its place.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    /// Starts the sequence that `seed` gives.
    virtual void seed(quint64 seed) = 0;
    /// The next number of the sequence: at least 0, below 1.
    virtual float next() = 0;
};

/// A 64-bit Mersenne twister. Each number takes 24 of its bits, exactly what a float holds
/// below 1, so no rounding can ever make it 1.
class SeededRandom final : public RandomSource
{
public:
    void seed(quint64 seed) override;
    float next() override;

private:
    std::mt19937_64 m_engine;
};

} // namespace lumbrix
