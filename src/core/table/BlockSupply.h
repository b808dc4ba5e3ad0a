#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Fresh memory blocks for an arena. The first is small and each next one
// twice as large, up to BlockSize, so that a small table costs little; from
// 2 MB on they are aligned to huge pages.
//
// The first write to fresh memory is what filling a large arena spends most
// of its time on: the system clears every page as it is first touched. While
// a large fill is under way, a thread of its own touches the next blocks
// before they are asked for, so that the clearing runs beside the fill
// rather than in it. It stays only two blocks ahead, so that what it
// touched and the fill did not need stays small.
//
// Two stores filled at once on two threads may share one supply: take()
// serves both, and one thread prepares blocks for whichever asks first.
class BlockSupply {
public:
    // Blocks grow to this size; a larger one is made only for a larger need.
    static constexpr std::size_t BlockSize = std::size_t{4} << 20;

    struct FreeBlock {
        void operator()(char* block) const;
    };
    using Block = std::unique_ptr<char, FreeBlock>;

    BlockSupply() = default;
    ~BlockSupply();
    BlockSupply(const BlockSupply&) = delete;
    BlockSupply& operator=(const BlockSupply&) = delete;

    // A block of at least `n` bytes; `size` is set to its size. Throws
    // std::bad_alloc when there is no memory. Safe from several threads.
    Block take(std::size_t n, std::size_t& size);
    // Makes the block at least `n` bytes, keeping its bytes; `size` is set to
    // its new size. A large block's pages are moved, not copied. Throws
    // std::bad_alloc when there is no memory, the block unchanged.
    static void grow(Block& block, std::size_t n, std::size_t& size);

    // Starts touching blocks ahead of take(), and makes every block from now
    // on BlockSize at least; until stopAhead(). Each fill calls both, and
    // the thread runs while any fill does.
    void startAhead();
    // Once the last fill ends, stops the thread and frees the blocks it
    // touched that were not taken.
    void stopAhead();

private:
    static Block fresh(std::size_t size);
    void prepare();
    void stop();

    std::size_t next_ = std::size_t{64} << 10; // the size of the next block
    std::mutex mutex_;
    std::condition_variable wanted_;
    std::deque<Block> ready_;
    bool stopping_ = false;
    int fills_ = 0; // between startAhead() and stopAhead()
    std::thread thread_;
};
