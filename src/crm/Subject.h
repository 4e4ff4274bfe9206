#pragma once
#include <string>
#include <vector>

#include "crm/LMDownMessage2.h"

namespace Kestrum::Velquin {

// The company's tree of chat subjects (836, or the answer to the subject list), and the
// one writer of its document. After a read the root list holds one folder without a name;
// its subjects and sub-folders are the top of the tree.
class Subject : public LMDownMessage2 {
public:
    struct SubjectItem {
        std::string id;
        std::string title;
        std::string oid;

        friend bool operator==(const SubjectItem&, const SubjectItem&) = default;
    };
    struct SubjectDirItem {
        std::vector<SubjectItem> items;
        std::vector<SubjectDirItem> dirs;
        std::string name;

        friend bool operator==(const SubjectDirItem&, const SubjectDirItem&) = default;
    };

    // Folders nested deeper than this end the read with an error.
    static constexpr int kMaxDepth = 64;
    // The folder a flat list of titles is read into.
    static constexpr const char* kFlatFolderName = "对话主题";

    // The type code of a tree built here for an upload is that of the update command.
    Subject() : LMDownMessage2(411) {}

    // Reads the tree from the message element: "subject" and "dir" children, or a flat
    // list whose first child is an "item". A missing attribute ends the read with an
    // error; what was read before it stays.
    void ContinueRestore(const DownElement& element) override;
    // The whole document, as the cache file and the libraries write it.
    std::string GetXml() const override;
    // The folders and subjects of all root folders without the document around them.
    std::string GetItemsXml() const;
    // Every subject title: a folder's subjects before those of its sub-folders.
    std::vector<std::string> Titles() const;
    // Refills the manager's SubjectTitles.
    void FillTitleList(TCRMManager& manager) const;
    // Stores the document text in the manager's SubjectXml and raises OnGetChatSubjectDown.
    void Process(TCRMManager& manager) override;
    bool ReadsFlat() const override { return false; }

    std::vector<SubjectDirItem> RootDirs;

private:
    void RestoreDir(const pugi::xml_node& node, SubjectDirItem& dir, int depth);
};

}  // namespace Kestrum::Velquin
