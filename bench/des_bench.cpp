// DES blocks per second: one block through a prepared key schedule, and the full cost of a
// stored password block (new cipher object, key schedule, one block) as the settings pay it.

#include <benchmark/benchmark.h>

#include <string>

#include "core/settings/des.h"
#include "core/settings/password.h"

namespace {

void desBlockEncipher(benchmark::State& state) {
    mvs::TripleDES des;
    des.Key1 = "Mv5rc#35";
    des.InitKey();
    des.Message = "password";
    for (auto _ : state) {
        des.Encrypt1();
        benchmark::DoNotOptimize(des.Message);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(desBlockEncipher);

void desBlockDecipher(benchmark::State& state) {
    mvs::TripleDES des;
    des.Key1 = "Mv5rc#35";
    des.InitKey();
    des.Message = "password";
    for (auto _ : state) {
        des.Decrypt1();
        benchmark::DoNotOptimize(des.Message);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(desBlockDecipher);

void tripleDesBlock(benchmark::State& state) {
    mvs::TripleDES des;
    des.Key1 = "Mv5rc#35";
    des.Key2 = "2nd key!";
    des.InitKey();
    des.Message = "password";
    for (auto _ : state) {
        des.Encrypt3();
        benchmark::DoNotOptimize(des.Message);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(tripleDesBlock);

void passwordBlockWithKeySchedule(benchmark::State& state) {
    const mvs::Bytes key = mvs::PasswordKey::factoryDefault().bytes();
    const mvs::Bytes block = "password";
    for (auto _ : state) {
        benchmark::DoNotOptimize(mvs::Encrypt(block, key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(passwordBlockWithKeySchedule);

}  // namespace
