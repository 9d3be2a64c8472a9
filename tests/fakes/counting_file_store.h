#pragma once
// The real files, with a count of the reads that reach them.

#include <cstddef>
#include <filesystem>

#include "support/system_file_store.h"

namespace mvs::test {

class CountingFileStore : public SystemFileStore {
public:
    [[nodiscard]] FileRead readWhole(const std::filesystem::path& file,
                                     std::size_t maxBytes) const override {
        ++reads;
        return SystemFileStore::readWhole(file, maxBytes);
    }

    mutable int reads = 0;
};

}  // namespace mvs::test
