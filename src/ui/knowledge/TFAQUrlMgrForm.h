#pragma once
#include <QDialog>
#include <memory>
#include <string>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/LibraryUpload.h"
#include "knowledge/PersonFAQ.h"
#include "ui/knowledge/LibraryPage.h"
#include "util/Event.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kestrum::Velquin {

class BusinessAgent;
class LMUpMessage;
class OperatorFaqBrowse;

// "常用语与常用链接管理": edits private working copies of the company FAQ, the canned
// links and the personal FAQ (never the session's libraries) and uploads the changed ones;
// the server's next library message then replaces the session's library. The fourth page
// lets an administrator read a colleague's personal FAQ, fetched on a worker thread.
class TFAQUrlMgrForm : public QDialog {
    Q_OBJECT

public:
    // Pages: 0 company FAQ, 1 canned links, 2 personal FAQ, 3 another operator's FAQ.
    TFAQUrlMgrForm(BusinessAgent& agent, int page, QWidget* parent = nullptr);
    ~TFAQUrlMgrForm() override;

    LibraryPage<FAQ>* CompanyPage() const { return company_; }
    LibraryPage<CannedUrl>* LinksPage() const { return links_; }
    LibraryPage<PersonFAQ>* PersonalPage() const { return personal_; }
    QTabWidget* Pages() const { return pages_; }
    QPushButton* UploadButton() const { return upload_; }
    QPushButton* CloseButton() const { return close_; }
    QTreeWidget* OperatorTree() const { return operators_; }
    QCheckBox* BySkills() const { return bySkills_; }
    QLabel* BrowseLabel() const { return browseLabel_; }
    QTreeWidget* BrowseTree() const { return browseTree_; }
    // The word the FAQ pages use: "常用语", or "知识库" in edition 2.
    const std::string& Term() const { return term_; }
    bool Uploading() const { return round_.Waiting(); }

    // "上传到服务器": sends every library whose working copy differs from its baseline.
    void Upload();
    // Fills the operator tree of the fourth page.
    void FillOperatorTree();
    // Fetches an operator's personal FAQ into the fourth page.
    void BrowseOperatorFAQ(const std::string& operatorId);

    // Esc: the same way out as "关闭", through the close prompt.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildBrowsePage(QWidget* page);
    void ApplyRights();
    void OnUploaded(UploadedLibrary library, bool ok);
    // The answer is to the upload this window sent of library 0 (company FAQ), 1 (personal
    // FAQ) or 2 (links).
    bool IsOwnUpload(LMUpMessage* command, int library) const;
    void ShowUploadResult();
    // While an upload waits: the upload button off, the busy cursor and, when `lockPages`
    // (the company FAQ or the links went), the pages too.
    void SetBusy(bool busy, bool lockPages = false);
    void ShowBrowsed(std::shared_ptr<PersonFAQ> library);
    bool AnyChanged();

    BusinessAgent& agent_;
    std::string term_;
    LibraryPage<FAQ>* company_ = nullptr;
    LibraryPage<CannedUrl>* links_ = nullptr;
    LibraryPage<PersonFAQ>* personal_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* browsePage_ = nullptr;
    QPushButton* upload_ = nullptr;
    QPushButton* close_ = nullptr;
    QTreeWidget* operators_ = nullptr;
    QCheckBox* bySkills_ = nullptr;
    QToolButton* collapse_ = nullptr;
    QToolButton* expand_ = nullptr;
    QLabel* browseLabel_ = nullptr;
    QTreeWidget* browseTree_ = nullptr;

    UploadRound round_;
    // The document text of each library as sent: its baseline once the upload succeeds.
    std::string sentText_[3];
    // The text each upload command carried: an answer to another upload of the same
    // library (one a closed window sent) is not this window's.
    std::string sentItems_[3];
    bool busy_ = false;
    bool closeAfterUpload_ = false;
    bool closing_ = false;  // the close prompt was answered: close without asking
    bool asking_ = false;   // the close prompt is open
    std::shared_ptr<PersonFAQ> browsed_;
    std::unique_ptr<OperatorFaqBrowse> browse_;
    Util::EventBinding uploads_;  // the upload result slots, while an upload runs
};

}  // namespace Kestrum::Velquin
