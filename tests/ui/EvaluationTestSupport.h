#pragma once
// The evaluation windows against the simulated server: the record dialogs' fixture with a
// program folder whose settings name the edition, a session object, and the server's
// evaluation side.
#include <memory>
#include <string>

#include "RecordTestSupport.h"
#include "config/ConfigModule.h"
#include "session/BusinessAgent.h"
#include "sim/SimEvaluations.h"
#include "support/TestSupport.h"

namespace Kestrum::Test {

class EvaluationUiTest : public RecordUiTest {
protected:
    void SetUp() override {
        RecordUiTest::SetUp();
        folder = std::make_unique<TempProgramFolder>();
        folder->Write("Config.ini", ConfigText());
        Velquin::AppConfig::ConfigModule::Load();
        agent = std::make_unique<Velquin::BusinessAgent>();
    }
    void TearDown() override {
        agent.reset();
        Velquin::AppConfig::ConfigModule::Unload();
        folder.reset();
        RecordUiTest::TearDown();
    }
    // The settings file: an ordinary edition unless a test says otherwise.
    virtual std::string ConfigText() const { return "[General]\r\nCurProgameVer=QUARVEN\r\n"; }

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<Velquin::BusinessAgent> agent;
    Sim::SimEvaluations evaluations{sim};
};

}  // namespace Kestrum::Test
