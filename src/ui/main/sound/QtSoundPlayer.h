#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <string>

#include "notices/SoundPlayer.h"

class QSoundEffect;

namespace Kestrum::Velquin {

// The notice sounds on Qt Multimedia: the program's own sounds are wave resources
// (":/sounds/" + name + ".wav"), the operator's are wave files. Playing never waits and
// never shows a box: a sound that cannot be played writes one log line.
class QtSoundPlayer : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    // `sink` replaces the audio output (tests record the sources instead).
    explicit QtSoundPlayer(std::function<void(const QUrl&)> sink = {}, QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    void PlayResource(const std::string& name) override;
    void PlayFile(const std::string& path) override;

    // The resource of a sound name; empty for a name that is none of the program's.
    static QString ResourcePath(const std::string& name);
    // True for a readable regular file that starts as a RIFF wave file.
    static bool IsWaveFile(const QString& path);

private:
    void Play(const QUrl& source);

    std::function<void(const QUrl&)> sink_;
    std::map<QString, QSoundEffect*> effects_;
};

}  // namespace Kestrum::Velquin
