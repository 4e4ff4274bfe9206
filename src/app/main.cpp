#include <QApplication>

#include "app/Entry.h"
#include "config/ConfigModule.h"

int main(int argc, char** argv) {
    using namespace Kestrum::Velquin;
    // The settings are read before the entry runs and written back after it returns,
    // whatever way the entry ends.
    AppConfig::ConfigModule::Load(argc, argv);
    int code;
    {
        QApplication app(argc, argv);
        code = WinMain(argc, argv);
    }
    AppConfig::ConfigModule::Unload();
    return code;
}
