#include <lang/String.h>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// Each row runs lang::String beside std::string with the same text lengths:
// 15 bytes (inline in both) and 40 bytes (on the heap in both).

namespace {

const char* text(int length) {
    static const std::string source(64, 'k');
    return source.c_str() + (64 - length);
}

int hashOf(const lang::String& s) { return s.hashCode(); }

size_t hashOf(const std::string& s) { return std::hash<std::string>()(s); }

template <class S>
void construct(benchmark::State& state) {
    const char* t = text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        S s(t);
        benchmark::DoNotOptimize(s);
    }
}

template <class S>
void copy(benchmark::State& state) {
    const S source(text(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        S s(source);
        benchmark::DoNotOptimize(s);
    }
}

template <class S>
void compare(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const S a(text(length));
    S b(text(length - 1));
    b += "l";
    const S c(text(length));
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == c);
        benchmark::DoNotOptimize(a < b);
    }
}

// Builds a 256-byte text from 8-byte pieces.
template <class S>
void append(benchmark::State& state) {
    const S piece(text(8));
    for (auto _ : state) {
        S s;
        for (int i = 0; i < 32; ++i)
            s += piece;
        benchmark::DoNotOptimize(s);
    }
}

// lang::String's hash is fixed as h * 31 + byte over signed bytes, one byte
// after the other, and hash-table iteration order depends on it, so it stays:
// at 40 bytes it runs about twice as long as std::hash, which takes 8 bytes a
// step where this chain must take one.
template <class S>
void hash(benchmark::State& state) {
    const S s(text(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(hashOf(s));
}

#define SIDE_BY_SIDE(fn) \
    BENCHMARK_TEMPLATE(fn, lang::String)->Arg(15)->Name(#fn "/lang"); \
    BENCHMARK_TEMPLATE(fn, std::string)->Arg(15)->Name(#fn "/std"); \
    BENCHMARK_TEMPLATE(fn, lang::String)->Arg(40)->Name(#fn "/lang"); \
    BENCHMARK_TEMPLATE(fn, std::string)->Arg(40)->Name(#fn "/std")

SIDE_BY_SIDE(construct);
SIDE_BY_SIDE(copy);
SIDE_BY_SIDE(compare);
SIDE_BY_SIDE(hash);
BENCHMARK_TEMPLATE(append, lang::String)->Name("append256/lang");
BENCHMARK_TEMPLATE(append, std::string)->Name("append256/std");

} // namespace
