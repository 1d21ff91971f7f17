// Runs the built mazegen-cli with arguments as raw bytes (names that are not UTF-8
// included), with full control of the child before it starts: its user, descriptors,
// limits and signals.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cli::testing {

struct RawRun {
    // The exit status, or -1 when a signal ended the tool.
    int exitCode = -1;
    // The signal that ended the tool, or 0.
    int signal = 0;
    std::string out;
    std::string err;
};

// A started tool: its process and the read ends of its standard output and error.
struct StartedTool {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

// Starts the tool with `arguments` (the program's name not included) in a child whose
// standard input is /dev/null, whose standard output and error are pipes, and whose
// signals all have their default action and are unblocked. As root, the child has a
// mount namespace of its own in which /dev is read-only, where the system allows one. `inChild`
// runs in the child just before the tool starts, and may change any of that; a failure there should
// end the child with _exit(125).
StartedTool startTool(const std::vector<std::string>& arguments,
                      const std::function<void()>& inChild = {});

// Reads the started tool's output and error to their ends and waits for it. Fails the
// calling test when the child could not start the tool (status 125 or 127).
RawRun finishTool(StartedTool tool);

inline RawRun runRaw(const std::vector<std::string>& arguments,
                     const std::function<void()>& inChild = {}) {
    return finishTool(startTool(arguments, inChild));
}

// What one entry of a folder is, for comparing a folder before and after a run.
struct Entry {
    // "file", "link", "folder" or "other".
    std::string kind;
    // A file's bytes or a link's target.
    std::string bytes;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
    unsigned long links = 0;
    bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& entry, std::ostream* os);

// Every entry below `folder`, hidden ones too, by relative path (bytes as they are).
std::map<std::string, Entry> folderEntries(const std::string& folder);

// Removes every entry below `folder`, whatever the bytes of their names (Qt's own removal
// cannot name those that are not UTF-8), and leaves `folder` itself.
void removeEntries(const std::string& folder);

// The user "nobody" and the group "nogroup", for runs without privileges.
struct Unprivileged {
    uid_t user;
    gid_t group;
};
Unprivileged nobody();

// In the child: become `who`, with no supplementary groups. Ends the child with 125
// when that is not possible (the tests are not run as root).
void becomeInChild(Unprivileged who);

}  // namespace cli::testing
