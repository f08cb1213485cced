#include "platform/desktop/pulsesoundplayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <vector>

using namespace tockbell;
using namespace std::chrono_literals;

namespace {

constexpr int kRecordRate = 44100;
constexpr double kLow = 440.0;
constexpr double kHigh = 1250.0;
constexpr double kAmplitude = 0.5;
// A tone is there when its level reaches a good part of kAmplitude, absent when it stays far
// below.
constexpr double kPresent = 0.2;
constexpr double kAbsent = 0.02;

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds deadline = 10s)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadline.count())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Speaker positions a file of that many channels names in its header (WAVE_FORMAT_EXTENSIBLE's
// channel mask); none for other counts.
std::vector<int> surroundMap(int channels)
{
    switch (channels) {
    case 4: // three front speakers and one left of centre
        return {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER};
    case 7: // 6.1
        return {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,       SF_CHANNEL_MAP_CENTER,
                SF_CHANNEL_MAP_LFE,       SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_SIDE_LEFT,
                SF_CHANNEL_MAP_SIDE_RIGHT};
    case 8: // 7.1
        return {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,     SF_CHANNEL_MAP_CENTER,
                SF_CHANNEL_MAP_LFE,       SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT,
                SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
    default:
        return {};
    }
}

bool writeTone(const QString &path, double frequency, double seconds, int format, int rate = 44100,
               int channels = 1, int container = SF_FORMAT_WAV, int onlyChannel = -1)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = container | format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    if (container == SF_FORMAT_WAVEX) {
        std::vector<int> map = surroundMap(channels);
        if (!map.empty() && sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                                       int(map.size() * sizeof(int))) != SF_TRUE) {
            sf_close(file);
            return false;
        }
    }
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            if (onlyChannel < 0 || c == onlyChannel)
                samples[static_cast<size_t>(i * channels + c)] = static_cast<float>(
                    kAmplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

// Largest amplitude of the tone in any ~46 ms window of [from, to).
double toneLevel(const std::vector<int16_t> &samples, double frequency, size_t from = 0,
                 size_t to = SIZE_MAX)
{
    constexpr size_t window = 2048;
    to = std::min(to, samples.size());
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kRecordRate);
    double best = 0;
    for (size_t start = from; start + window <= to; start += window / 2) {
        double s1 = 0, s2 = 0, weights = 0;
        for (size_t i = 0; i < window; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / (window - 1));
            const double s0 = samples[start + i] / 32768.0 * w + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
            weights += w;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        best = std::max(best, 2 * std::sqrt(std::max(power, 0.0)) / weights);
    }
    return best;
}

double peak(const std::vector<int16_t> &samples, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, samples.size());
    int16_t best = 0;
    for (size_t i = from; i < to; ++i)
        best = std::max<int16_t>(best, static_cast<int16_t>(std::abs(samples[i])));
    return best / 32768.0;
}

// Helpers must not outlive a test process that is killed midway (say, by a test timeout).
void dieWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

class EnvironmentGuard {
public:
    EnvironmentGuard(const char *name, const QByteArray &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

// A private PulseAudio daemon with one null sink, reachable only through its own socket.
class PulseServer {
public:
    ~PulseServer() { stop(); }

    QString start(const QString &runtimeDir)
    {
        runtimeDir_ = runtimeDir;
        QDir().mkpath(runtimeDir);
        QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PULSE_SERVER");
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("PULSE_RUNTIME_PATH", runtimeDir + "/pulse");
        env.insert("HOME", runtimeDir);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        dieWithParent(process_);
        // Anonymous access: the client in the test process has no cookie of this daemon.
        process_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1",
                                      "--load=module-native-protocol-unix auth-anonymous=1",
                                      "--load=module-null-sink sink_name=nullsink"});
        if (!process_.waitForStarted(10000))
            return "pulseaudio did not start: " + process_.errorString();
        if (!waitUntil([&] { return pactl({"info"}) || process_.state() != QProcess::Running; }) ||
            process_.state() != QProcess::Running) {
            process_.waitForFinished(1000);
            return "pulseaudio did not come up: " + QString::fromLocal8Bit(process_.readAll());
        }
        return {};
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QByteArray address() const
    {
        return QFile::encodeName("unix:" + runtimeDir_ + "/pulse/native");
    }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }

    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", QString::fromLocal8Bit(address()));
        return env;
    }

    bool pactl(const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(clientEnvironment());
        process.start("pactl", arguments);
        const bool ok = process.waitForFinished(5000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok)
            process.kill();
        if (output)
            *output = process.readAllStandardOutput();
        return ok;
    }

