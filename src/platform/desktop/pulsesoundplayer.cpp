#include "platform/desktop/pulsesoundplayer.h"

#include "platform/desktop/posixfile.h"
#include "platform/desktop/soundlibraries.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace tockbell {

namespace {

// The server holds this much ahead of the sink (its own default, and what paplay asks for):
// the client is asked for more a few times a second, not every few milliseconds. A stop request
// still ends the sound at once, since the stream is dropped with what it holds.
constexpr pa_usec_t kTargetLatencyUsec = 2 * 1000 * 1000;
// Decoded in pieces of this length, between which the worker looks at the stop flag.
constexpr int kChunkMilliseconds = 250;
// No notification sound is longer; it also bounds what a hostile file can make us decode.
constexpr sf_count_t kMaxSecondsPerPass = 10 * 60;
// A hung server must not hold up the program's exit for longer than this.
constexpr auto kJoinTimeout = std::chrono::seconds(1);

struct Request {
    QByteArray path;
    unsigned flags = 0;
};

// Whether the file's samples have no more than 16 bits. They go to the server in the file's own
// precision, as paplay sends them: 16-bit when that is all there is, else 32-bit float. A server
// that mixes in 16 bits (PulseAudio's default) takes 16-bit blocks as they are and asks for more
// once per buffer, where it converts other blocks one by one and asks once per block; each
// request wakes the worker.
bool hasSixteenBitsAtMost(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
        return true;
    default:
        return false;
    }
}

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

// Only regular files with something in them: a FIFO would block the open or the read, a
// device like /dev/zero never ends. libsndfile then reads it as an ordinary blocking file.
UniqueFd openSoundFile(const QByteArray &path)
{
    if (path.isEmpty())
        return UniqueFd();
    struct stat st {};
    UniqueFd fd = openRegularFile(path, O_RDONLY, 0, &st);
    if (!fd || st.st_size <= 0)
        return UniqueFd();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

pa_channel_position_t positionOf(int sndfilePosition, unsigned &nextAux)
{
    switch (sndfilePosition) {
    case SF_CHANNEL_MAP_MONO:
        return PA_CHANNEL_POSITION_MONO;
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
        return PA_CHANNEL_POSITION_FRONT_LEFT;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
        return PA_CHANNEL_POSITION_FRONT_RIGHT;
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
        return PA_CHANNEL_POSITION_FRONT_CENTER;
    case SF_CHANNEL_MAP_REAR_CENTER:
        return PA_CHANNEL_POSITION_REAR_CENTER;
    case SF_CHANNEL_MAP_REAR_LEFT:
        return PA_CHANNEL_POSITION_REAR_LEFT;
    case SF_CHANNEL_MAP_REAR_RIGHT:
        return PA_CHANNEL_POSITION_REAR_RIGHT;
    case SF_CHANNEL_MAP_LFE:
        return PA_CHANNEL_POSITION_LFE;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
        return PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
        return PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER;
    case SF_CHANNEL_MAP_SIDE_LEFT:
        return PA_CHANNEL_POSITION_SIDE_LEFT;
    case SF_CHANNEL_MAP_SIDE_RIGHT:
        return PA_CHANNEL_POSITION_SIDE_RIGHT;
    case SF_CHANNEL_MAP_TOP_CENTER:
        return PA_CHANNEL_POSITION_TOP_CENTER;
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
        return PA_CHANNEL_POSITION_TOP_FRONT_LEFT;
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
        return PA_CHANNEL_POSITION_TOP_FRONT_RIGHT;
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
        return PA_CHANNEL_POSITION_TOP_FRONT_CENTER;
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        return PA_CHANNEL_POSITION_TOP_REAR_LEFT;
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        return PA_CHANNEL_POSITION_TOP_REAR_RIGHT;
    case SF_CHANNEL_MAP_TOP_REAR_CENTER:
        return PA_CHANNEL_POSITION_TOP_REAR_CENTER;
    default: // ambisonic components, and positions without a name
        return pa_channel_position_t(PA_CHANNEL_POSITION_AUX0 + nextAux++);
    }
}

// The speakers of a WAV's channel mask, in the order of its bits: the order of the channels of a
// file whose mask names the first of them.
constexpr pa_channel_position_t kWaveOrder[] = {
    PA_CHANNEL_POSITION_FRONT_LEFT,
    PA_CHANNEL_POSITION_FRONT_RIGHT,
    PA_CHANNEL_POSITION_FRONT_CENTER,
    PA_CHANNEL_POSITION_LFE,
    PA_CHANNEL_POSITION_REAR_LEFT,
    PA_CHANNEL_POSITION_REAR_RIGHT,
    PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
    PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
    PA_CHANNEL_POSITION_REAR_CENTER,
    PA_CHANNEL_POSITION_SIDE_LEFT,
    PA_CHANNEL_POSITION_SIDE_RIGHT,
    PA_CHANNEL_POSITION_TOP_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_LEFT,
    PA_CHANNEL_POSITION_TOP_FRONT_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_RIGHT,
    PA_CHANNEL_POSITION_TOP_REAR_LEFT,
    PA_CHANNEL_POSITION_TOP_REAR_CENTER,
    PA_CHANNEL_POSITION_TOP_REAR_RIGHT,
};

// Where each channel goes: the positions the file names (a WAV's channel mask), else the order of
// a WAV (of an AIFF file for those) for that many channels, with any beyond it as auxiliary
// channels. The server's own default knows no order for 7 or more channels and refuses the
// stream.
pa_channel_map channelMapOf(SNDFILE *file, const SF_INFO &info)
{
    pa_channel_map map;
    pa_channel_map_init(&map);
    const auto channels = static_cast<size_t>(info.channels);
    std::vector<int> named(channels);
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, named.data(),
                   static_cast<int>(channels * sizeof(int))) == SF_TRUE) {
        unsigned nextAux = 0;
        map.channels = static_cast<uint8_t>(channels);
        for (size_t i = 0; i < channels; ++i)
            map.map[i] = positionOf(named[i], nextAux);
        if (pa_channel_map_valid(&map))
            return map;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF) {
        pa_channel_map_init_extend(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_AIFF);
        return map;
    }
    if (channels == 1)
        return *pa_channel_map_init_mono(&map);
    map.channels = static_cast<uint8_t>(channels);
    for (size_t i = 0; i < channels; ++i)
        map.map[i] =
            i < std::size(kWaveOrder)
                ? kWaveOrder[i]
                : pa_channel_position_t(PA_CHANNEL_POSITION_AUX0 + (i - std::size(kWaveOrder)));
    return map;
}

