#include "formats/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace formats {

namespace {

// A buffer left uninitialised, as every byte of a piece is written before it is read:
// zeroing the pieces' mebibytes took a PDF's run a few milliseconds.
class Buffer {
  public:
    void allocate(std::size_t size) {
        bytes_.reset(new std::uint8_t[size]);
        size_ = size;
    }
    std::uint8_t* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace

struct ParallelDeflate::Piece {
    Buffer input;
    std::size_t inputSize = 0;
    Buffer output;
    std::size_t outputSize = 0;
    std::uint32_t adler = 1;
    bool first = false;
    bool last = false;
    // Set by whoever compressed the piece, under Shared::mutex when a worker did.
    bool done = false;
    bool failed = false;
    // Whether oldest() has joined its checksum into the whole's.
    bool counted = false;
};

struct ParallelDeflate::Shared {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::vector<Piece*> queue;
    bool stop = false;
};

namespace {

// The zlib header of a stream deflated with a 32 KiB window at a fast level: CMF 0x78,
// FLG 0x01 (FLEVEL 0, no dictionary, FCHECK making 0x7801 a multiple of 31).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};

z_stream* newZlibStream(int level, int strategy) {
    auto* stream = new (std::nothrow) z_stream{};
    if (stream == nullptr)
        return nullptr;
    // Raw deflate: the header and checksum are the whole stream's, written here.
    if (deflateInit2(stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
        delete stream;
        return nullptr;
    }
    return stream;
}

}  // namespace

void* ParallelDeflate::newStream() const {
    if (settings_.pieceCoder != nullptr)
        return settings_.pieceCoder->newState(settings_.level);
    return newZlibStream(settings_.level, settings_.strategy);
}

void ParallelDeflate::deleteStream(void* stream) const {
    if (settings_.pieceCoder != nullptr) {
        settings_.pieceCoder->deleteState(stream);
        return;
    }
    auto* z = static_cast<z_stream*>(stream);
    deflateEnd(z);
    delete z;
}

ParallelDeflate::ParallelDeflate(std::size_t largestAppend, const Settings& settings)
    : settings_(settings), shared_(std::make_unique<Shared>()) {
    std::size_t capacity = settings.pieceBytes;
    if (settings.expectedBytes != 0 && settings.expectedBytes <= settings.pieceBytes) {
        capacity = static_cast<std::size_t>(settings.expectedBytes);
        settings_.threads = 0;
    }
    capacity = std::max(capacity, largestAppend);
    // Room for the header, the trailer and a full flush besides zlib's bound.
    std::size_t outputCapacity = compressBound(static_cast<uLong>(capacity)) + 64;
    if (settings.pieceCoder != nullptr)
        outputCapacity = std::max(outputCapacity, settings.pieceCoder->bound(capacity));
    const std::size_t count = settings_.threads + 2;
    for (std::size_t i = 0; i < count; ++i) {
        auto piece = std::make_unique<Piece>();
        piece->input.allocate(capacity);
        piece->output.allocate(outputCapacity);
        pieces_.push_back(std::move(piece));
    }
    for (const auto& piece : pieces_)
        free_.push_back(piece.get());
    inUse_.reserve(count);
    shared_->queue.reserve(count);
    streams_.reserve(settings_.threads + 1);
    workers_.reserve(settings_.threads);
    void* stream = newStream();
    if (stream == nullptr)
        throw std::bad_alloc();
    streams_.push_back(stream);
}

ParallelDeflate::~ParallelDeflate() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->work.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    for (void* stream : streams_)
        deleteStream(stream);
}

bool ParallelDeflate::mustTake(std::size_t size) const {
    if (filling_ != nullptr && filling_->inputSize + size <= filling_->input.size())
        return false;
    return free_.empty();
}

void ParallelDeflate::append(const std::uint8_t* data, std::size_t size) {
    std::memcpy(room(size), data, size);
    commit(size);
}

std::uint8_t* ParallelDeflate::room(std::size_t size) {
    if (filling_ != nullptr && filling_->inputSize + size > filling_->input.size())
        closePiece(false);
    if (filling_ == nullptr) {
        filling_ = free_.back();
        free_.pop_back();
        filling_->inputSize = 0;
        inUse_.push_back(filling_);
    }
    return filling_->input.data() + filling_->inputSize;
}

void ParallelDeflate::commit(std::size_t size) {
    filling_->inputSize += size;
}

void ParallelDeflate::finish() {
    if (finished_)
        return;
    finished_ = true;
    if (filling_ == nullptr) {
        // Nothing since the last piece closed: an empty piece ends the stream.
        filling_ = free_.back();
        free_.pop_back();
        filling_->inputSize = 0;
        inUse_.push_back(filling_);
    }
    closePiece(true);
}

void ParallelDeflate::closePiece(bool last) {
    Piece* piece = filling_;
    filling_ = nullptr;
    piece->first = piecesClosed_++ == 0;
    piece->last = last;
    piece->done = false;
    piece->failed = false;
    piece->counted = false;
    if (!workersTried_ && !last)
        startWorkers();
    if (workers_.empty()) {
        compress(settings_, *piece, streams_[0]);
        piece->done = true;
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(piece);
    }
    shared_->work.notify_one();
}

void ParallelDeflate::startWorkers() {
    workersTried_ = true;
    for (unsigned i = 0; i < settings_.threads; ++i) {
        // Made on this thread, so that zlib's memory comes from its arena.
        void* stream = newStream();
        if (stream == nullptr)
            break;
        streams_.push_back(stream);
        try {
            workers_.emplace_back(work, std::cref(settings_), std::ref(*shared_), stream);
        } catch (...) {
            // No thread to be had (address space, process limits): fewer, or none.
            break;
        }
    }
}

void ParallelDeflate::compress(const Settings& settings, Piece& piece, void* stream) {
    if (settings.pieceCoder != nullptr) {
        piece.outputSize = settings.pieceCoder->compress(
            stream, piece.input.data(), piece.inputSize, piece.output.data(), piece.output.size());
        piece.failed = piece.outputSize == 0;
        return;
    }
    auto* z = static_cast<z_stream*>(stream);
    piece.adler = static_cast<std::uint32_t>(
        adler32(1, piece.input.data(), static_cast<uInt>(piece.inputSize)));
    std::size_t header = 0;
    if (piece.first) {
        std::memcpy(piece.output.data(), kZlibHeader, sizeof kZlibHeader);
        header = sizeof kZlibHeader;
    }
    if (deflateReset(z) != Z_OK) {
        piece.failed = true;
        return;
    }
    z->next_in = piece.input.data();
    z->avail_in = static_cast<uInt>(piece.inputSize);
    z->next_out = piece.output.data() + header;
    // The trailer's 4 bytes stay free.
    z->avail_out = static_cast<uInt>(piece.output.size() - header - 4);
    const int result = deflate(z, piece.last ? Z_FINISH : Z_FULL_FLUSH);
    // A full flush is complete only when it left output room to spare.
    const bool complete = piece.last ? result == Z_STREAM_END
                                     : result == Z_OK && z->avail_in == 0 && z->avail_out > 0;
    piece.failed = !complete;
    piece.outputSize = piece.output.size() - 4 - z->avail_out;
}

void ParallelDeflate::work(const Settings& settings, Shared& shared, void* stream) {
    std::unique_lock lock(shared.mutex);
    while (true) {
        shared.work.wait(lock, [&] { return shared.stop || !shared.queue.empty(); });
        if (shared.stop)
            return;
        Piece* piece = shared.queue.front();
        shared.queue.erase(shared.queue.begin());
        lock.unlock();
        compress(settings, *piece, stream);
        lock.lock();
        piece->done = true;
        shared.done.notify_all();
    }
}

std::span<const std::uint8_t> ParallelDeflate::oldest(bool wait) {
    if (inUse_.empty() || inUse_.front() == filling_ || failed_)
        return {};
    Piece& piece = *inUse_.front();
    if (!workers_.empty()) {
        std::unique_lock lock(shared_->mutex);
        if (!piece.done && !wait)
            return {};
        shared_->done.wait(lock, [&] { return piece.done; });
    }
    if (piece.failed) {
        failed_ = true;
        return {};
    }
    if (!piece.counted && settings_.pieceCoder == nullptr) {
        piece.counted = true;
        adler_ = piece.first ? piece.adler
                             : static_cast<std::uint32_t>(adler32_combine(
                                   adler_, piece.adler, static_cast<z_off_t>(piece.inputSize)));
        if (piece.last) {
            std::uint8_t* trailer = piece.output.data() + piece.outputSize;
            trailer[0] = static_cast<std::uint8_t>(adler_ >> 24);
            trailer[1] = static_cast<std::uint8_t>(adler_ >> 16);
            trailer[2] = static_cast<std::uint8_t>(adler_ >> 8);
            trailer[3] = static_cast<std::uint8_t>(adler_);
            piece.outputSize += 4;
        }
    }
    return {piece.output.data(), piece.outputSize};
}

void ParallelDeflate::dropOldest() {
    if (inUse_.empty() || inUse_.front() == filling_)
        return;
    free_.push_back(inUse_.front());
    inUse_.erase(inUse_.begin());
}

bool ParallelDeflate::failed() const {
    return failed_;
}

}  // namespace formats
