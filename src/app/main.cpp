#include <QApplication>

#include "app/Entry.h"
#include "config/ConfigModule.h"
#include "config/LoginConfig.h"
#include "net/TFastServerDetector.h"
#include "protocol/up/Login.h"

int main(int argc, char** argv) {
    using namespace Kestrum::Velquin;
    // The settings are read before the entry runs and written back after it returns,
    // whatever way the entry ends.
    AppConfig::ConfigModule::Load(argc, argv);
    Login::SetSignatureSalt(AppConfig::LoginConfig::Instance().GetSignatureSalt());
    int code;
    {
        QApplication app(argc, argv);
        code = WinMain(argc, argv);
    }
    // No probe of the server detector may outlive the settings it reads.
    TFastServerDetector::GetInstance().Stop();
    AppConfig::ConfigModule::Unload();
    return code;
}
