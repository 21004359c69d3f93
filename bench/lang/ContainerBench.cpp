/*
 * Compares lang::Array and lang::Hashtable with std::vector and std::unordered_map on three
 * workloads: refilling a vertex array each frame, looking up resource names that are either
 * present or absent, and iterating every entry. Each pair builds the same data from names or
 * langNames, so the paired results differ in the container used. Tables and query lists are filled
 * before the timed loop; only the refill, the lookups or the iteration are timed.
 */
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/String.h>

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One element of the batcher's position stream.
struct Vertex {
    float x;
    float y;
};

const int kVerticesPerFrame = 4000;

// The batcher's pattern: emptied at every flush, refilled within its capacity.
void BM_Array_RefillFrame(benchmark::State& state) {
    lang::Array<Vertex> vertices;
    for (auto _ : state) {
        // Only the first iteration of the std::vector case grows storage, since resize(0) keeps
        // capacity; later refills stay within it.
        vertices.resize(0);
        for (int i = 0; i < kVerticesPerFrame; ++i)
            vertices.add(Vertex{static_cast<float>(i), 1.0f});
        benchmark::DoNotOptimize(vertices.begin());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVerticesPerFrame);
}
BENCHMARK(BM_Array_RefillFrame);

void BM_Vector_RefillFrame(benchmark::State& state) {
    std::vector<Vertex> vertices;
    for (auto _ : state) {
        vertices.resize(0);
        for (int i = 0; i < kVerticesPerFrame; ++i)
            vertices.push_back(Vertex{static_cast<float>(i), 1.0f});
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVerticesPerFrame);
}
BENCHMARK(BM_Vector_RefillFrame);

// Resource-like names; from first, count of them.
std::vector<std::string> names(int first, int count) {
    std::vector<std::string> result;
    // For example, names(3, 2) gives "images/sprite_3" and "images/sprite_4".
    for (int i = first; i < first + count; ++i)
        result.push_back("images/sprite_" + std::to_string(i));
    return result;
}

std::vector<lang::String> langNames(int first, int count) {
    std::vector<lang::String> result;
    for (const std::string& name : names(first, count))
        result.push_back(name.c_str());
    return result;
}

// Looks up count names, present ones when hit is set, absent ones otherwise.
void BM_Hashtable_Get(benchmark::State& state, bool hit) {
    int count = static_cast<int>(state.range(0));
    lang::Hashtable<lang::String, int> table;
    std::vector<lang::String> stored = langNames(0, count);
    for (int i = 0; i < count; ++i)
        table[stored[i]] = i;
    // Miss queries use names count to 2*count - 1, none of which are stored.
    std::vector<lang::String> queries = hit ? stored : langNames(count, count);
    for (auto _ : state) {
        int sum = 0;
        for (const lang::String& key : queries)
            sum += table.get(key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_UnorderedMap_Find(benchmark::State& state, bool hit) {
    int count = static_cast<int>(state.range(0));
    std::unordered_map<std::string, int> map;
    std::vector<std::string> stored = names(0, count);
    for (int i = 0; i < count; ++i)
        map[stored[i]] = i;
    std::vector<std::string> queries = hit ? stored : names(count, count);
    for (auto _ : state) {
        int sum = 0;
        for (const std::string& key : queries) {
            auto found = map.find(key);
            // Absent keys add 0 to the sum.
            sum += found == map.end() ? 0 : found->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// BENCHMARK_CAPTURE adds hit or miss to each name; tables of 200 and 5000 entries are timed.
BENCHMARK_CAPTURE(BM_Hashtable_Get, hit, true)->Arg(200)->Arg(5000);
BENCHMARK_CAPTURE(BM_UnorderedMap_Find, hit, true)->Arg(200)->Arg(5000);
BENCHMARK_CAPTURE(BM_Hashtable_Get, miss, false)->Arg(200)->Arg(5000);
BENCHMARK_CAPTURE(BM_UnorderedMap_Find, miss, false)->Arg(200)->Arg(5000);

const int kIterated = 500;

void BM_Hashtable_Iterate(benchmark::State& state) {
    lang::Hashtable<lang::String, int> table;
    std::vector<lang::String> stored = langNames(0, kIterated);
    for (int i = 0; i < kIterated; ++i)
        table[stored[i]] = i;
    for (auto _ : state) {
        int sum = 0;
        // Visits each entry once, until valid() turns false.
        for (lang::HashtableIterator<lang::String, int> it(table); it.valid(); it.next())
            sum += it.value();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kIterated);
}
BENCHMARK(BM_Hashtable_Iterate);

void BM_UnorderedMap_Iterate(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    std::vector<std::string> stored = names(0, kIterated);
    for (int i = 0; i < kIterated; ++i)
        map[stored[i]] = i;
    for (auto _ : state) {
        int sum = 0;
        for (const auto& entry : map)
            sum += entry.second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kIterated);
}
BENCHMARK(BM_UnorderedMap_Iterate);

} // namespace
