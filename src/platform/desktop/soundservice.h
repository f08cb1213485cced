#pragma once

#include <QString>
#include <optional>

namespace tockbell {

// Flag bits of a playback request.
inline constexpr unsigned SND_LOOP = 0x08;
inline constexpr unsigned SND_NOSTOP = 0x10;

// Asynchronous wave playback. A request with a file starts playing it, unless a sound still
// plays and SND_NOSTOP is set; a request without a file is the stop request. Missing or
// unreadable files play nothing (there is no default sound). Never blocks the caller.
class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void sndPlaySound(const std::optional<QString> &file, unsigned flags) = 0;
};

} // namespace tockbell
