/*
 * Plays notice sounds from the wave resources built into the program or from wave files on disk.
 * Both paths first check the name or the file, and a failed check writes one warning. Both then
 * end in Play, which gives the URL to the sink when one is set. Otherwise Play hands it to a
 * QSoundEffect cached by the URL's text, and each effect is owned by the player.
 */
#include "ui/main/sound/QtSoundPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>

#include "util/Loger.h"

// The sounds live in a static library, whose resources are registered by hand.
static void InitNoticeSounds() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper sits outside
    // Kestrum::Velquin.
    Q_INIT_RESOURCE(NoticeSounds);
}

namespace Kestrum::Velquin {
namespace {

constexpr const char* kTag = "QtSoundPlayer::Play";
// Sounds kept loaded; the operator's files beyond this are loaded again when played.
constexpr size_t kMaxLoaded = 32;

}  // namespace

QtSoundPlayer::QtSoundPlayer(std::function<void(const QUrl&)> sink, QObject* parent)
    : QObject(parent), sink_(std::move(sink)) {
    InitNoticeSounds();
}

QtSoundPlayer::~QtSoundPlayer() = default;

QString QtSoundPlayer::ResourcePath(const std::string& name) {
    // Called here as well because ResourcePath is static and can run before any player exists.
    InitNoticeSounds();
    // Only 1 to 64 letters, digits and underscores pass, so a name cannot carry "/" or "." out of
    // ":/sounds/". Example: "ring_1" becomes ":/sounds/ring_1.wav".
    if (name.empty() || name.size() > 64) return {};
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(QString::fromStdString(name));
    return QFile::exists(path) ? path : QString();
}

bool QtSoundPlayer::IsWaveFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    // Bytes 0–3 must read "RIFF" and bytes 8–11 "WAVE"; a file shorter than 12 bytes fails.
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

void QtSoundPlayer::PlayResource(const std::string& name) {
    const QString path = ResourcePath(name);
    if (path.isEmpty()) {
        Log().Warn(kTag, "no sound named \"" + name + "\"");
        return;
    }
    // ":/sounds/x.wav" becomes "qrc:/sounds/x.wav", the URL form QSoundEffect loads resources
    // from.
    Play(QUrl(QStringLiteral("qrc") + path));
}

void QtSoundPlayer::PlayFile(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (!IsWaveFile(file)) {
        Log().Warn(kTag, "not a wave file: " + path);
        return;
    }
    // The absolute path keeps the URL, and so the cache key, independent of the working directory.
    Play(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

void QtSoundPlayer::Play(const QUrl& source) {
    if (sink_) {
        sink_(source);
        return;
    }
    const QString key = source.toString();
    auto it = effects_.find(key);
    if (it == effects_.end()) {
        // A full cache is emptied all at once. Example: the 33rd distinct source drops all 32
        // effects and becomes the only one loaded. deleteLater leaves each deletion to the event
        // loop.
        if (effects_.size() >= kMaxLoaded) {
            for (auto& [k, effect] : effects_) effect->deleteLater();
            effects_.clear();
        }
        auto* effect = new QSoundEffect(this);
        effect->setSource(source);
        it = effects_.emplace(key, effect).first;
    }
    // Plays at once when loaded, or as soon as loading ends.
    it->second->play();
}

}  // namespace Kestrum::Velquin
