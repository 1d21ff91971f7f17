#pragma once

#include <stdexcept>
#include <string>

namespace maze {

// A settings text that cannot be used: it is not an integer, or it gives a maze size
// that does not fit. The message is complete and meant for the user as it stands.
class ConvertError : public std::runtime_error {
  public:
    explicit ConvertError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace maze
