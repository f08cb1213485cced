#include "platform/desktop/mdlsound.h"

#include "platform/desktop/soundservice.h"

namespace tockbell {

void PlaySoundFile(SoundService &sound, const QString &path, bool loop, std::int32_t play)
{
    const unsigned flags = loop ? (SND_LOOP | SND_NOSTOP) : SND_NOSTOP;
    if (play != 0)
        sound.sndPlaySound(path, flags);
    else
        sound.sndPlaySound(std::nullopt, flags);
}

} // namespace tockbell
