#include "formats/metadata_reader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "formats/metadata_text.h"
#include "formats/pdf_writer.h"
#include "formats/svg_format.h"
#include "formats/tiled_metadata.h"

namespace formats {
namespace {

FileMetadata unreadable(std::string reason) {
    FileMetadata result;
    result.outcome = FileMetadata::Outcome::Unreadable;
    result.failure = std::move(reason);
    return result;
}

FileMetadata found(Format kind, Metadata metadata) {
    FileMetadata result;
    result.outcome = FileMetadata::Outcome::Found;
    result.kind = kind;
    result.metadata = std::move(metadata);
    return result;
}

// A whole file mapped into memory read-only: searched without being copied, however
// large.
class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (data_ != nullptr)
            ::munmap(data_, size_);
    }

    // Returns the system's reason when the file cannot be mapped.
    std::optional<std::string> open(int fd) {
        struct stat status {};
        if (::fstat(fd, &status) != 0)
            return std::strerror(errno);
        if (S_ISDIR(status.st_mode))
            return std::strerror(EISDIR);
        size_ = static_cast<std::size_t>(status.st_size);
        if (size_ == 0)
            return std::nullopt;
        void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            size_ = 0;
            return std::strerror(errno);
        }
        data_ = data;
        return std::nullopt;
    }

    std::string_view bytes() const {
        return data_ == nullptr ? std::string_view()
                                : std::string_view(static_cast<const char*>(data_), size_);
    }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// libpng reports errors by longjmp; the jump leaves only trivially destructible locals.
bool readPngTexts(png_structp png, png_infop info, std::FILE* file, Metadata& metadata) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        const png_text& text = texts[i];
        const std::size_t length = text.compression == PNG_ITXT_COMPRESSION_NONE ||
                                           text.compression == PNG_ITXT_COMPRESSION_zTXt
                                       ? text.itxt_length
                                       : text.text_length;
        metadata.emplace_back(text.key, std::string(text.text, length));
    }
    return true;
}

FileMetadata readPng(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file)
        return unreadable(std::strerror(errno));
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return unreadable("not enough memory for the PNG decoder");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return unreadable("not enough memory for the PNG decoder");
    }
    Metadata metadata;
    const bool done = readPngTexts(png, info, file.get(), metadata);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!done)
        return {};
    return found(Format::Png, std::move(metadata));
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The attributes of the element at the start of `text` (just after its name), up to
// "/>" or ">".
std::optional<Metadata> svgAttributes(std::string_view text) {
    Metadata metadata;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size())
            return std::nullopt;
        if (text.substr(i).starts_with("/>") || text[i] == '>')
            return metadata;
        const std::size_t equals = text.find('=', i);
        if (equals == std::string_view::npos || equals + 1 >= text.size() ||
            (text[equals + 1] != '"' && text[equals + 1] != '\''))
            return std::nullopt;
        const char quote = text[equals + 1];
        const std::size_t end = text.find(quote, equals + 2);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view name = text.substr(i, equals - i);
        while (!name.empty() && isBlank(name.back()))
            name.remove_suffix(1);
        const std::string_view value = text.substr(equals + 2, end - equals - 2);
        if (name != "xmlns" && !name.starts_with("xmlns:")) {
            auto decoded = percentDecoded(value);
            if (!decoded)
                return std::nullopt;
            metadata.emplace_back(std::string(name), std::move(*decoded));
        }
        i = end + 1;
    }
}

// Reads the PDF string that starts at text[0] ('(' literal or '<' hexadecimal), as the
// bytes it stands for.
std::optional<std::string> pdfString(std::string_view text) {
    std::string bytes;
    if (text.starts_with('<')) {
        int high = -1;
        for (std::size_t i = 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '>') {
                if (high >= 0)
                    bytes += static_cast<char>(high * 16);
                return bytes;
            }
            if (isBlank(c))
                continue;
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            if (value < 0)
                return std::nullopt;
            if (high < 0) {
                high = value;
            } else {
                bytes += static_cast<char>(high * 16 + value);
                high = -1;
            }
        }
        return std::nullopt;
    }
    if (!text.starts_with('('))
        return std::nullopt;
    int depth = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return bytes;
        } else if (c == '\\') {
            if (++i >= text.size())
                return std::nullopt;
            const char escaped = text[i];
            static constexpr std::string_view kFrom = "nrtbf";
            static constexpr std::string_view kTo = "\n\r\t\b\f";
            if (const auto at = kFrom.find(escaped); at != std::string_view::npos) {
                bytes += kTo[at];
            } else if (escaped >= '0' && escaped <= '7') {
                int value = 0;
                std::size_t digits = 0;
                for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7';
                     ++digits, ++i)
                    value = value * 8 + (text[i] - '0');
                --i;
                bytes += static_cast<char>(value & 0xFF);
            } else if (escaped == '\r') {
                // A line continuation: the escaped end of line stands for nothing.
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else if (escaped != '\n') {
                bytes += escaped;
            }
            continue;
        }
        bytes += c;
    }
    return std::nullopt;
}

// UTF-16BE text with its byte order mark, as PDF keeps non-Latin text, turned back into
// bytes when it holds only code units below 256; anything else is left as it is.
std::string withoutUtf16(const std::string& bytes) {
    if (bytes.size() < 2 || bytes[0] != '\xFE' || bytes[1] != '\xFF' || bytes.size() % 2 != 0)
        return bytes;
    std::string narrow;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        if (bytes[i] != '\0')
            return bytes;
        narrow += bytes[i + 1];
    }
    return narrow;
}

std::optional<Metadata> pdfSettings(std::string_view file) {
    static constexpr std::string_view kKey = "/Keywords";
    std::optional<Metadata> last;
    for (std::size_t at = file.find(kKey); at != std::string_view::npos;
         at = file.find(kKey, at + kKey.size())) {
        std::size_t start = at + kKey.size();
        while (start < file.size() && isBlank(file[start]))
            ++start;
        auto bytes = pdfString(file.substr(start));
        if (!bytes)
            continue;
        const std::string text = withoutUtf16(*bytes);
        if (!text.starts_with(kPdfSettingsMarker))
            continue;
        if (auto metadata =
                unpackedMetadata(std::string_view(text).substr(kPdfSettingsMarker.size())))
            last = std::move(metadata);
    }
    return last;
}

}  // namespace

FileMetadata readFileMetadata(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return unreadable(std::strerror(errno));
    MappedFile mapped;
    const auto failure = mapped.open(fd);
    ::close(fd);
    if (failure)
        return unreadable(*failure);
    const std::string_view bytes = mapped.bytes();

    if (bytes.starts_with("\x89PNG\r\n\x1a\n"))
        return readPng(path);
    if (bytes.starts_with("%PDF-")) {
        auto metadata = pdfSettings(bytes);
        return metadata ? found(Format::Pdf, std::move(*metadata)) : FileMetadata{};
    }
    if (const auto kind = tiledMapKind(bytes)) {
        auto metadata = tiledMapProperties(bytes, *kind);
        return metadata ? found(*kind, std::move(*metadata)) : FileMetadata{};
    }
    const std::size_t at = bytes.find(kSvgSettingsElement);
    if (at == std::string_view::npos)
        return {};
    auto metadata = svgAttributes(bytes.substr(at + kSvgSettingsElement.size()));
    return metadata ? found(Format::Svg, std::move(*metadata)) : FileMetadata{};
}

}  // namespace formats
