// Demos of archives by their names, as the tests name them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archives/archive.h"
#include "demos/demo_source.h"

// The names of the archive's demos, in its order.
inline std::vector<std::string> DemoNamesIn(const std::string& archive_path) {
    std::vector<std::string> names;
    const archives::Archive archive(archive_path);
    for (const archives::ArchiveDemo& demo : archive.demos()) names.push_back(demo.name);
    return names;
}

// The first demo of that name in the archive; a name it does not list is a test failure.
inline demos::DemoSource ArchiveDemoNamed(const std::string& archive_path,
                                          const std::string& name) {
    const auto archive = std::make_shared<const archives::Archive>(archive_path);
    for (const archives::ArchiveDemo& demo : archive->demos())
        if (demo.name == name) return demos::DemoSource(archive, demo);
    throw std::runtime_error("the archive lists no demo " + name);
}
