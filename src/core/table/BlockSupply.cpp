#include "table/BlockSupply.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
// Two blocks ahead: the thread touches memory several times faster than the
// fill writes it, and each block touched for nothing adds to the peak.
constexpr std::size_t Ahead = 2;
} // namespace

void BlockSupply::FreeBlock::operator()(char* block) const { std::free(block); }

BlockSupply::~BlockSupply() { stop(); }

BlockSupply::Block BlockSupply::fresh(std::size_t size)
{
    // Uninitialised on purpose: every byte is written before it is read,
    // and touching a large block twice costs as much as filling it.
    const bool huge = size >= HugePage;
    auto* memory = static_cast<char*>(std::aligned_alloc(huge ? HugePage : alignof(std::max_align_t), size));
    if (!memory)
        throw std::bad_alloc();
    // A 2 MB page is cleared at a far lower cost than 512 small ones.
    if (huge)
        ::madvise(memory, size, MADV_HUGEPAGE);
    return Block(memory);
}

BlockSupply::Block BlockSupply::take(std::size_t n, std::size_t& size)
{
    std::unique_lock lock(mutex_);
    const std::size_t want = std::max(n, next_);
    const std::size_t unit = want >= HugePage ? HugePage : alignof(std::max_align_t);
    size = (want + unit - 1) / unit * unit;
    next_ = std::min(2 * next_, BlockSize);
    if (size == BlockSize && !ready_.empty()) {
        Block block = std::move(ready_.front());
        ready_.pop_front();
        wanted_.notify_one();
        return block;
    }
    lock.unlock();
    return fresh(size);
}

void BlockSupply::grow(Block& block, std::size_t n, std::size_t& size)
{
    size = (n + HugePage - 1) / HugePage * HugePage;
    // The C library moves the pages of a block this large with mremap.
    auto* grown = static_cast<char*>(std::realloc(block.get(), size));
    if (!grown)
        throw std::bad_alloc();
    (void)block.release();
    block.reset(grown);
}

void BlockSupply::startAhead()
{
    std::lock_guard lock(mutex_);
    next_ = BlockSize;
    if (fills_++ > 0 || thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { prepare(); });
}

void BlockSupply::stopAhead()
{
    {
        std::lock_guard lock(mutex_);
        if (fills_ > 0 && --fills_ > 0)
            return;
    }
    stop();
}

void BlockSupply::stop()
{
    std::thread ending;
    {
        std::lock_guard lock(mutex_);
        fills_ = 0;
        stopping_ = true;
        ending = std::move(thread_);
    }
    wanted_.notify_one();
    if (ending.joinable())
        ending.join();
    std::lock_guard lock(mutex_);
    ready_.clear();
}

void BlockSupply::prepare()
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::unique_lock lock(mutex_);
    for (;;) {
        wanted_.wait(lock, [this] { return stopping_ || ready_.size() < Ahead; });
        if (stopping_)
            return;
        lock.unlock();
        Block block;
        try {
            block = fresh(BlockSize);
        } catch (const std::bad_alloc&) {
            // The fill allocates for itself and meets the shortage there.
            return;
        }
        // Nobody else sees the block yet, so writing into it is safe.
        for (std::size_t at = 0; at < BlockSize; at += page)
            block.get()[at] = 0;
        lock.lock();
        ready_.push_back(std::move(block));
    }
}
