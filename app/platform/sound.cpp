/*
 * Plays sounds through one replaceable service: Sounds() gives the installed one, or else a
 * standard one that passes the file to the engine once it proves readable.
 */
#include "platform/sound.h"

#include <QFile>

#include "platform/vx_binding.h"

namespace Plt {

namespace {

class EngineSounds : public SoundService {
public:
    bool play(const QString& file, bool wait) override {
        if (!SoundFileReadable(file)) return false;
        return vxb::PlaySound(file, wait ? 1 : 0) == 0;
    }
};

SoundService* g_sounds = nullptr;

}  // namespace

bool SoundFileReadable(const QString& file) {
    if (file.isEmpty()) return false;
    QFile f(file);
    return f.open(QIODevice::ReadOnly);
}

SoundService& Sounds() {
    static EngineSounds standard;
    return g_sounds ? *g_sounds : standard;
}

void SetSounds(SoundService* service) { g_sounds = service; }

// previous_ takes the old service before this one is installed, so nested recorders must end in
// reverse order.
RecordedSounds::RecordedSounds() : previous_(g_sounds) { SetSounds(this); }

RecordedSounds::~RecordedSounds() { SetSounds(previous_); }

bool RecordedSounds::play(const QString& file, bool wait) {
    if (!SoundFileReadable(file)) return false;
    played_.append({file, wait});
    return true;
}

}  // namespace Plt
