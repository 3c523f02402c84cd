// Where one demo's bytes come from, opened once where a run starts and handed to every step that
// reads the demo (detection, the details, the version scan, staging): a demo file of its own, or
// a demo of an archive that stays open with its directory read.
#pragma once

#include <memory>
#include <string>

#include "archives/archive.h"
#include "archives/byte_range.h"
#include "platform/platform.h"

namespace demos {

class DemoSource {
public:
    // The demo file `path`, opened when it is first read and kept open from then on; one that
    // cannot be opened is a platform::Failure then.
    explicit DemoSource(const std::string& path);
    // The demo `demo` of the open archive.
    DemoSource(std::shared_ptr<const archives::Archive> archive, archives::ArchiveDemo demo);

    // The file's path: the demo's, or the archive's it is in.
    const std::string& path() const;
    // The name the demo's kind is read from: the file's path, or its name in the archive.
    const std::string& name() const;
    // The demo's bytes as they are kept (a ".gz" demo still compressed), from its start. The
    // stream keeps the file or archive open for as long as it lives.
    std::unique_ptr<archives::ByteStream> stored_bytes() const;

private:
    std::string path_;
    mutable std::shared_ptr<const platform::File> file_;  // a demo file of its own, once read
    std::shared_ptr<const archives::Archive> archive_;
    archives::ArchiveDemo demo_;
};

}  // namespace demos
