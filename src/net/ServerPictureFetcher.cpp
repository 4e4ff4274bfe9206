/*
 * Serves picture requests by address from a least-recently-used memory cache, or else queues one
 * shared Transfer per address, which a pool of worker threads fetches, each worker with its own
 * long-lived HTTP client. Fetch, Cancel, Run, RunQueueClock and Stop all share one mutex that
 * guards the queue, the pending map by address, the ticket map and the cache. Every callback is
 * called with that mutex released. A Transfer collects the waiters of every request for its
 * address. Whoever ends it (a worker, the queue clock, or Cancel dropping its last waiter) removes
 * it from pending_ only if the map still points at that very transfer, since a stopped transfer
 * may already have been replaced by a new one for the same address. Threads start with the first
 * queued fetches and are joined only in Stop.
 */
#include "net/ServerPictureFetcher.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "net/HttpRequestFactory.h"
#include "platform/WorkerThread.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Net {

using Velquin::Log;
using Velquin::MaskSecrets;

using Clock = std::chrono::steady_clock;

// One fetch of one address, shared by the queue, pending_, the tickets of its waiters and the
// worker running it. Each waiter pairs a ticket with its callback, so Cancel can drop a single
// request by ticket. Its own stop signal lets Cancel or Stop end just this transfer, and also
// marks it as dead for Fetch.
struct ServerPictureFetcher::Transfer {
    std::string address;
    Clock::time_point queuedAt;
    std::vector<std::pair<uint64_t, Done>> waiters;
    std::shared_ptr<Platform::StopSignal> stop = std::make_shared<Platform::StopSignal>();
};

ServerPictureFetcher::ServerPictureFetcher(Options options) : options_(std::move(options)) {
    // At least one worker thread, so a queued fetch can always be taken; a value of 0 or below
    // becomes 1.
    options_.threads = std::max(options_.threads, 1);
    // Every fetch has a limit, for its wait as for its transfer.
    options_.totalLimitMs = std::max(options_.totalLimitMs, 1);
}

ServerPictureFetcher::~ServerPictureFetcher() {
    Stop();
}

// Answers at once, returning ticket 0, when stopping, on a cache hit, or when the queue is full.
// Otherwise it joins the live transfer for the address, or queues a new one, and returns a fresh
// nonzero ticket.
uint64_t ServerPictureFetcher::Fetch(const std::string& address, Done done) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        done(Picture{});
        return 0;
    }
    if (auto hit = index_.find(address); hit != index_.end()) {
        // Moving a hit to the front is what makes eviction least-recently-used; splice moves the
        // node itself, so the iterator kept in index_ stays valid.
        cache_.splice(cache_.begin(), cache_, hit->second);
        // Copying the Picture while locked copies only the shared_ptr to its body, and done runs
        // after the unlock.
        const Picture picture = hit->second->second;
        lock.unlock();
        done(picture);
        return 0;
    }
    auto found = pending_.find(address);
    // A fetch stopped for want of requests ends as a failure: a new request starts anew.
    if (found == pending_.end() || found->second->stop->Requested()) {
        // Too many wait already: this one is answered at once, as not found.
        if (queue_.size() >= options_.maxQueued) {
            lock.unlock();
            done(Picture{});
            return 0;
        }
        auto transfer = std::make_shared<Transfer>();
        transfer->address = address;
        transfer->queuedAt = Clock::now();
        queue_.push_back(transfer);
        pending_[address] = transfer;
        // Workers start one per new transfer until the configured count is reached; e.g. with
        // threads = 4, each of the first four queued fetches starts one and later fetches reuse
        // them.
        if (threads_.size() < static_cast<size_t>(options_.threads))
            threads_.emplace_back([this] { Run(); });
        if (!clock_.joinable()) clock_ = std::thread([this] { RunQueueClock(); });
        wake_.notify_one();
        // The clock needs waking only when the queue goes from empty to one entry; otherwise it is
        // already waiting for an earlier front, which is due sooner.
        if (queue_.size() == 1) clockWake_.notify_one();
    }
    // This now holds either the live transfer found above or the one just queued; a stopped
    // transfer that was found has been replaced above.
    const std::shared_ptr<Transfer>& transfer = pending_[address];
    // Pre-increment keeps 0 free as the answer-at-once ticket.
    const uint64_t ticket = ++nextTicket_;
    transfer->waiters.emplace_back(ticket, std::move(done));
    tickets_[ticket] = transfer;
    return ticket;
}

void ServerPictureFetcher::Cancel(uint64_t ticket) {
    std::lock_guard lock(mutex_);
    auto it = tickets_.find(ticket);
    // An unknown ticket (already answered, already cancelled, or 0) is ignored.
    if (it == tickets_.end()) return;
    const std::shared_ptr<Transfer> transfer = it->second;
    tickets_.erase(it);
    std::erase_if(transfer->waiters, [ticket](const auto& w) { return w.first == ticket; });
    if (!transfer->waiters.empty()) return;
    // Nobody waits for it: a queued fetch goes, one under way ends now.
    transfer->stop->Request();
    // When a worker has already taken the transfer this removal finds nothing; the stop signal
    // ends its Get, and after that it finds no waiters to call.
    queue_.remove(transfer);
    // The address may already map to a newer transfer started after this one was stopped; that
    // newer one is left alone.
    if (auto p = pending_.find(transfer->address); p != pending_.end() && p->second == transfer)
        pending_.erase(p);
}

// Stopped transfers keep their waiters, but none of them is called: the queue clock and the
// workers return as soon as they see stopping_, before handing out any waiters.
void ServerPictureFetcher::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& [address, transfer] : pending_) transfer->stop->Request();
        queue_.clear();
        pending_.clear();
        tickets_.clear();
    }
    wake_.notify_all();
    clockWake_.notify_all();
    for (std::thread& thread : threads_) {
        // Skips the calling thread, so a Stop made on a worker or on the clock thread does not try
        // to join itself.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }
    if (clock_.joinable() && clock_.get_id() != std::this_thread::get_id()) clock_.join();
}

