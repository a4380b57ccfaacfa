#pragma once

#include "platform/linux/descriptor.h"

#include <dirent.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace qorda::platform {

/// Calls `visit(name, type)` for each entry of a freshly opened folder but "." and "..". The type is one of
/// the `DT_` values, which some file systems leave at `DT_UNKNOWN`. False when the folder cannot be read.
template <typename Visit>
bool forEachEntry(const Descriptor& folder, Visit visit)
{
    alignas(dirent64) std::array<char, std::size_t{32} * 1024> records;
    for (;;) {
        const ssize_t size = ::getdents64(folder.get(), records.data(), records.size());
        if (size <= 0)
            return size == 0;
        for (ssize_t offset = 0; offset < size;) {
            const auto* entry = reinterpret_cast<const dirent64*>(records.data() + offset);
            if (const std::string_view name = entry->d_name; name != "." && name != "..")
                visit(entry->d_name, entry->d_type);
            offset += entry->d_reclen;
        }
    }
}

} // namespace qorda::platform
