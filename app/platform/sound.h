// Wave sounds of the main program (opening and closing sounds) go through
// one small service. The standard one plays through the engine's sound
// layer; a missing or unreadable file, an engine without sound or a system
// without a sound device all stay silent. Tests install a recorder.
#ifndef DOMORA2_PLATFORM_SOUND_H
#define DOMORA2_PLATFORM_SOUND_H

#include <QList>
#include <QString>

namespace Plt {

class SoundService {
public:
    virtual ~SoundService() = default;
    // Plays `file`; with `wait` returns when it has ended. True when it
    // played; every failure is silent.
    virtual bool play(const QString& file, bool wait) = 0;
};

SoundService& Sounds();
void SetSounds(SoundService* service);  // null: the standard service again

// For tests: records each request (only files that can be opened, as the
// standard service does) and plays nothing. Installs itself while it lives.
class RecordedSounds : public SoundService {
public:
    struct Request {
        QString file;
        bool wait;
    };
    RecordedSounds();
    ~RecordedSounds() override;
    bool play(const QString& file, bool wait) override;
    const QList<Request>& played() const { return played_; }

private:
    QList<Request> played_;
    SoundService* previous_ = nullptr;
};

// True when `file` exists and can be opened for reading.
bool SoundFileReadable(const QString& file);

}  // namespace Plt

#endif