// Because queuedAt only grows along the queue, only the front needs watching; e.g. with
// totalLimitMs 30000, a fetch queued at t=0 fails at t=30 s if no worker has popped it by then.
void ServerPictureFetcher::RunQueueClock() {
    const auto limit = std::chrono::milliseconds(options_.totalLimitMs);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            clockWake_.wait(lock);
            continue;
        }
        // The queue is in order of arrival: its first fetch is the one due first.
        const Clock::time_point due = queue_.front()->queuedAt + limit;
        if (Clock::now() < due) {
            // An early or spurious wake-up just goes round the loop, which reads the front again;
            // a front that a worker popped meanwhile is simply gone.
            clockWake_.wait_until(lock, due);
            continue;
        }
        const std::shared_ptr<Transfer> transfer = queue_.front();
        queue_.pop_front();
        transfer->stop->Request();
        if (auto p = pending_.find(transfer->address); p != pending_.end() && p->second == transfer)
            pending_.erase(p);
        // The waiters are taken out and their tickets dropped while locked, so a racing Cancel
        // finds nothing; they are then answered as failures.
        std::vector<std::pair<uint64_t, Done>> waiters = std::move(transfer->waiters);
        for (const auto& waiter : waiters) tickets_.erase(waiter.first);
        Log().Debug("ServerPictureFetcher",
                    MaskSecrets(transfer->address) + ": no thread free within the limit");
        // The lock is released around the callbacks, so they may call Fetch or Cancel without
        // blocking on the non-recursive mutex.
        lock.unlock();
        for (const auto& waiter : waiters) waiter.second(Picture{});
        lock.lock();
    }
}

bool ServerPictureFetcher::IsCached(const std::string& address) const {
    std::lock_guard lock(mutex_);
    return index_.count(address) != 0;
}

void ServerPictureFetcher::ClearCache() {
    std::lock_guard lock(mutex_);
    cache_.clear();
    index_.clear();
    cachedBytes_ = 0;
}

size_t ServerPictureFetcher::CachedBytes() const {
    std::lock_guard lock(mutex_);
    return cachedBytes_;
}

// Called with mutex_ held. A picture larger than the whole cache is never kept, and an address
// already kept is left as it is. Eviction drops entries from the back until the total fits; e.g.
// with cacheBytes 32 MiB holding 31 MiB, a 2 MiB picture pushes out back entries until at most 32
// MiB remain. The new front entry itself never goes, since it alone fits.
void ServerPictureFetcher::Keep(const std::string& address, const Picture& picture) {
    const size_t size = picture.body->size();
    if (size > options_.cacheBytes || index_.contains(address)) return;
    cache_.emplace_front(address, picture);
    index_[address] = cache_.begin();
    cachedBytes_ += size;
    while (cachedBytes_ > options_.cacheBytes) {
        cachedBytes_ -= cache_.back().second.body->size();
        index_.erase(cache_.back().first);
        cache_.pop_back();
    }
}

void ServerPictureFetcher::Run() {
    // One client per thread, kept for every fetch: its connections stay open between them.
    const std::unique_ptr<CurlHttpRequest> client = HttpRequestFactory::CreateIndyHttpRequest();
    client->SetReuseConnections(true);
    client->SetPlainClient(true);
    client->SetMaxBodyBytes(options_.maxBodyBytes);
    // A plain request waits the interval less one second for data.
    client->SetTimerInterval(options_.readTimeoutMs + 1000);
    client->SetTransferLimit(options_.totalLimitMs);
    client->SetRedirectLimit(std::max(options_.maxRedirects, 0));
    for (;;) {
        std::shared_ptr<Transfer> transfer;
        {
            std::unique_lock lock(mutex_);
            // Workers block here until a transfer is queued or Stop is called.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            transfer = queue_.front();
            queue_.pop_front();
        }
        // The stop signal is set per transfer, so Cancel or Stop can end this Get without touching
        // the client's later fetches.
        client->SetStopSignal(transfer->stop);
        // The proxy is read for each fetch, so a change of settings applies from the next picture
        // on.
        const ProxySettings proxy = options_.proxy ? options_.proxy() : CurrentProxySettings();
        client->SetProxy(proxy.server, proxy.port, proxy.user, proxy.password);
        std::string body;
        Picture picture;
        if (client->Get(transfer->address, body)) {
            // A successful body counts only when pictureType names a type; with no pictureType
            // set, every fetch ends as a failure.
            picture.type = options_.pictureType ? options_.pictureType(body) : std::string();
            if (!picture.type.empty())
                picture.body = std::make_shared<const std::string>(std::move(body));
        } else if (!transfer->stop->Requested()) {
            Log().Debug("ServerPictureFetcher",
                        MaskSecrets(transfer->address) + ": " + DescribeFailureOf(*client));
        }
        std::vector<std::pair<uint64_t, Done>> waiters;
        {
            std::lock_guard lock(mutex_);
            // After Stop, the waiters are dropped unanswered and the thread ends.
            if (stopping_) return;
            if (auto p = pending_.find(transfer->address);
                p != pending_.end() && p->second == transfer)
                pending_.erase(p);
            waiters = std::move(transfer->waiters);
            for (const auto& waiter : waiters) tickets_.erase(waiter.first);
            // Failures are not cached, so the next request for the address fetches it again.
            if (picture.Ok()) Keep(transfer->address, picture);
        }
        for (const auto& waiter : waiters) waiter.second(picture);
    }
}

}  // namespace Kestrum::Net
