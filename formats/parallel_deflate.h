// One zlib stream made on several cores: the input is cut into pieces that worker threads
// deflate at once, as pigz does, and the pieces are joined in order into one stream.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace formats {

// Compresses a stream of bytes into one zlib stream (RFC 1950) that any inflater reads
// as a whole. Each piece of about `pieceBytes` of input is deflated on its own, with no
// history from the piece before, and ends with a full flush (an empty stored block) so
// that the next piece starts on a byte; the last ends the stream; the Adler-32 of the
// whole is joined from the pieces' (adler32_combine). Strategies that look back only
// within a few bytes (Z_RLE) lose almost nothing at each cut.
//
// Up to `threads` worker threads deflate pieces while the caller appends more; with 0
// threads, or when threads cannot be started, the caller's thread deflates each piece
// as it is closed. Threads start at the second piece, so a stream of one piece never
// starts one. Memory is bounded: threads + 2 pieces of input and of output, allocated
// up front, and zlib's state for each thread, allocated as the threads start (on the
// caller's thread); append() never allocates.
//
// With Settings::pieceCoder, each piece is instead a whole zlib stream of its own, made
// by that coder: for a reader that takes a list of streams (a PDF page's contents), and
// a coder such as libdeflate's that compresses whole buffers only, faster than zlib but
// unable to end a piece on a full flush.
//
// Use from one thread: append() as long as mustTake() is false, and take the output in
// order with oldest() and dropOldest() (a longjmp from between those calls is safe; the
// destructor still stops the workers). Nothing here throws after construction.
class ParallelDeflate {
  public:
    // Compresses one piece as a whole zlib stream. Each thread has a state of its own,
    // made and freed on the caller's thread.
    struct PieceCoder {
        // A new state for compressing at `level`, or nullptr when memory ran out.
        void* (*newState)(int level);
        void (*deleteState)(void* state);
        // The most bytes compress() writes for `size` bytes of input.
        std::size_t (*bound)(std::size_t size);
        // Compresses in[0 .. size) into out[0 .. capacity); returns the bytes written,
        // 0 when they do not fit.
        std::size_t (*compress)(void* state, const std::uint8_t* in, std::size_t size,
                                std::uint8_t* out, std::size_t capacity);
    };

    struct Settings {
        int level = 1;
        int strategy = 0;  // Z_DEFAULT_STRATEGY
        std::size_t pieceBytes = std::size_t{1} << 17;
        unsigned threads = 0;
        // The whole input's size if known, else 0: a smaller input takes one piece of
        // its size and no thread.
        std::uint64_t expectedBytes = 0;
        // When given, each piece is a whole stream of this coder's (level and threads as
        // above; strategy unused) rather than a part of one zlib stream.
        const PieceCoder* pieceCoder = nullptr;
    };

    // `largestAppend` is the most bytes one append() adds. Throws std::bad_alloc when
    // the buffers or zlib's state cannot be had.
    ParallelDeflate(std::size_t largestAppend, const Settings& settings);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Whether appending `size` more bytes must wait until the caller has taken the
    // oldest output: every piece is in use.
    bool mustTake(std::size_t size) const;
    // Adds bytes at the end of the input. Preconditions: size <= largestAppend, not
    // mustTake(size), finish() not called.
    void append(const std::uint8_t* data, std::size_t size);
    // append() in two steps, for a caller that writes its bytes in place rather than
    // copying them: room(size) returns where up to `size` more bytes go, and commit(n)
    // adds the first n written there. Preconditions of room() as append()'s; of commit(),
    // n <= the size room() was last asked for, and nothing else called in between but
    // oldest() and dropOldest().
    std::uint8_t* room(std::size_t size);
    void commit(std::size_t size);
    // Ends the input; what is left is deflated, the last piece ending the stream.
    void finish();

    // The next output in order: the oldest piece's compressed bytes (the first with the
    // zlib header, the last with the checksum; with a pieceCoder, a whole zlib stream), waiting for
    // them when `wait`. Empty when no piece is pending, or when !wait and it is not ready. Valid
    // until dropOldest().
    std::span<const std::uint8_t> oldest(bool wait);
    void dropOldest();

    // Whether zlib failed on a piece (out of memory); the stream is then unusable.
    bool failed() const;

  private:
    struct Piece;
    struct Shared;

    void closePiece(bool last);
    void startWorkers();
    void* newStream() const;
    void deleteStream(void* stream) const;
    static void compress(const Settings& settings, Piece& piece, void* stream);
    static void work(const Settings& settings, Shared& shared, void* stream);

    Settings settings_;
    std::vector<std::unique_ptr<Piece>> pieces_;
    std::unique_ptr<Shared> shared_;
    // The pieces in use, oldest first; filling_ is the last one, if any. Room for all of
    // them is reserved, so no push allocates.
    std::vector<Piece*> inUse_;
    std::vector<Piece*> free_;
    Piece* filling_ = nullptr;
    // The zlib streams: [0] the caller's, the others one a worker.
    std::vector<void*> streams_;
    std::vector<std::thread> workers_;
    bool workersTried_ = false;
    bool finished_ = false;
    bool failed_ = false;
    std::uint64_t piecesClosed_ = 0;
    std::uint32_t adler_ = 1;
};

}  // namespace formats
