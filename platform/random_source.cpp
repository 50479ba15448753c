#include "platform/random_source.h"

namespace lumbrix {

void SeededRandom::seed(quint64 seed)
{
    m_engine.seed(seed);
}

float SeededRandom::next()
{
    return float(m_engine() >> 40) * 0x1.0p-24f;
}

} // namespace lumbrix
