/*
 * Checks that QtSoundPlayer has a wave resource for each notice event and for the welcome, and
 * that paths or resource names it cannot play produce no playback. The fixture builds the player
 * with a callback that appends each URL it receives to played, so tests read that vector instead
 * of hearing sound.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "config/NoticeEvents.h"
#include "ui/main/sound/QtSoundPlayer.h"

namespace Kestrum::Velquin {
namespace {

class NoticeSound : public ::testing::Test {
protected:
    void SetUp() override { Kestrum::Test::LoginTestApp(); }
    std::vector<QString> played;
    // played is declared above player, so the vector exists before the player can call back into
    // it.
    QtSoundPlayer player{[this](const QUrl& url) { played.push_back(url.toString()); }};
};

TEST_F(NoticeSound, EveryEventAndTheWelcomeHaveTheirOwnWave) {
    for (std::string_view name : AppConfig::kNoticeEventNames) {
        // Each event name N is looked up as the resource "OnN"; an empty path means no resource
        // was found.
        const QString path = QtSoundPlayer::ResourcePath("On" + std::string(name));
        ASSERT_FALSE(path.isEmpty()) << name;
        EXPECT_TRUE(QtSoundPlayer::IsWaveFile(path)) << name;
    }
    player.PlayResource("Welcome");
    EXPECT_EQ(played, (std::vector<QString>{QStringLiteral("qrc:/sounds/Welcome.wav")}));
}

TEST_F(NoticeSound, WhatCannotBePlayedPlaysNothing) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("ok.wav");
    QFile::copy(":/sounds/OnSystemInfo.wav", wav);
    QFile text(dir.filePath("text.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a wave file at all");
    text.close();
    QDir(dir.path()).mkdir("folder.wav");
    // A missing file, a text file, a folder named .wav and an empty path: none of them may reach
    // the callback.
    for (const QString& bad : {dir.filePath("missing.wav"), dir.filePath("text.wav"),
                               dir.filePath("folder.wav"), QString()})
        player.PlayFile(bad.toStdString());
    for (const char* name : {"", "OnNothing", "../OnSystemInfo", "On System"})
        player.PlayResource(name);
    EXPECT_TRUE(played.empty());
    player.PlayFile(wav.toStdString());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].startsWith("file://"));
}

}  // namespace
}  // namespace Kestrum::Velquin
