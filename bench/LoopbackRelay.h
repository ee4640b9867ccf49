// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A relay on 127.0.0.1 that passes every connection on to a target port on 127.0.0.1, holding each
// byte back for a delay in each direction and passing at most a given rate: a distant host over
// loopback. At most about a megabyte waits in each direction, as in the buffers of a real path.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accepts connections on a port of its own and joins each to a new connection to the target. Every
// pair of sockets gets two Direction objects, one each way, and each of these has a reading and a
// writing thread that share a queue. The reader stamps pieces with the time they fall due, and the
// writer sends them in order at the given rate. Listen must succeed before Port and HostName are
// of use, and the destructor ends all threads before it closes the sockets.
class LoopbackRelay {
public:
    using Clock = std::chrono::steady_clock;

    LoopbackRelay(unsigned short target, std::chrono::milliseconds delay, double bitsPerSecond)
        : Target_(target)
        , Delay_(delay)
        , BytesPerSecond_(bitsPerSecond / 8) {}

    // The order matters. Shutting the listener down wakes accept4, and joining the acceptor first
    // means that nothing adds to the unlocked vectors while they are walked here. Sockets are
    // closed only after the threads have ended, so that no thread can use a descriptor number that
    // has been given out again.
    ~LoopbackRelay() {
        Ending_ = true;
        if (Listener_ >= 0)
            ::shutdown(Listener_, SHUT_RDWR);
        if (Acceptor_.joinable())
            Acceptor_.join();
        for (auto& direction : Directions_)
            direction->Stop();
        for (std::thread& thread : Threads_)
            thread.join();
        for (const int socket : Sockets_)
            ::close(socket);
        if (Listener_ >= 0)
            ::close(Listener_);
    }
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    bool Listen() {
        Listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the system choose a free port; getsockname then reads back which one it was.
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (Listener_ < 0 || ::bind(Listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(Listener_, 16) != 0 ||
            ::getsockname(Listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        Port_ = ntohs(address.sin_port);
        Acceptor_ = std::thread([this] { Accept(); });
        return true;
    }
    unsigned short Port() const { return Port_; }
    std::string HostName() const { return "127.0.0.1:" + std::to_string(Port_); }

private:
    static constexpr size_t Piece = 16 * 1024;
    static constexpr size_t MaxWaiting = 1024 * 1024;

    // Bytes one way: read as they come, written when their delay is over, no faster than the rate.
    class Direction {
    public:
        Direction(int from, int to, std::chrono::milliseconds delay, double bytesPerSecond)
            : From_(from)
            , To_(to)
            , Delay_(delay)
            , BytesPerSecond_(bytesPerSecond) {}
        void Read() {
            std::vector<char> buffer(Piece);
            for (;;) {
                const ssize_t got = ::recv(From_, buffer.data(), buffer.size(), 0);
                std::unique_lock lock(Mutex_);
                // The piece in hand is not counted yet, so the queue can pass MaxWaiting by less
                // than one Piece. While this waits nothing is received, the socket's buffer fills
                // and the sender is slowed down.
                Room_.wait(lock, [this] { return Stopped_ || Waiting_ < MaxWaiting; });
                if (Stopped_)
                    return;
                // The end of the stream, or an error, is queued as an empty entry, so it stays
                // behind the data read before it.
                Queue_.push_back(
                    {Clock::now() + Delay_, got > 0 ? std::string(buffer.data(), got) : std::string()});
                Waiting_ += got > 0 ? static_cast<size_t>(got) : 0;
                Ready_.notify_one();
                if (got <= 0)
                    return;
            }
        }
        void Write() {
            // The moment at which the simulated line has finished with the previous piece.
            Clock::time_point free = Clock::now();
            for (;;) {
                Entry entry;
                {
                    std::unique_lock lock(Mutex_);
                    Ready_.wait(lock, [this] { return Stopped_ || !Queue_.empty(); });
                    if (Stopped_)
                        return;
                    entry = std::move(Queue_.front());
                    Queue_.pop_front();
                    Waiting_ -= entry.bytes.size();
                    Room_.notify_one();
                }
                // Only the sending side is closed, so the opposite direction can still deliver its
                // answer.
                if (entry.bytes.empty()) {
                    ::shutdown(To_, SHUT_WR);
                    return;
                }
                // A piece leaves when it is due and the line is free. At 100 Mbit/s, or 12.5
                // million bytes a second, 16,384 bytes occupy the line for about 1.3 ms: of two
                // such pieces due at 20 ms, the second starts at about 21.3 ms. The delay itself
                // does not add up from piece to piece.
                const Clock::time_point start = std::max({Clock::now(), entry.due, free});
                std::this_thread::sleep_until(start);
                free = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(entry.bytes.size() / BytesPerSecond_));
                size_t sent = 0;
                while (sent < entry.bytes.size()) {
                    // send may take only part of a piece, hence the loop. MSG_NOSIGNAL turns a
                    // closed peer into an error result instead of a SIGPIPE that would end the
                    // process.
                    const ssize_t done =
                        ::send(To_, entry.bytes.data() + sent, entry.bytes.size() - sent, MSG_NOSIGNAL);
                    // The receiver is gone, so the source is shut down too, which ends a recv
                    // waiting on it.
                    if (done <= 0) {
                        ::shutdown(From_, SHUT_RDWR);
                        return;
                    }
                    sent += static_cast<size_t>(done);
                }
            }
        }
        // The flag is set under the mutex so that a thread about to wait cannot miss it. The
        // shutdown ends a blocked recv; a send blocked on To_ is released by the opposite
        // direction's Stop, for which that socket is From_.
        void Stop() {
            const std::lock_guard lock(Mutex_);
            Stopped_ = true;
            ::shutdown(From_, SHUT_RDWR);
            Ready_.notify_all();
            Room_.notify_all();
        }

    private:
        struct Entry {
            Clock::time_point due;
            std::string bytes; // empty: the end
        };
        int From_;
        int To_;
        std::chrono::milliseconds Delay_;
        double BytesPerSecond_;
        std::mutex Mutex_;
        std::condition_variable Ready_;
        std::condition_variable Room_;
        std::deque<Entry> Queue_;
        // Bytes in Queue_, guarded by Mutex_; a piece the writer has taken out no longer counts.
        size_t Waiting_ = 0;
        bool Stopped_ = false;
    };

    static sockaddr_in Loopback(unsigned short port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    void Accept() {
        while (!Ending_) {
            const int client = ::accept4(Listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // The destructor's shutdown of the listener ends the loop here.
            if (client < 0)
                return;
            const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address = Loopback(Target_);
            // An unreachable target costs only this client its connection; the relay goes on
            // accepting.
            if (upstream < 0 ||
                ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                if (upstream >= 0)
                    ::close(upstream);
                continue;
            }
            // Without this, small writes could be held back to be joined with later ones, adding a
            // delay beyond the one asked for.
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Sockets_.push_back(client);
            Sockets_.push_back(upstream);
            for (auto [from, to] : {std::pair(client, upstream), std::pair(upstream, client)}) {
                auto direction = std::make_unique<Direction>(from, to, Delay_, BytesPerSecond_);
                // The threads keep the object's own address, which stays valid when Directions_
                // grows and moves its pointers.
                Direction* way = direction.get();
                Directions_.push_back(std::move(direction));
                Threads_.emplace_back([way] { way->Read(); });
                Threads_.emplace_back([way] { way->Write(); });
            }
        }
    }

    unsigned short Target_;
    std::chrono::milliseconds Delay_;
    double BytesPerSecond_;
    int Listener_ = -1;
    unsigned short Port_ = 0;
    // Atomic because the destructor sets it while the acceptor thread reads it.
    std::atomic<bool> Ending_{false};
    std::thread Acceptor_;
    std::vector<std::unique_ptr<Direction>> Directions_;
    std::vector<std::thread> Threads_;
    // Both ends of every joined connection, kept open until the destructor closes them.
    std::vector<int> Sockets_;
};