// One connection to the server on the worker's own main loop: it wakes only for the server's
// messages and for pa_mainloop_wakeup from a stop request.
class Connection {
public:
    explicit Connection(pa_mainloop *loop) : loop_(loop)
    {
        context_ = pa_context_new(pa_mainloop_get_api(loop), "Tockbell");
    }
    ~Connection()
    {
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs the loop until done() holds; false on a stop request or a broken connection.
    template <typename Done, typename Stopped> bool runUntil(Done done, Stopped stopped)
    {
        for (;;) {
            if (stopped() || broken())
                return false;
            if (done())
                return true;
            if (pa_mainloop_iterate(loop_, 1, nullptr) < 0)
                return false;
        }
    }

    template <typename Stopped>
    bool connect(const pa_sample_spec &spec, const pa_channel_map &map, Stopped stopped)
    {
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return false;
        if (!runUntil([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, stopped))
            return false;
        stream_ = pa_stream_new(context_, "notification", &spec, &map);
        if (!stream_)
            return false;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUsec, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0)
            return false;
        return runUntil([&] { return pa_stream_get_state(stream_) == PA_STREAM_READY; }, stopped);
    }

    pa_stream *stream() const { return stream_; }

    template <typename Stopped> bool drain(Stopped stopped)
    {
        pa_operation *op = pa_stream_drain(stream_, nullptr, nullptr);
        if (!op)
            return false;
        const bool done =
            runUntil([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, stopped);
        pa_operation_unref(op);
        return done;
    }

private:
    bool broken() const
    {
        const pa_context_state_t c = pa_context_get_state(context_);
        if (c == PA_CONTEXT_FAILED || c == PA_CONTEXT_TERMINATED)
            return true;
        if (!stream_)
            return false;
        const pa_stream_state_t st = pa_stream_get_state(stream_);
        return st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED;
    }

    pa_mainloop *loop_;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
};

} // namespace

struct PulseSoundPlayer::Impl {
    // Owned jointly with the worker, which may outlive the player when abandoned.
    struct Shared {
        std::mutex mutex;
        std::condition_variable exited;
        std::optional<Request> pending;
        bool active = false;
        bool quit = false;
        // A worker runs while there is something to play and ends when nothing is left.
        bool running = false;
        std::atomic<bool> stop{false};
        // The loop of the playback in progress, woken by a stop request (under mutex).
        pa_mainloop *loop = nullptr;

        void requestStop()
        {
            stop = true;
            if (loop)
                pa_mainloop_wakeup(loop);
        }
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread worker;

