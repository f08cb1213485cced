#pragma once

#include "platform/desktop/soundservice.h"

#include <memory>

namespace tockbell {

// Decodes with libsndfile and plays through PulseAudio (PipeWire serves it too) on a worker
// thread that runs only while there is something to play, with a new server connection and main
// loop per playback. The server buffers two seconds, so a playing sound wakes the program about
// once a second. Both libraries are loaded at the first sound.
class PulseSoundPlayer final : public SoundService {
public:
    PulseSoundPlayer();
    ~PulseSoundPlayer() override;

    void sndPlaySound(const std::optional<QString> &file, unsigned flags) override;
    // True while a playback runs (for tests and the benchmark).
    bool isPlaying() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tockbell
