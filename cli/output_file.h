// Writing the tool's output so that a failure never leaves a partial or damaged file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/row_source.h"

namespace cli {

// Where the tool's output goes, written in pieces as it is made. For a file, the
// pieces go to a new hidden file in the same folder, which finish() flushes to the disk
// and renames over the target in one step, so the target holds either its old contents
// or all of the new ones; a sink destroyed before finish() removes its hidden file.
//
// Every operation returns nothing when done, or the system's reason ("No such file or
// directory", "Permission denied", ...) when not.
class OutputSink : public formats::ByteSink {
  public:
    virtual std::optional<std::string> finish() = 0;
};

// An open descriptor such as standard output, written directly and left open.
std::unique_ptr<OutputSink> descriptorSink(int fd);

// The file at `path`. A new file gets the usual permissions (0666 less the umask), a
// replaced one keeps its own. A path that names a device or a pipe (such as /dev/null)
// cannot be replaced, and is written directly. Returns the reason instead when the
// hidden file (or the device) cannot be opened.
struct OpenedSink {
    std::unique_ptr<OutputSink> sink;
    std::string failure;
};
OpenedSink fileSink(const std::string& path);

}  // namespace cli