    static void run(std::shared_ptr<Shared> s);
    static void play(const Request &request, Shared &s);
};

void PulseSoundPlayer::Impl::run(std::shared_ptr<Shared> s)
{
    pthread_setname_np(pthread_self(), "tockbell-sound");
    std::unique_lock lock(s->mutex);
    // Started with a request; one that comes while a sound plays is taken next. An idle player
    // keeps no thread: the next sound starts another.
    while (!s->quit && s->pending) {
        const Request request = std::move(*s->pending);
        s->pending.reset();
        s->active = true;
        s->stop = false;
        lock.unlock();
        play(request, *s);
        lock.lock();
        s->active = false;
    }
    s->running = false;
    s->exited.notify_all();
}

void PulseSoundPlayer::Impl::play(const Request &request, Shared &s)
{
    const auto stopped = [&] { return s.stop.load(std::memory_order_relaxed); };

    const UniqueFd fd = openSoundFile(request.path);
    if (!fd || !soundLibrariesLoaded())
        return;
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, SndfileCloser> file(
        sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE));
    if (!file || info.channels <= 0 || info.channels > int(PA_CHANNELS_MAX) || info.samplerate <= 0)
        return;
    const bool shortSamples = hasSixteenBitsAtMost(info.format);
    const pa_sample_spec spec{shortSamples ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE,
                              static_cast<uint32_t>(info.samplerate),
                              static_cast<uint8_t>(info.channels)};
    if (!pa_sample_spec_valid(&spec))
        return;
    const pa_channel_map map = channelMapOf(file.get(), info);

    const sf_count_t chunkFrames = std::max(1, info.samplerate * kChunkMilliseconds / 1000);
    const sf_count_t maxFramesPerPass = sf_count_t(info.samplerate) * kMaxSecondsPerPass;
    const size_t frameBytes =
        static_cast<size_t>(info.channels) * (shortSamples ? sizeof(short) : sizeof(float));
    std::vector<unsigned char> buffer(static_cast<size_t>(chunkFrames) * frameBytes);
    sf_count_t framesThisPass = 0;
    // Decodes the next piece into the buffer; at the end of a looped sound starts over.
    const auto read = [&]() -> sf_count_t {
        const auto next = [&]() -> sf_count_t {
            const sf_count_t want = std::min(chunkFrames, maxFramesPerPass - framesThisPass);
            if (want <= 0)
                return 0;
            return shortSamples
                       ? sf_readf_short(file.get(), reinterpret_cast<short *>(buffer.data()), want)
                       : sf_readf_float(file.get(), reinterpret_cast<float *>(buffer.data()), want);
        };
        sf_count_t got = next();
        if (got <= 0 && (request.flags & SND_LOOP) && framesThisPass > 0 &&
            sf_seek(file.get(), 0, SEEK_SET) == 0) {
            framesThisPass = 0;
            got = next();
        }
        framesThisPass += std::max<sf_count_t>(got, 0);
        return got;
    };

    // A file without a single decodable frame never reaches the server.
    sf_count_t frames = read();
    if (frames <= 0 || stopped())
        return;

    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return;
    {
        std::lock_guard lock(s.mutex);
        s.loop = loop;
    }
    {
        Connection connection(loop);
        if (connection.connect(spec, map, stopped)) {
            pa_stream *stream = connection.stream();
            // Fills whatever room the server offers, a piece at a time (the last piece may go a
            // little past it), then sleeps until the server asks for more.
            bool failed = false;
            while (frames > 0 && !failed) {
                size_t room = 0;
                if (!connection.runUntil(
                        [&] { return (room = pa_stream_writable_size(stream)) > 0; }, stopped)) {
                    failed = true;
                    break;
                }
                while (room > 0 && frames > 0 && !stopped()) {
                    const size_t bytes = static_cast<size_t>(frames) * frameBytes;
                    if (pa_stream_write(stream, buffer.data(), bytes, nullptr, 0,
                                        PA_SEEK_RELATIVE) < 0) {
                        failed = true;
                        break;
                    }
                    room = room > bytes ? room - bytes : 0;
                    frames = read();
                }
                if (stopped())
                    failed = true;
            }
            if (!failed)
                connection.drain(stopped);
        }
    }
    {
        std::lock_guard lock(s.mutex);
        s.loop = nullptr;
    }
    pa_mainloop_free(loop);
}

PulseSoundPlayer::PulseSoundPlayer() : d(std::make_unique<Impl>()) {}

PulseSoundPlayer::~PulseSoundPlayer()
{
    Impl::Shared &s = *d->shared;
    std::unique_lock lock(s.mutex);
    s.quit = true;
    s.pending.reset();
    s.requestStop();
    const bool done = s.exited.wait_for(lock, kJoinTimeout, [&] { return !s.running; });
    lock.unlock();
    if (!d->worker.joinable())
        return;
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
        s.requestStop();
        return;
    }
    if (playing && (flags & SND_NOSTOP))
        return;
    s.requestStop();
    s.pending = Request{QFile::encodeName(*file), flags};
    if (s.running)
        return;
    // The last worker has found nothing more to play and is ending, or has ended; it takes the
    // lock no more, so waiting for it here is short.
    if (d->worker.joinable())
        d->worker.join();
    try {
        d->worker = std::thread(&Impl::run, d->shared);
        s.running = true;
    } catch (const std::system_error &) {
        s.pending.reset();
    }
}

bool PulseSoundPlayer::isPlaying() const
{
    Impl::Shared &s = *d->shared;
    std::lock_guard lock(s.mutex);
    return s.active || s.pending.has_value();
}

} // namespace tockbell
