// Shared by the sample store tests: fixture files in a private temporary directory, and
// loading a file's bytes as a store.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "spectrum/store/internal/load_budget.h"
#include "spectrum/store/internal/segment_decode.h"
#include "spectrum/store/sample_store.h"
#include "spectrum/store/testing/testing.h"
#include "tests/support/wave_writer.h"

inline std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A seed file of the fuzz corpus, which the store tests also load.
inline std::filesystem::path CorpusPath(const std::string& name) {
  return std::filesystem::path(TAMSUREL_FUZZ_CORPUS) / name;
}

// The store's configuration and test hooks as they stood, put back when this goes out of
// scope, however the test ends.
struct ScopedStoreTuning {
  StoreConfig SavedConfig = *GetStoreConfig();
  StoreTestHooks SavedHooks = *GetStoreTestHooks();
  ~ScopedStoreTuning() {
    *GetStoreConfig() = SavedConfig;
    *GetStoreTestHooks() = SavedHooks;
  }
};

// The directory of this test process's own fixtures, removed when the process ends.
struct StoreFixtureDirectory {
  std::filesystem::path Path =
      std::filesystem::temp_directory_path() / ("tamsurel-store-" + std::to_string(getpid()));
  ~StoreFixtureDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

// A path for `name` in the fixture directory.
inline std::string StoreFixturePath(const std::string& name) {
  static StoreFixtureDirectory directory;
  std::filesystem::create_directories(directory.Path);
  return (directory.Path / name).string();
}

// Writes `bytes` to a fixture file named `name` and loads it.
inline SampleStoreHandle LoadStoreFromBytes(const std::vector<uint8_t>& bytes,
                                            const std::string& name = "input.wav") {
  std::string path = StoreFixturePath(name);
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return LoadSampleStore(path.c_str());
}

// An RF64 form's ds64 chunk giving the data chunk's size.
inline std::vector<uint8_t> MakeDs64Chunk(uint64_t dataBytes) {
  std::vector<uint8_t> body(28, 0);
  for (int i = 0; i < 8; i++) body[8 + i] = static_cast<uint8_t>(dataBytes >> (8 * i));
  return MakeChunk("ds64", body);
}

inline std::vector<uint8_t> StoreSampleBytes(const SampleStore* store) {
  return std::vector<uint8_t>(store->Samples, store->Samples + store->FrameCount * store->BlockSize);
}

inline std::vector<int16_t> StoreSamples16(const SampleStore* store) {
  std::vector<int16_t> samples(static_cast<size_t>(store->FrameCount) * store->Channels);
  for (size_t i = 0; i < samples.size(); i++)
    samples[i] = static_cast<int16_t>(store->Samples[2 * i] | store->Samples[2 * i + 1] << 8);
  return samples;
}
