#include "platform/desktop/pulsesoundplayer.h"
#include "platform/desktop/soundlibraries.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tockbell;

namespace {

bool mapped(const QByteArray &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A second of 16-bit mono silence, written by hand: libsndfile must not be loaded to make it.
QByteArray silentWave()
{
    constexpr quint32 rate = 8000;
    const QByteArray samples(int(rate) * 2, '\0');
    QByteArray wave;
    const auto u32 = [&](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        wave.append(reinterpret_cast<const char *>(&le), 4);
    };
    const auto u16 = [&](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        wave.append(reinterpret_cast<const char *>(&le), 2);
    };
    wave.append("RIFF");
    u32(quint32(36 + samples.size()));
    wave.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wave.append("data");
    u32(quint32(samples.size()));
    return wave + samples;
}

// This test program, like the tray program, links neither library: only a sound maps them.
TEST(SoundLibraries, AreLoadedByTheFirstSoundThatHasAFile)
{
    ASSERT_FALSE(mapped("libsndfile.so")) << "linked or loaded before any sound";
    ASSERT_FALSE(mapped("libpulse.so")) << "linked or loaded before any sound";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + dir.filePath("no-such-socket")));
    PulseSoundPlayer player;
    const auto playToTheEnd = [&](const QString &file) {
        player.sndPlaySound(file, 0);
        QElapsedTimer timer;
        timer.start();
        while (player.isPlaying() && timer.elapsed() < 10000)
            QThread::msleep(10);
        return !player.isPlaying();
    };

    ASSERT_TRUE(playToTheEnd(dir.filePath("missing.wav")));
    EXPECT_FALSE(mapped("libsndfile.so")) << "a missing file needs no library";

    QFile wave(dir.filePath("silence.wav"));
    ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    wave.write(silentWave());
    wave.close();
    ASSERT_TRUE(playToTheEnd(wave.fileName()));
    EXPECT_TRUE(soundLibrariesLoaded());
    EXPECT_TRUE(mapped("libsndfile.so"));
    EXPECT_TRUE(mapped("libpulse.so"));
}

} // namespace
