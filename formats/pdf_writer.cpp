#include "formats/pdf_writer.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <vector>

#include "formats/metadata_text.h"
#include "formats/pdf_format.h"
#include "maze/ascii.h"

namespace formats {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// A decimal number of millimetres: digits, and optionally '.' and more digits.
std::optional<double> millimetres(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digitsOnly = [](std::string_view digits) {
        return digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.empty() || whole.size() > 6 || !digitsOnly(whole) || !digitsOnly(fraction) ||
        (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    // The digits as one whole number over a power of ten: both exact in a double up to 15
    // significant digits, so their quotient is the correctly rounded value, as a parser
    // gives it. Digits past the fifteenth are far below a printer's dot and are dropped.
    // (Not strtod, whose decimal point follows the locale; not from_chars, which some
    // standard libraries lack for floating point.)
    std::uint64_t digits = 0;
    int significant = 0;
    int scale = 0;
    const auto take = [&](std::string_view part, bool afterPoint) {
        for (const char c : part) {
            if (significant == 15)
                return;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            significant += digits != 0 ? 1 : 0;
            scale += afterPoint ? 1 : 0;
        }
    };
    take(whole, false);
    take(fraction, true);
    double power = 1;
    for (int i = 0; i < scale; ++i)
        power *= 10;
    const double value = static_cast<double>(digits) / power;
    if (value < kMinPageSideMm || value > kMaxPageSideMm)
        return std::nullopt;
    return value;
}

// What the module's callbacks need. A callback never lets an exception into the module,
// whose C frames it would unwind: it keeps it and returns a failure, and write() throws it
// again once the module has returned.
struct Job {
    Document& document;
    ByteSink& sink;
    const RowProgress& progress;
    const RowSource* maze = nullptr;
    std::uint64_t rowsBefore = 0;
    std::optional<std::string> writeFailure;
    std::exception_ptr thrown;
    std::string text;
    DocumentWords words;
    std::string keywords;
};

void onReadRow(void* context, std::uint32_t y, char* cells) {
    auto* job = static_cast<Job*>(context);
    try {
        job->maze->readRow(y, cells);
        if (job->progress && (y % 64 == 63 || y + 1 == job->maze->rows()))
            job->progress(static_cast<std::uint32_t>(job->rowsBefore + y + 1));
    } catch (...) {
        // The module goes on to its next write, which then stops it.
        if (!job->thrown)
            job->thrown = std::current_exception();
    }
}

int onMakeMaze(void* context, std::uint32_t index, mazegen_pdf_maze_v2* maze) {
    auto* job = static_cast<Job*>(context);
    if (job->maze != nullptr)
        job->rowsBefore += job->maze->rows();
    try {
        job->maze = &job->document.make(index);
    } catch (...) {
        job->thrown = std::current_exception();
        return 1;
    }
    maze->columns = job->maze->columns();
    maze->rows = job->maze->rows();
    maze->context = job;
    maze->read_row = onReadRow;
    const std::optional<WayThrough> way = job->document.wayThrough();
    maze->has_way = way ? 1 : 0;
    if (way) {
        maze->entrance_x = way->entrance.x;
        maze->entrance_y = way->entrance.y;
        maze->exit_x = way->exit.x;
        maze->exit_y = way->exit.y;
    }
    return 0;
}

// Text for the module, kept in the job until the next call. Never empty-handed: a text
// that cannot be made (no memory) stops the module as a failed maze would.
template <class Make>
const char* keptText(Job& job, std::string& into, Make&& make) {
    try {
        into = make();
    } catch (...) {
        job.thrown = std::current_exception();
        into.clear();
    }
    return into.c_str();
}

const char* onPageText(void* context, std::uint32_t index, int answer, int field) {
    auto* job = static_cast<Job*>(context);
    return keptText(*job, job->text, [&] {
        PageWords words = job->document.pageWords(index, answer != 0);
        std::string* fields[] = {&words.heading, &words.place, &words.difficulty, &words.command};
        return std::move(*fields[field]);
    });
}

const char* onInfo(void* context, int field) {
    auto* job = static_cast<Job*>(context);
    if (field == 0) {
        try {
            job->words = job->document.words();
            job->keywords =
                std::string(kPdfSettingsMarker) + packedMetadata(job->document.metadata());
        } catch (...) {
            job->thrown = std::current_exception();
        }
    }
    const std::string* fields[] = {&job->words.title, &job->words.command, &job->words.creator,
                                   &job->keywords};
    return fields[field]->c_str();
}

int onWrite(void* context, const void* bytes, std::size_t length) {
    auto* job = static_cast<Job*>(context);
    if (job->thrown)
        return 1;
    try {
        job->writeFailure =
            job->sink.write(std::string_view(static_cast<const char*>(bytes), length));
    } catch (...) {
        job->thrown = std::current_exception();
        return 1;
    }
    return job->writeFailure ? 1 : 0;
}

void copyColour(maze::Rgb colour, std::uint8_t out[3]) {
    out[0] = colour.red;
    out[1] = colour.green;
    out[2] = colour.blue;
}

}  // namespace

std::optional<PageSize> parsePageSize(std::string_view text) {
    const std::string lower = maze::asciiLowered(text);
    if (lower == "a4")
        return PageSize{210, 297};
    if (lower == "letter")
        return PageSize{8.5 * 25.4, 11 * 25.4};
    if (lower == "a4-landscape")
        return PageSize{297, 210};
    if (lower == "letter-landscape")
        return PageSize{11 * 25.4, 8.5 * 25.4};
    if (!lower.ends_with("mm"))
        return std::nullopt;
    const std::string_view sides = std::string_view(lower).substr(0, lower.size() - 2);
    const std::size_t by = sides.find('x');
    if (by == std::string_view::npos)
        return std::nullopt;
    const auto width = millimetres(sides.substr(0, by));
    const auto height = millimetres(sides.substr(by + 1));
    if (!width || !height)
        return std::nullopt;
    return PageSize{*width, *height};
}

std::string PdfModule::path() {
    std::vector<char> exe(4096);
    const ssize_t length = ::readlink("/proc/self/exe", exe.data(), exe.size());
    std::filesystem::path program;
    if (length > 0 && static_cast<std::size_t>(length) < exe.size())
        program = std::string(exe.data(), static_cast<std::size_t>(length));
    // The file that holds this code: the shared library, or a program linked statically.
    Dl_info info{};
    std::error_code error;
    if (::dladdr(reinterpret_cast<void*>(&PdfModule::path), &info) != 0 &&
        info.dli_fname != nullptr) {
        const std::filesystem::path holder = std::filesystem::canonical(info.dli_fname, error);
        if (!error && holder != program)
            return (holder.parent_path() / MAZEGEN_PDF_MODULE_FROM_LIB).lexically_normal().string();
    }
    return (program.parent_path() / MAZEGEN_PDF_MODULE_FROM_BIN).lexically_normal().string();
}

PdfModule::Loaded PdfModule::load() {
    // dlopen keeps a loaded module; the answer is kept too, for the same reason.
    static const Loaded loaded = [] {
        const std::string file = path();
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0 && errno == ENOENT)
            return Loaded{std::nullopt, "PDF output needs " + file + ", which is missing"};
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return Loaded{std::nullopt, "PDF output needs " + file +
                                            ", which does not load: " + std::string(::dlerror())};
        }
        void* entry = ::dlsym(handle, MAZEGEN_PDF_ENTRY_V2);
        if (entry == nullptr) {
            return Loaded{std::nullopt, "PDF output needs " + file +
                                            " of this version, which has no " +
                                            MAZEGEN_PDF_ENTRY_V2};
        }
        return Loaded{PdfModule(reinterpret_cast<Entry>(entry)), {}};
    }();
    return loaded;
}

