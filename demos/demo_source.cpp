// Demo files and archives' demos, read from their start as often as a run needs.
#include "demos/demo_source.h"

namespace demos {

namespace {

// A file from its start, whoever else reads it; the file stays open while the stream lives.
class FileStream : public archives::ByteStream {
public:
    explicit FileStream(std::shared_ptr<const platform::File> file)
        : file_(std::move(file)), range_(*file_, 0, file_->length()) {}
    std::size_t read(char* buffer, std::size_t size) override { return range_.read(buffer, size); }

private:
    std::shared_ptr<const platform::File> file_;
    archives::ByteRange<const platform::File> range_;
};

// An archive's demo; the archive stays open while the stream lives.
class ArchiveStream : public archives::ByteStream {
public:
    ArchiveStream(std::shared_ptr<const archives::Archive> archive,
                  const archives::ArchiveDemo& demo)
        : archive_(std::move(archive)), stream_(archive_->open(demo)) {}
    std::size_t read(char* buffer, std::size_t size) override {
        return stream_->read(buffer, size);
    }

private:
    std::shared_ptr<const archives::Archive> archive_;
    std::unique_ptr<archives::ByteStream> stream_;
};

}  // namespace

DemoSource::DemoSource(const std::string& path) : path_(path) {}

DemoSource::DemoSource(std::shared_ptr<const archives::Archive> archive, archives::ArchiveDemo demo)
    : path_(archive->path()), archive_(std::move(archive)), demo_(std::move(demo)) {}

const std::string& DemoSource::path() const { return path_; }

const std::string& DemoSource::name() const { return archive_ ? demo_.name : path_; }

std::unique_ptr<archives::ByteStream> DemoSource::stored_bytes() const {
    if (archive_) return std::make_unique<ArchiveStream>(archive_, demo_);
    if (!file_) file_ = std::make_shared<const platform::File>(platform::File::open_read(path_));
    return std::make_unique<FileStream>(file_);
}

}  // namespace demos