private:
    QProcess process_;
    QString runtimeDir_;
};

// Records the null sink's monitor as raw 16-bit mono, readable while it grows.
class Recorder {
public:
    explicit Recorder(const PulseServer &server, const QString &path) : server_(server), path_(path)
    {
        process_.setProcessEnvironment(server.clientEnvironment());
        process_.setStandardOutputFile(path);
        dieWithParent(process_);
        process_.start("parec", {"-d", "nullsink.monitor", "--raw", "--format=s16le",
                                 "--rate=" + QString::number(kRecordRate), "--channels=1",
                                 "--latency-msec=20"});
    }
    ~Recorder()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    bool waitStarted()
    {
        QByteArray outputs;
        if (!process_.waitForStarted(10000) || !waitUntil([&] {
                return server_.pactl({"list", "short", "source-outputs"}, &outputs) &&
                       !outputs.trimmed().isEmpty();
            }))
            return false;
        // An idle null sink sleeps up to two seconds before it notices the low latency the
        // recorder asks for; a suspend and resume wakes it at once.
        return server_.pactl({"suspend-sink", "nullsink", "1"}) &&
               server_.pactl({"suspend-sink", "nullsink", "0"}) && waitForMore(0.1);
    }

    std::vector<int16_t> samples() const
    {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        std::vector<int16_t> result(static_cast<size_t>(bytes.size()) / 2);
        std::memcpy(result.data(), bytes.constData(), result.size() * 2);
        return result;
    }

    size_t count() const { return static_cast<size_t>(QFileInfo(path_).size() / 2); }

    // The monitor delivers in real time, so this waits until that much more time is on record.
    bool waitForMore(double seconds)
    {
        const size_t target = count() + static_cast<size_t>(seconds * kRecordRate);
        return waitUntil([&] { return count() >= target; });
    }

    bool waitForTone(double frequency)
    {
        return waitUntil([&] { return toneLevel(samples(), frequency) > kPresent; });
    }

private:
    const PulseServer &server_;
    QProcess process_;
    QString path_;
};

class PulseSoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"pulseaudio", "parec", "pactl"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(dir_.isValid());
        const QString error = server_.start(dir_.filePath("runtime"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        serverEnv_ = std::make_unique<EnvironmentGuard>("PULSE_SERVER", server_.address());
        ASSERT_TRUE(writeTone(low(), kLow, 0.5, SF_FORMAT_PCM_16));
        ASSERT_TRUE(writeTone(shortLow(), kLow, 0.3, SF_FORMAT_PCM_16));
        ASSERT_TRUE(writeTone(high(), kHigh, 0.5, SF_FORMAT_PCM_16));
    }

    QString path(const QString &name) const { return dir_.filePath(name); }
    QString low() const { return path("low.wav"); }
    QString shortLow() const { return path("short-low.wav"); }
    QString high() const { return path("high.wav"); }

    std::unique_ptr<Recorder> record(const QString &name = "rec.raw")
    {
        auto recorder = std::make_unique<Recorder>(server_, path(name));
        EXPECT_TRUE(recorder->waitStarted());
        return recorder;
    }

    // Once playback has ended, leaves a margin for the sound still in the pipeline and returns
    // the peak of the half second that follows.
    static double peakAfterMargin(Recorder &recorder)
    {
        const size_t from = recorder.count() + kRecordRate / 2;
        EXPECT_TRUE(recorder.waitForMore(1.0));
        return peak(recorder.samples(), from);
    }

    QTemporaryDir dir_;
    PulseServer server_;
    std::unique_ptr<EnvironmentGuard> serverEnv_;
};

struct Format {
    const char *name;
    int format;
    int rate;
    int channels;
    // SF_FORMAT_WAVEX: with the channel mask of surroundMap().
    int container = SF_FORMAT_WAV;
};

void PrintTo(const Format &format, std::ostream *os)
{
    *os << format.name;
}

class PulseSoundPlayerFormatTest : public PulseSoundPlayerTest,
                                   public ::testing::WithParamInterface<Format> {};

