#include "platform/pulsesoundplayer.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <pulse/simple.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tockbell {

namespace {

// Between two writes the worker looks at the stop flag; a write blocks for about this long.
constexpr int kChunkMilliseconds = 50;
// The server holds little ahead of the sink, so the final drain (which cannot be interrupted)
// stays short.
constexpr pa_usec_t kTargetLatencyUsec = 150 * 1000;
// No notification sound is longer; it also bounds what a hostile file can make us decode.
constexpr sf_count_t kMaxSecondsPerPass = 10 * 60;
// A hung server must not hold up the program's exit for longer than this.
constexpr auto kJoinTimeout = std::chrono::seconds(1);

struct Request {
    QByteArray path;
    unsigned flags = 0;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

struct PulseCloser {
    void operator()(pa_simple *stream) const { pa_simple_free(stream); }
};

// Only regular files: a FIFO would block the open or the read, a device like /dev/zero never
// ends. O_NONBLOCK keeps the open itself from waiting for a FIFO writer.
int openRegularFile(const QByteArray &path)
{
    if (path.isEmpty())
        return -1;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

struct PulseSoundPlayer::Impl {
    // Owned jointly with the worker, which may outlive the player when abandoned.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable exited;
        std::optional<Request> pending;
        bool active = false;
        bool quit = false;
        bool workerDone = false;
        std::atomic<bool> stop{false};
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread worker;

    static void run(std::shared_ptr<Shared> s);
    static void play(const Request &request, const Shared &s);
};

void PulseSoundPlayer::Impl::run(std::shared_ptr<Shared> s)
{
    pthread_setname_np(pthread_self(), "tockbell-sound");
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return s->quit || s->pending.has_value(); });
        if (s->quit)
            break;
        const Request request = std::move(*s->pending);
        s->pending.reset();
        s->active = true;
        s->stop = false;
        lock.unlock();
        play(request, *s);
        lock.lock();
        s->active = false;
    }
    s->workerDone = true;
    s->exited.notify_all();
}

void PulseSoundPlayer::Impl::play(const Request &request, const Shared &s)
{
    const auto stopped = [&] { return s.stop.load(std::memory_order_relaxed); };

    const FileDescriptor fd(openRegularFile(request.path));
    if (fd.get() < 0)
        return;
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, SndfileCloser> file(
        sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE));
    if (!file || info.channels <= 0 || info.channels > int(PA_CHANNELS_MAX) || info.samplerate <= 0)
        return;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(info.samplerate),
                              static_cast<uint8_t>(info.channels)};
    if (!pa_sample_spec_valid(&spec))
        return;

    const sf_count_t chunkFrames = std::max(1, info.samplerate * kChunkMilliseconds / 1000);
    const sf_count_t maxFramesPerPass = sf_count_t(info.samplerate) * kMaxSecondsPerPass;
    std::vector<float> buffer(static_cast<size_t>(chunkFrames * info.channels));
    const auto read = [&](sf_count_t done) {
        const sf_count_t want = std::min(chunkFrames, maxFramesPerPass - done);
        return want > 0 ? sf_readf_float(file.get(), buffer.data(), want) : 0;
    };

    // A file without a single decodable frame never reaches the server.
    sf_count_t frames = read(0);
    if (frames <= 0 || stopped())
        return;

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUsec, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    const std::unique_ptr<pa_simple, PulseCloser> stream(
        pa_simple_new(nullptr, "Tockbell", PA_STREAM_PLAYBACK, nullptr, "notification", &spec,
                      nullptr, &attr, &error));
    if (!stream)
        return;

    sf_count_t framesThisPass = frames;
    while (frames > 0) {
        if (stopped()) {
            pa_simple_flush(stream.get(), &error);
            return;
        }
        const size_t bytes = static_cast<size_t>(frames * info.channels) * sizeof(float);
        if (pa_simple_write(stream.get(), buffer.data(), bytes, &error) < 0)
            return;
        frames = read(framesThisPass);
        if (frames <= 0 && (request.flags & SND_LOOP) && sf_seek(file.get(), 0, SEEK_SET) == 0) {
            framesThisPass = 0;
            frames = read(0);
        }
        framesThisPass += std::max<sf_count_t>(frames, 0);
    }
    if (stopped())
        pa_simple_flush(stream.get(), &error);
    else
        pa_simple_drain(stream.get(), &error);
}

PulseSoundPlayer::PulseSoundPlayer() : d(std::make_unique<Impl>()) {}

PulseSoundPlayer::~PulseSoundPlayer()
{
    if (!d->worker.joinable())
        return;
    Impl::Shared &s = *d->shared;
    std::unique_lock lock(s.mutex);
    s.quit = true;
    s.stop = true;
    s.pending.reset();
    s.wake.notify_all();
    const bool done = s.exited.wait_for(lock, kJoinTimeout, [&] { return s.workerDone; });
    lock.unlock();
    // A worker stuck in a call to an unresponsive server is left behind; it owns its share of
    // the state and ends on its own once the server answers or goes away.
    if (done)
        d->worker.join();
    else
        d->worker.detach();
}

void PulseSoundPlayer::sndPlaySound(const std::optional<QString> &file, unsigned flags)
{
    Impl::Shared &s = *d->shared;
    std::lock_guard lock(s.mutex);
    const bool playing = s.active || s.pending.has_value();
    if (!file) {
        s.pending.reset();
        s.stop = true;
        return;
    }
    if (playing && (flags & SND_NOSTOP))
        return;
    s.stop = true;
    s.pending = Request{QFile::encodeName(*file), flags};
    if (!d->worker.joinable()) {
        try {
            d->worker = std::thread(&Impl::run, d->shared);
        } catch (const std::system_error &) {
            s.pending.reset();
            return;
        }
    }
    s.wake.notify_one();
}

bool PulseSoundPlayer::isPlaying() const
{
    Impl::Shared &s = *d->shared;
    std::lock_guard lock(s.mutex);
    return s.active || s.pending.has_value();
}

} // namespace tockbell
