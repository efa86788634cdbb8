#pragma once

#include <QtGlobal>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace crivex::demo {

// PCG32 (O'Neill's permuted congruential generator). Our own generator, so that the demo data
// depend on the seed alone and not on a library's distributions.
class Random {
public:
    explicit Random(quint64 seed, quint64 stream = 0x5851F42D4C957F2DULL)
    {
        inc_ = (stream << 1u) | 1u;
        next();
        state_ += seed;
        next();
    }

    // A generator for one part of the data (a branch, an order), independent of how much the
    // other parts drew.
    static Random forKey(quint64 seed, quint64 a, quint64 b = 0, quint64 c = 0)
    {
        quint64 h = seed ^ 0x9E3779B97F4A7C15ULL;
        for (quint64 v : {a, b, c}) {
            h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
            h = mix(h);
        }
        return Random(h, mix(h ^ 0xD1B54A32D192ED03ULL));
    }

    quint32 next()
    {
        const quint64 old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        const auto xorshifted = quint32(((old >> 18u) ^ old) >> 27u);
        const auto rot = quint32(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    // Uniform in [0, n), without modulo bias; n > 0.
    quint32 below(quint32 n)
    {
        const quint32 threshold = (0u - n) % n;
        for (;;) {
            const quint32 r = next();
            if (r >= threshold)
                return r % n;
        }
    }

    // Uniform in [lo, hi].
    int range(int lo, int hi) { return lo + int(below(quint32(hi - lo + 1))); }

    // True with the given chance in percent.
    bool percent(int chance) { return int(below(100)) < chance; }

    template <typename T>
    const T &pick(const std::vector<T> &items) { return items[below(quint32(items.size()))]; }

    template <typename T, size_t N>
    const T &pick(const T (&items)[N]) { return items[below(quint32(N))]; }

    // An index chosen with the given weights.
    int weighted(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = int(below(quint32(total)));
        int i = 0;
        for (int w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

private:
    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    quint64 state_ = 0;
    quint64 inc_ = 0;
};

} // namespace crivex::demo