TEST_P(PulseSoundPlayerFormatTest, PlayedFileIsAudible)
{
    const Format format = GetParam();
    const QString file = path("tone.wav");
    ASSERT_TRUE(
        writeTone(file, kLow, 0.5, format.format, format.rate, format.channels, format.container));
    auto recorder = record();
    PulseSoundPlayer player;

    player.sndPlaySound(file, 0);

    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    EXPECT_TRUE(recorder->waitForTone(kLow));
    EXPECT_LT(toneLevel(recorder->samples(), kHigh), kAbsent);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, PulseSoundPlayerFormatTest,
    ::testing::Values(
        Format{"Pcm16Mono44100", SF_FORMAT_PCM_16, 44100, 1},
        Format{"Pcm24Stereo48000", SF_FORMAT_PCM_24, 48000, 2},
        Format{"Pcm32Mono16000", SF_FORMAT_PCM_32, 16000, 1},
        Format{"PcmU8Mono8000", SF_FORMAT_PCM_U8, 8000, 1},
        Format{"FloatStereo22050", SF_FORMAT_FLOAT, 22050, 2},
        Format{"ImaAdpcmMono22050", SF_FORMAT_IMA_ADPCM, 22050, 1},
        Format{"MsAdpcmStereo44100", SF_FORMAT_MS_ADPCM, 44100, 2},
        // Channel counts the server has no default order for, without and with
        // the positions in the file.
        Format{"Pcm16SevenChannels48000", SF_FORMAT_PCM_16, 48000, 7},
        Format{"Pcm16EightChannels44100", SF_FORMAT_PCM_16, 44100, 8},
        Format{"Pcm24SixOneWithPositions48000", SF_FORMAT_PCM_24, 48000, 7, SF_FORMAT_WAVEX},
        Format{"FloatSevenOneWithPositions44100", SF_FORMAT_FLOAT, 44100, 8, SF_FORMAT_WAVEX}),
    [](const auto &row) { return std::string(row.param.name); });

// The server is told where each channel goes: the positions the file names, else the order of
// a WAV for that many channels, with auxiliary channels beyond it.
TEST_F(PulseSoundPlayerTest, TheStreamPlacesEachChannelWhereTheFileSays)
{
    const struct {
        const char *name;
        int channels;
        int container;
        const char *map;
    } cases[] = {
        {"named front left of centre", 4, SF_FORMAT_WAVEX,
         "front-left,front-right,front-center,front-left-of-center"},
        {"7.1 named", 8, SF_FORMAT_WAVEX,
         "front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right"},
        {"seven unnamed", 7, SF_FORMAT_WAV,
         "front-left,front-right,front-center,lfe,rear-left,rear-right,front-left-of-center"},
        {"twenty unnamed", 20, SF_FORMAT_WAV, nullptr},
    };
    PulseSoundPlayer player;
    for (const auto &c : cases) {
        const QString file = path(QString("map-%1.wav").arg(c.channels));
        ASSERT_TRUE(writeTone(file, kLow, 0.3, SF_FORMAT_PCM_16, 8000, c.channels, c.container))
            << c.name;
        player.sndPlaySound(file, SND_LOOP);
        QByteArray inputs;
        EXPECT_TRUE(waitUntil([&] {
            return server_.pactl({"list", "sink-inputs"}, &inputs) &&
                   inputs.contains("Channel Map: ");
        })) << c.name;
        const qsizetype at = inputs.indexOf("Channel Map: ") + 13;
        const QByteArray map = inputs.mid(at, inputs.indexOf('\n', at) - at);
        if (c.map)
            EXPECT_EQ(map.toStdString(), c.map) << c.name;
        else
            EXPECT_EQ(map.count(','), c.channels - 1) << c.name << ": " << map.toStdString();
        player.sndPlaySound(std::nullopt, 0);
        EXPECT_TRUE(waitUntil([&] {
            return server_.pactl({"list", "short", "sink-inputs"}, &inputs) &&
                   inputs.trimmed().isEmpty();
        })) << c.name;
    }
}

// As paplay does: a server that mixes in 16 bits takes 16-bit blocks as they are and asks for
// more once per buffer, where it converts float blocks one by one and asks once per block (and
// each request wakes the player). Deeper samples keep their precision.
TEST_F(PulseSoundPlayerTest, SamplesGoToTheServerInTheFilesOwnPrecision)
{
    const std::pair<int, const char *> cases[] = {{SF_FORMAT_PCM_16, "s16le"},
                                                  {SF_FORMAT_PCM_U8, "s16le"},
                                                  {SF_FORMAT_IMA_ADPCM, "s16le"},
                                                  {SF_FORMAT_PCM_24, "float32le"},
                                                  {SF_FORMAT_FLOAT, "float32le"}};
    for (const auto &[format, expected] : cases) {
        SCOPED_TRACE(expected);
        const QString file = path("deep.wav");
        ASSERT_TRUE(writeTone(file, kLow, 5, format, 44100, 2));
        PulseSoundPlayer player;
        player.sndPlaySound(file, 0);
        QByteArray inputs;
        EXPECT_TRUE(waitUntil([&] {
            return server_.pactl({"list", "sink-inputs"}, &inputs) &&
                   inputs.contains("Sample Specification");
        }));
        EXPECT_TRUE(inputs.contains(QByteArray("Sample Specification: ") + expected + " 2ch"))
            << inputs.toStdString();
        player.sndPlaySound(std::nullopt, 0);
        EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    }
}

