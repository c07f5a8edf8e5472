// Replays the loader's fuzz corpus: every seed loads, and every other file kept there (inputs
// that once broke the loader) gives -1 or a whole store, under the sanitizers too.
#include <filesystem>

#include "spectrum/store/store_fixtures.h"

namespace {

const std::filesystem::path kCorpus =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "corpus";

TEST(StoreCorpus, EveryCorpusFileLoadsOrGivesMinusOne) {
  int seeds = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(kCorpus)) {
    std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    SampleStoreHandle handle = LoadSampleStore(entry.path().c_str());
    const SampleStore* store = GetSampleStore(handle);
    if (name.rfind("seed-", 0) == 0) {
      seeds++;
      ASSERT_NE(store, nullptr);
      EXPECT_GT(store->FrameCount, 0);
    }
    if (store == nullptr) {
      EXPECT_EQ(handle, -1);
      continue;
    }
    EXPECT_EQ(store->BlockSize, store->Channels * (store->BitsPerSample / 8));
    std::vector<uint8_t> bytes = StoreSampleBytes(store);
    EXPECT_EQ(int64_t(bytes.size()), store->FrameCount * store->BlockSize);
    EXPECT_EQ(ReleaseSampleStore(handle), 0);
  }
  EXPECT_GE(seeds, 10);
}

}  // namespace