std::optional<std::string> PdfModule::write(Document& document, ByteSink& sink,
                                            const RowProgress& progress) const {
    Job job{document, sink, progress, nullptr, 0, std::nullopt, nullptr, {}, {}, {}};
    const DrawStyle& style = document.style();
    mazegen_pdf_job_v2 c{};
    c.size = sizeof c;
    c.page_width = style.page.widthMm * kPointsPerMm;
    c.page_height = style.page.heightMm * kPointsPerMm;
    c.margin = style.marginMm * kPointsPerMm;
    copyColour(style.colours.wall, c.wall);
    copyColour(style.colours.passage, c.passage);
    copyColour(style.colours.path, c.path);
    c.count = document.count();
    c.answers = style.solution ? 1 : 0;
    c.context = &job;
    c.make_maze = onMakeMaze;
    c.page_text = onPageText;
    c.info = onInfo;
    c.write = onWrite;
    char error[256] = {};
    const int result = entry_(&c, error, sizeof error);
    if (job.thrown)
        std::rethrow_exception(job.thrown);
    if (result == 0)
        return std::nullopt;
    if (result == MAZEGEN_PDF_OUT_OF_MEMORY)
        throw std::bad_alloc();
    if (job.writeFailure)
        return job.writeFailure;
    return std::string(error);
}

}  // namespace formats