TEST_F(PulseSoundPlayerTest, LoopRepeatsUntilTheStopRequestEndsIt)
{
    auto recorder = record();
    PulseSoundPlayer player;

    player.sndPlaySound(shortLow(), SND_LOOP);
    ASSERT_TRUE(recorder->waitForTone(kLow));
    ASSERT_TRUE(recorder->waitForMore(1.0));
    EXPECT_TRUE(player.isPlaying());
    // The stop request works whatever flags come with it.
    player.sndPlaySound(std::nullopt, SND_NOSTOP);

    EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    EXPECT_EQ(peakAfterMargin(*recorder), 0.0);
}

TEST_F(PulseSoundPlayerTest, DestructorEndsPlayingSound)
{
    auto recorder = record();
    auto player = std::make_unique<PulseSoundPlayer>();
    player->sndPlaySound(shortLow(), SND_LOOP);
    ASSERT_TRUE(recorder->waitForTone(kLow));

    player.reset();

    EXPECT_EQ(peakAfterMargin(*recorder), 0.0);
    QByteArray inputs;
    EXPECT_TRUE(waitUntil([&] {
        return server_.pactl({"list", "short", "sink-inputs"}, &inputs) &&
               inputs.trimmed().isEmpty();
    }));
}

TEST_F(PulseSoundPlayerTest, NostopRequestIsIgnoredWhileASoundPlays)
{
    auto recorder = record();
    PulseSoundPlayer player;
    // Nothing plays yet, so NOSTOP does not hold this one back.
    player.sndPlaySound(shortLow(), SND_LOOP | SND_NOSTOP);
    ASSERT_TRUE(recorder->waitForTone(kLow));

    player.sndPlaySound(high(), SND_NOSTOP);
    ASSERT_TRUE(recorder->waitForMore(1.5));

    EXPECT_TRUE(player.isPlaying());
    player.sndPlaySound(std::nullopt, 0);
    EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    EXPECT_EQ(peakAfterMargin(*recorder), 0.0);
    EXPECT_LT(toneLevel(recorder->samples(), kHigh), kAbsent);
}

TEST_F(PulseSoundPlayerTest, NewRequestReplacesPlayingSound)
{
    auto recorder = record();
    PulseSoundPlayer player;
    player.sndPlaySound(shortLow(), SND_LOOP);
    ASSERT_TRUE(recorder->waitForTone(kLow));

    player.sndPlaySound(high(), 0);

    // The loop would never end by itself.
    EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    EXPECT_TRUE(recorder->waitForTone(kHigh));
    EXPECT_EQ(peakAfterMargin(*recorder), 0.0);
}

TEST_F(PulseSoundPlayerTest, UnplayableFilesPlayNothing)
{
    const QString missing = path("missing.wav");
    const QString directory = path("folder.wav");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString fifo = path("fifo.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A writer keeps this one open: a whole sound waits in it, and then it never ends.
    const QString fedFifo = path("fed-fifo.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fedFifo).constData(), 0600), 0);
    const QString empty = path("empty.wav");
    const QString text = path("text.wav");
    const QString badRiff = path("bad-riff.wav");
    const QString headerOnly = path("header-only.wav");
    const QString truncated = path("truncated.wav");
    {
        QFile(empty).open(QIODevice::WriteOnly);
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 1000; ++i)
            file.write("This is no sound at all.\n");
        QFile riff(badRiff);
        ASSERT_TRUE(riff.open(QIODevice::WriteOnly));
        riff.write(QByteArray("RIFF\xff\xff\xff\x7fWAVEfmt \x02\x00\x00\x00", 20));
        riff.write(QByteArray(20000, '\x5a'));
    }
    ASSERT_TRUE(writeTone(headerOnly, kLow, 0, SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeTone(truncated, kLow, 0.5, SF_FORMAT_PCM_16));
    ASSERT_TRUE(QFile::resize(truncated, 30));
    QFile fifoWriter(fedFifo);
    ASSERT_TRUE(fifoWriter.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    {
        const QString small = path("small.wav");
        ASSERT_TRUE(writeTone(small, kLow, 0.5, SF_FORMAT_PCM_16, 8000));
        QFile source(small);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray wave = source.readAll();
        ASSERT_EQ(fifoWriter.write(wave), wave.size());
    }

    auto recorder = record();
    PulseSoundPlayer player;
    ::testing::internal::CaptureStderr();
    for (const QString &file : {missing, directory, fifo, fedFifo, QString("/dev/zero"), empty,
                                text, badRiff, headerOnly, truncated, QString()}) {
        player.sndPlaySound(file, 0);
        EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); })) << file.toStdString();
    }
    player.sndPlaySound(fifo, SND_LOOP);
    EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(errors, "");
    ASSERT_TRUE(recorder->waitForMore(0.5));
    EXPECT_EQ(peak(recorder->samples()), 0.0);
    QByteArray inputs;
    EXPECT_TRUE(server_.pactl({"list", "short", "sink-inputs"}, &inputs));
    EXPECT_EQ(inputs.trimmed(), "");
}

