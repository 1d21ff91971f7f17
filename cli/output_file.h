// Writing the tool's output so that a failure never leaves a partial or damaged file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Replaces the file at `path` with `bytes`. The bytes go to a new hidden file in the
// same folder, which is flushed to the disk and then renamed over `path` in one step,
// so `path` holds either its old contents or all of the new ones. A new file gets the
// usual permissions (0666 less the umask), a replaced one keeps its own.
//
// A path that names a device or a pipe (such as /dev/null) cannot be replaced, and is
// written directly.
//
// Returns nothing when done, or the system's reason ("No such file or directory",
// "Permission denied", ...) when not; the temporary file is then removed again.
std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes);

}  // namespace cli
