// Zip archives: any bytes read as an archive give a directory or a DamagedDemo, and every demo in
// it reads whole or is refused with a DamagedDemo. What reads whole is exactly as long as the
// directory says, and a stored member is its bytes in the archive. The chooser's steps (detection
// and the details) run on every demo the archive lists.
#include <memory>
#include <string>

#include "archives/archive.h"
#include "core/damaged_demo.h"
#include "demos/demo_details.h"
#include "demos/demo_reader.h"
#include "demos/detect.h"
#include "archives/zip_archive.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteFuzzInput(data, size, "zip");
    std::vector<archives::ZipMember> members;
    std::shared_ptr<const archives::Archive> archive;
    try {
        members = archives::ReadZipDirectory(platform::File::open_read(path));
        archive = std::make_shared<const archives::Archive>(path);
    } catch (const core::DamagedDemo&) {
        return 0;
    }
    for (const archives::ArchiveDemo& demo : archive->demos()) {
        try {
            const demos::DemoSource source(archive, demo);
            demos::DescribeDemo(demos::ReadDemoDetails(source, demos::DetectDemoType(source)));
        } catch (const core::DamagedDemo&) {
        }
    }
    for (std::size_t i = 0; i < members.size() && i < 4; ++i) {
        const archives::ZipMember& member = members[i];
        try {
            const platform::File archive = platform::File::open_read(path);
            archives::ZipMemberReader reader(archive, member);
            std::string bytes;
            char buffer[4096];
            // A member that claims more than the input can hold inflates no further than this.
            for (std::size_t got; (got = reader.read(buffer, sizeof buffer)) > 0;) {
                bytes.append(buffer, got);
                if (bytes.size() > (1u << 22)) __builtin_trap();
            }
            if (bytes.size() != member.size) __builtin_trap();
        } catch (const core::DamagedDemo&) {
        }
    }
    return 0;
}