TEST_F(PulseSoundPlayerTest, RestartedServerIsUsedForTheNextSound)
{
    PulseSoundPlayer player;
    {
        auto recorder = record();
        player.sndPlaySound(low(), 0);
        ASSERT_TRUE(recorder->waitForTone(kLow));
    }
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    server_.stop();
    const QString error = server_.start(dir_.filePath("runtime"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    auto recorder = record("rec2.raw");
    player.sndPlaySound(high(), 0);
    EXPECT_TRUE(recorder->waitForTone(kHigh));
}

TEST_F(PulseSoundPlayerTest, UnresponsiveServerNeverBlocksTheCaller)
{
    ASSERT_EQ(::kill(server_.pid(), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    {
        PulseSoundPlayer player;
        player.sndPlaySound(low(), SND_LOOP);
        player.sndPlaySound(high(), 0);
        player.sndPlaySound(high(), SND_NOSTOP);
        player.sndPlaySound(std::nullopt, 0);
        player.sndPlaySound(low(), 0);
        QThread::msleep(300);
    }
    // libpulse itself gives up on a silent server only after 30 s.
    EXPECT_LT(timer.elapsed(), 10000);
    // The abandoned worker finds its way out once the server answers again.
    ASSERT_EQ(::kill(server_.pid(), SIGCONT), 0);
    QByteArray inputs;
    EXPECT_TRUE(waitUntil([&] {
        return server_.pactl({"list", "short", "sink-inputs"}, &inputs) &&
               inputs.trimmed().isEmpty();
    }));
}

TEST(PulseSoundPlayerWithoutServer, RequestsFailQuietly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("tone.wav");
    ASSERT_TRUE(writeTone(file, kLow, 0.5, SF_FORMAT_PCM_16));
    const EnvironmentGuard server("PULSE_SERVER",
                                  QFile::encodeName("unix:" + dir.filePath("no-such-socket")));

    ::testing::internal::CaptureStderr();
    {
        PulseSoundPlayer player;
        player.sndPlaySound(file, 0);
        EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
        player.sndPlaySound(file, SND_LOOP);
        EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
        player.sndPlaySound(file, SND_LOOP);
        player.sndPlaySound(std::nullopt, 0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A tray program must not wake up idly, nor keep a thread for a sound that has ended: the
// worker ends when nothing is left to play, and the next sound starts another.
TEST(PulseSoundPlayerWithoutServer, NoWorkerIsLeftWhenNothingPlays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("tone.wav");
    ASSERT_TRUE(writeTone(file, kLow, 0.5, SF_FORMAT_PCM_16));
    const EnvironmentGuard server("PULSE_SERVER",
                                  QFile::encodeName("unix:" + dir.filePath("no-such-socket")));
    const auto workers = [] {
        int count = 0;
        for (const QString &task :
             QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm("/proc/self/task/" + task + "/comm");
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "tockbell-sound")
                ++count;
        }
        return count;
    };
    const int earlier = workers();
    PulseSoundPlayer player;
    EXPECT_EQ(workers(), earlier);

    for (int sound = 0; sound < 3; ++sound) {
        player.sndPlaySound(file, 0);
        ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); })) << sound;
        EXPECT_TRUE(waitUntil([&] { return workers() == earlier; })) << sound;
    }
}

} // namespace
