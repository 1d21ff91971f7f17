#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace maze {

// A settings text that cannot be used: it is not an integer, or it gives a maze size
// that does not fit. The message, "'<text>'<rest>", is complete and meant for the user as
// it stands; its two parts are kept apart as well, so that a tool can quote the text as
// its own messages quote what was typed.
class ConvertError : public std::runtime_error {
  public:
    ConvertError(std::string_view text, std::string_view rest)
        : std::runtime_error(message(text, rest)), text_(text), rest_(rest) {}

    // The settings text as it was given.
    const std::string& text() const { return text_; }
    // What is wrong with it, after the quoted text: " is not a valid integer value".
    const std::string& rest() const { return rest_; }

  private:
    static std::string message(std::string_view text, std::string_view rest) {
        std::string message;
        message.reserve(text.size() + rest.size() + 2);
        message.append(1, '\'').append(text).append(1, '\'').append(rest);
        return message;
    }

    std::string text_;
    std::string rest_;
};

}  // namespace maze
