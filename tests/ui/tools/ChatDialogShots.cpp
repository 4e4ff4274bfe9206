// Writes a picture of the transfer dialog over a company of colleagues in four skill
// groups, as the chat pane opens it: velquin_dialog_shots OUTPUT.png
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "session/BusinessAgent.h"
#include "ui/chat/dialogs/TTransferChatForm.h"

using namespace Kestrum::Velquin;

// Builds one agent with its own operator, four skills and ten colleagues, opens the transfer
// dialog over them and saves a grab of it to the single path given; exits 0 on success, 1 when the
// file cannot be written and 2 on a wrong call.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velquin_dialog_shots OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    BusinessAgent agent;
    // The own operator is added back through shared_from_this, so the object GetOwnOperator
    // returns must already be held by a shared_ptr or the call throws.
    Operator* me = agent.GetOwnOperator();
    me->OperatorID = "op1";
    me->Name = "演示客服";
    me->Skills = "1|2";
    me->Status = Operator::kStatusOnline;
    agent.AddOperator(me->shared_from_this());
    agent.SkillList.AddSkill("1", "售前咨询", "", "0", 1);
    agent.SkillList.AddSkill("2", "售后服务", "", "0", 1);
    agent.SkillList.AddSkill("3", "技术支持", "", "0", 1);
    agent.SkillList.AddSkill("11", "大客户", "", "1", 1);
    struct Colleague {
        const char* id;
        const char* name;
        const char* skills;
        int32_t status;
        int32_t role;
    };
    // The colleagues mix statuses 0 to 3, roles 4 and 5, one operator in two groups, one with no
    // skill and one name holding markup, so the picture shows each of these cases.
    const Colleague colleagues[] = {
        {"op2", "王芳", "1", 1, 4},   {"op3", "李娜", "1|11", 1, 4},     {"op4", "张伟", "2", 2, 4},
        {"op5", "刘洋", "2", 1, 4},   {"op6", "陈静", "2|3", 3, 4},      {"op7", "杨帆", "3", 1, 4},
        {"op8", "赵磊", "3", 1, 5},   {"op9", "<b>黄丽</b>", "1", 2, 4}, {"op10", "周杰", "", 1, 4},
        {"op11", "吴敏", "11", 0, 4},
    };
    for (const Colleague& c : colleagues) {
        auto op = std::make_shared<Operator>(c.id);
        op->Name = c.name;
        op->Skills = c.skills;
        op->Status = c.status;
        op->Role = c.role;
        agent.AddOperator(op);
    }
    // The dialog is built after every operator and skill is added, so its tree is filled from the
    // finished agent.
    TTransferChatForm dialog(agent, TTransferChatForm::kTransfer, {});
    dialog.ReasonEdit()->setPlainText(QStringLiteral("客户咨询退款流程，转给您处理"));
    dialog.show();
    // An operator entry chosen, as the operator would before OK.
    if (QTreeWidgetItem* group = dialog.Tree()->topLevelItem(1); group && group->childCount())
        dialog.Tree()->setCurrentItem(group->child(0));
    // A fixed twenty rounds of event processing let the pending layout and paint work finish
    // before the widget is grabbed.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    // QPixmap::save picks the image format from the path's extension, so the path should end in a
    // known one such as .png.
    if (!dialog.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
